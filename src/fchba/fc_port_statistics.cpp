/*
 * Publishes one statistics instance for each inventory device, from counters fetched through the
 * library while the provider is constructed. The key joins the node name and the port name, the
 * same text in which the FC port's DeviceID ends. Seven counters come from the device, and a fixed
 * list of further ones is added as 0.
 */
#include "fchba/classes.h"

#include "core/inventory_view.h"

#include <utility>

namespace Pegasus {
namespace {

/// The adapters do not keep these.
constexpr const char* zeroCounters[] = {
    "BytesTransmitted",
    "BytesReceived",
    "PacketsTransmitted",
    "PacketsReceived",
    "NOSCount",
    "ErrorFrames",
    "DumpedFrames",
    "FramesTooShort",
    "FramesTooLong",
    "AddressErrors",
    "BufferCreditNotProvided",
    "DelimiterErrors",
    "EncodingDisparityErrors",
    "LinkResetsReceived",
    "LinkResetsTransmitted",
    "MulticastFramesReceived",
    "MulticastFramesTransmitted",
};

/// All zero if they cannot be read.
KVStatistics refreshStatistics(CoreDevice& device)
{
    // The call fills the device's own record. On failure a fresh zeroed record is returned
    // instead, so whatever the device's record still holds is not published.
    if (KVGetStatistics(device.handle, 0, &device.statistics) != KV_OK) {
        writeProviderLog("ERROR in getting statistical data...\n");
        return {};
    }
    return device.statistics;
}

} // namespace

Varnel_FC_FCPortStatistics::Varnel_FC_FCPortStatistics(const CIMOMHandle& cimom)
    : InstanceClassProvider(cimom, {className, "InstanceID"})
{
    writeProviderLog("Varnel_FC_FCPortStatistics::Inside buildInstancesAndReferences\n");
    const LocalHost host;
    for (CoreDevice& device : InventoryView()) {
        const String portName = identifierText(device.portWWN());
        const KVStatistics counters = refreshStatistics(device);
        NamedValues properties{
            keyProperty("InstanceID", identifierText(device.nodeWWN()) + "_" + portName),
            {"ElementName", portName},
            {"LIPCount", Uint64{counters.lipCount}},
            {"LinkFailures", Uint64{counters.linkFailureCount}},
            {"LossOfSyncCounter", Uint64{counters.lossOfSyncCount}},
            {"LossOfSignalCounter", Uint64{counters.lossOfSignalCount}},
            {"PrimitiveSeqProtocolErrCount", Uint64{counters.protocolErrorCount}},
            {"CRCErrors", Uint64{counters.crcErrorCount}},
            {"InvalidTransmissionWords", Uint64{counters.invalidWordCount}},
        };
        // Appended in a loop so that each instance carries the same set of properties. A counter
        // that gains a real source must leave this list, or its name would appear twice.
        for (const char* name : zeroCounters) {
            properties.emplace_back(name, Uint64{0});
        }
        add(host, std::move(properties));
    }
    writeProviderLog("Varnel_FC_FCPortStatistics::Leaving buildInstancesAndReferences\n");
}

} // namespace Pegasus
