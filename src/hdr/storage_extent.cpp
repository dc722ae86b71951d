/*
 * Publishes one storage extent for each logical unit on each path, where a path is an adapter port
 * with one of its targets. The constructor walks devices, targets and units in nested loops and
 * builds the path's name once for each target. A unit reached over two paths therefore yields two
 * extents, whose DeviceIDs differ in their leading part.
 */
#include "hdr/classes.h"

#include "core/inventory_view.h"

#include <string>

namespace Pegasus {
namespace {

/// What the DMTF schema prescribes for a block size that is not known.
constexpr Uint64 unknownBlockSize = 1;

// Only a length of exactly 16 selects the long form. Any other length, 0 included, gives the text
// of the first 8 bytes.
String wwulnText(const CoreLun& lun)
{
    const bool extended = lun.wwulnLength == 16;
    writeProviderLog(extended ? "createLunStorageExtent: LUN name is 16\n"
                              : "createLunStorageExtent: assuming LUN name is 8 bytes\n");
    return identifierText(Bytes(lun.wwuln).first(extended ? 16 : 8));
}

} // namespace

Varnel_FC_StorageExtent::Varnel_FC_StorageExtent(const CIMOMHandle& cimom)
    : InstanceClassProvider(
          cimom,
          {.className = className,
           .matchKey = "DeviceID",
           .trace = {.perInstance =
                         "In Varnel_FC_StorageExtent::enumInstances: created instance object from class object...\n"}})
{
    writeProviderLog("Varnel_FC_StorageExtent::Inside buildInstancesAndReferences\n");
    const LocalHost host;
    for (const CoreDevice& device : InventoryView()) {
        for (const CoreTarget& target : device.targets) {
            const String targetName = targetEndpointName(device, target);
            for (const CoreLun& lun : target.luns) {
                createLunStorageExtent(host, targetName, lun);
            }
        }
    }
    writeProviderLog("Varnel_FC_StorageExtent::Returning from buildInstancesAndReferences\n");
}

void Varnel_FC_StorageExtent::createLunStorageExtent(const LocalHost& host, const String& targetName,
                                                     const CoreLun& lun)
{
    writeProviderLog("createLunStorageExtent: coming inside\n");
    // For adapter port A, target port T, unit name W and number 5 the key is A_T_W_5. The leading
    // A_T must equal the target endpoint's name, since the triple association joins extents on
    // those two pieces.
    const String deviceId = targetName + "_" + wwulnText(lun) + "_" + std::to_string(lun.lunNumber).c_str();
    // A block size that was not read is published as 1, whereas a size such as 512 goes out
    // unchanged. Braces around the converted numbers forbid narrowing, so widening the type of
    // lunNumber beyond sixteen bits stops the build here instead of cutting off high bits.
    addHosted(host, {
                        keyProperty("DeviceID", deviceId),
                        {"ElementName", " "},
                        {"Name", ""},
                        {"NameFormat", Uint16{12}},   // OS device name
                        {"NameNamespace", Uint16{8}}, // OS device namespace
                        {"OtherIdentifyingInfo", arrayOf<String>({"LunID"})},
                        {"IdentifyingDescriptions", arrayOf<String>({"Lun ID"})},
                        operationalStatusOk(),
                        {"Access", Uint16{3}}, // read and write
                        {"BlockSize", lun.blockSize == CoreLun::notRead ? unknownBlockSize : Uint64{lun.blockSize}},
                        {"LunID", Uint16{lun.lunNumber}},
                        {"VendorID", deviceText(lun.inquiry.vendor())},
                        {"ProductID", deviceText(lun.inquiry.product())},
                        {"Revision", deviceText(lun.inquiry.revision())},
                        {"RaidType", "N/A"},
                        {"NumberOfPartitions", "N/A"},
                    });
    writeProviderLog("createLunStorageExtent: returning\n");
}

} // namespace Pegasus
