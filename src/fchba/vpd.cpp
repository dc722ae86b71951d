/*
 * Reads an adapter's VPD image, turns its entries into labelled texts, and derives the serial
 * number and option-ROM versions. GetHBAVPDData calls readVpd, which fetches the image and passes
 * it to PrintVPD; that steps from entry to entry by the lengths layoutOf gives, while
 * PrintVPDField stores the texts. GetZCP4GbType steers the rest: for other chips no VPD is read,
 * and their serial number comes from the node property. Nothing is cached, so each GetHBAVPDData
 * call on a 4 Gb chip reads the adapter again.
 */
#include "fchba/vpd.h"

#include "model/trace.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace Pegasus {
namespace {

// Resource tags of the VPD format (PCI Local Bus Specification). Any other first byte begins a keyword.
constexpr std::uint8_t fillerTag = 0x00;
constexpr std::uint8_t endTag = 0x78;
constexpr std::uint8_t identifierTag = 0x82;
constexpr std::uint8_t readOnlyTag = 0x90;
constexpr std::uint8_t readWriteTag = 0x91;
// Holds for both forms of entry: a tag with a two-byte length, and a two-letter keyword with a
// one-byte length.
constexpr std::size_t headerSize = 3;

struct Keyword {
    std::string_view name;
    const char* label;
    std::string VpdTexts::*text;
    bool isVersion = false;
};

constexpr Keyword keywords[] = {
    {"PN", "Part Number:", &VpdTexts::partNumber},
    {"SN", "Serial Number:", &VpdTexts::serialNumber},
    {"V0", "Miscellaneous Information:", &VpdTexts::miscInformation},
    {"MN", "Manufacturing Id:", &VpdTexts::manufacturingId},
    {"V1", "EFI Driver Version:", &VpdTexts::efiDriverVersion, true},
    {"V3", "Firmware Version:", &VpdTexts::firmwareVersion, true},
    {"V4", "BIOS Version:", &VpdTexts::biosVersion, true},
    {"V5", "FCode Version:", &VpdTexts::fCodeVersion, true},
    {"YA", "Asset Tag:", &VpdTexts::assetTag},
};

template <class... Pieces>
void traceVpd(const Pieces&... pieces)
{
    writeProviderLog("Varnel_FC_FCPort:GetHBAVPDData: ", pieces...);
}

std::string TrimText(const std::string& text)
{
    // Text made of blanks alone must be caught here, since substr would throw on npos.
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void PrintVPDField(Bytes header, Bytes data, VpdTexts& texts)
{
    traceVpd("Inside PrintVPDField...\n");
    const std::string value = FieldText(data);
    // The read-write tag has no branch: it falls through to the keyword search, matches no name
    // there and stores nothing.
    if (header[0] == identifierTag) {
        texts.productId = "Product Identifier:" + value;
        traceVpd("Inside PrintVPDField, g_productId: ", deviceText(texts.productId));
    } else if (header[0] == readOnlyTag) {
        texts.rTag = "VPD-R Tag:";
    } else if (header[0] == endTag) {
        texts.endTag = "End Tag:";
    } else if (const auto* keyword = std::ranges::find(keywords, FieldText(header.first(2)), &Keyword::name);
               keyword != std::end(keywords)) {
        // A version keeps its first nine characters, trimmed, so ' 4.00.23 beta' becomes 4.00.23.
        // A keyword met twice keeps the later text.
        texts.*keyword->text = keyword->label + (keyword->isVersion ? TrimText(value.substr(0, 9)) : value);
    }
}

struct EntryLayout {
    std::size_t dataLength;
    const char* traceName; ///< null: the entry says nothing
};

EntryLayout layoutOf(Bytes header)
{
    switch (header[0]) {
    case fillerTag:
        return {0, nullptr};
    case endTag:
        return {0, "0x78"};
    case readOnlyTag:
    case readWriteTag:
        // The area's own length is passed over, so that the walk goes on into its keywords.
        return {0, "0x90/0x91"};
    case identifierTag:
        // Low byte first: 0x82 0x10 0x01 announces 272 bytes.
        return {static_cast<std::size_t>(header[1] | header[2] << 8), "0x82"};
    default:
        return {header[2], "in else"};
    }
}

/// An entry that would reach past the image ends the walk.
VpdTexts PrintVPD(Bytes image)
{
    traceVpd("Inside PrintVPD...\n");
    VpdTexts texts;
    // The end tag's text doubles as the stop sign: PrintVPDField fills it at 0x78, and nothing
    // behind that entry is read.
    while (image.size() >= headerSize && texts.endTag.empty()) {
        const Bytes header = image.first(headerSize);
        const EntryLayout layout = layoutOf(header);
        // The loop condition keeps this subtraction from wrapping. With 10 bytes left, data of 7
        // bytes fits and 8 ends the walk, keeping the texts found so far.
        if (layout.dataLength > image.size() - headerSize) {
            break;
        }
        if (layout.traceName != nullptr) {
            traceVpd("About to call PrintVPDField, ", layout.traceName, "...\n");
            PrintVPDField(header, image.subspan(headerSize, layout.dataLength), texts);
        }
        // Each turn moves on by at least three bytes, so lengths of zero cannot stall the walk.
        image = image.subspan(headerSize + layout.dataLength);
    }
    return texts;
}

std::optional<VpdTexts> readVpd(const CoreDevice& device)
{
    writeProviderLog("Inside GetHBAVPDData...\n");
    writeProviderLog("GetHBAVPDData: pDevice passed is not null...\n");
    if (GetZCP4GbType(device) == 0) {
        return std::nullopt;
    }
    traceVpd("GetZCP4GbType passed...\n");

    // Zeroed because the whole array is parsed, whatever length the library returns: bytes it did
    // not write are passed over as filler.
    std::array<std::uint8_t, 512> image{};
    std::uint32_t length = sizeof image;
    traceVpd("About to call KVGetVpd...\n");
    if (KVGetVpd(device.handle, 0, image.data(), &length) != KV_OK) {
        return std::nullopt;
    }
    traceVpd("KVGetVpd successful...\n");
    traceVpd("About to call PrintVPD...\n");
    return PrintVPD(image);
}

/// Without one leading white space, and without what is neither printable nor white space. The server's locale has
/// no say in what those are.
std::string CopyPrintableText(std::string text)
{
    const auto isSpace = [](char character) { return character == ' ' || (character >= '\t' && character <= '\r'); };
    if (!text.empty() && isSpace(text.front())) {
        text.erase(0, 1);
    }
    // Bytes above 126 go too, whether char is signed or not: they compare either below '!' or
    // above '~'.
    std::erase_if(text, [&](char character) { return !isSpace(character) && (character < '!' || character > '~'); });
    return text;
}

/// The bytes 4, 0, 23 give 4.00.23.
std::string versionText(Bytes numbers)
{
    std::string text = std::to_string(numbers[0]);
    for (const std::uint8_t number : numbers.subspan(1)) {
        text += FormatText(".%02d", number);
    }
    return text;
}

} // namespace

int GetZCP4GbType(const CoreDevice& device)
{
    // The chip number in decimal, unlike pciDeviceId, which is compared with the same digits in
    // hexadecimal.
    const unsigned type = device.chipProperty.hwType;
    writeProviderLog("Inside GetZCP4GbType: Chip Type: ", std::to_string(type).c_str(), "\n");
    if (type == 2422 || type == 2432) {
        return 1;
    }
    return type == 5422 || type == 5432 ? 2 : 0;
}

std::string VpdTexts::joined() const
{
    std::string text = productId;
    for (const std::string* field :
         {&rTag, &partNumber, &serialNumber, &miscInformation, &manufacturingId, &efiDriverVersion, &firmwareVersion,
          &biosVersion, &fCodeVersion, &assetTag, &endTag}) {
        // Empty texts keep their semicolon, so a field's position is fixed: a lone serial number
        // comes out behind three semicolons and before eight.
        text += ';' + *field;
    }
    return text;
}

std::optional<VpdTexts> GetHBAVPDData(const CoreDevice& device, const char* caller)
{
    std::optional<VpdTexts> vpd = readVpd(device);
    writeProviderLog(caller, vpd ? ": VPD data retrieved successfully.\n" : ": VPD data retrieval failed!\n");
    return vpd;
}

std::string FormatOptionROMVersions(const CoreDevice& device)
{
    if (GetZCP4GbType(device) == 0 && device.chipProperty.hwType != 2322 && device.chipProperty.hwType != 6322) {
        return ";;;";
    }
    const KVNodeProperty& node = device.nodeProperty;
    const auto has = [&node](std::uint8_t flag) { return (node.optionRomFlags & flag) != 0; };

    const std::string bios = CopyPrintableText(FieldText(node.biosVersion));
    // The 4 Gb chips use two bytes of FCode version and the others three: on a 4 Gb chip, 2 and 8
    // give 2.08.
    const std::string fCode = has(KVNodeProperty::hasFCode)
                                  ? versionText(Bytes(node.optionRomFCode).first(GetZCP4GbType(device) > 0 ? 2 : 3))
                                  : "N/A";
    const std::string efi = has(KVNodeProperty::hasEfi) ? versionText(node.optionRomEfi) : "N/A";
    const std::string firmware = has(KVNodeProperty::hasFirmware) ? versionText(node.optionRomFirmware) : "N/A";
    return "OptionROM BIOS Version:" + bios + ";OptionROM EFI Version:" + efi + ";OptionROM FCode Version:" + fCode +
           ";OptionROM Firmware Version:" + firmware;
}

std::string GetAdapterSerialNumber(const CoreDevice& device, const std::optional<VpdTexts>& vpd)
{
    constexpr std::size_t longest = 127;
    const auto& field = device.nodeProperty.serialNumber;

    if (GetZCP4GbType(device) == 0) {
        // Older chips keep a number, its bytes in an order of their own, whose hundred thousands are a letter.
        const int number = field[0] << 16 | field[2] << 8 | field[1];
        return FormatText("%c%05d", 'A' + number / 100000, number % 100000);
    }
    if (vpd) {
        const std::string& text = vpd->serialNumber;
        // Cuts the label off at the first colon, so colons in the value survive. VPD without a
        // serial number gives an empty text and not the fallback below.
        return text.empty() ? text : text.substr(text.find(':') + 1, longest);
    }
    // Reached when a 4 Gb chip's VPD could not be read.
    const unsigned id = device.chipProperty.pciDeviceId;
    return id == 0x2422 || id == 0x2432 || id == 0x5422 || id == 0x5432 ? FieldText(field) : "";
}

String readSerialNumber(const CoreDevice& device, const char* caller)
{
    return deviceText(GetAdapterSerialNumber(device, GetHBAVPDData(device, caller)));
}

} // namespace Pegasus
