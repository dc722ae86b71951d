#include "core/adapter_models.h"

#include "core/core_log.h"
#include "core/file.h"
#include "core/text.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr const char* modelListPath = "adapters.properties";

/// The default configuration image that the last supported adapter called for. It is only logged.
const char* g_defaultConfigImage = "";

struct AdapterSubsystem {
    std::string SSDID;
    std::string SSVID;
    std::string ZCP; ///< the chip: three letters, then the hardware type
    std::string Desc;
    std::string Supported;
};

using AdapterSubsystemList = std::vector<AdapterSubsystem>;

enum class ModelRewrite { none, appendChip, replace };

struct Oem {
    const char* SSDID;
    const char* SSVID; ///< null: any
    const char* name;
    ModelRewrite rewrite;
};

constexpr Oem oems[] = {
    {"0x0119", nullptr, "Tessel Adapter", ModelRewrite::none},
    {"0x011C", nullptr, "Tessel Adapter", ModelRewrite::none},
    {"0x012F", nullptr, "Tessel Adapter", ModelRewrite::none},
    {"0x0132", nullptr, "Tessel Adapter", ModelRewrite::none},
    {"0x1051", "0x1734", "Brenlo HBA", ModelRewrite::appendChip},
    {"0x34BA", "0x8086", "Brenlo HBA", ModelRewrite::appendChip},
    {"0x0102", "0x1749", "Brenlo HBA", ModelRewrite::appendChip},
    {"0x018A", "0x1028", "Brenlo HBA", ModelRewrite::appendChip},
    {"0x027D", "0x1014", "Lomax HBA", ModelRewrite::replace},
    {"0x02FB", "0x1014", "Lomax HBA", ModelRewrite::replace},
    {"0x0103", "0x0E11", "Orrin Gannet Adapter", ModelRewrite::none},
    {"0x0104", "0x0E11", "Orrin Gannet Adapter", ModelRewrite::none},
};

/// Empty, after a log line, when the file cannot be read or holds a bad record.
AdapterSubsystemList ReadAdapterPropertiesFile(const char* path)
{
    const File file = OpenFile(path, "r");
    if (!file) {
        CoreLog(LogLevel::error, "Cannot open the adapter properties file %s !", path);
        return {};
    }

    AdapterSubsystemList list;
    while (const auto line = ReadLine(file, 126)) {
        if (std::ranges::count(*line, ',') <= 3) {
            continue;
        }
        const auto tokens = Tokens(*line, ",");
        if (tokens.size() < 5) {
            CoreLog(LogLevel::error, "Failed to build adapter subsystem list from %s file!", path);
            return {};
        }
        const auto field = [&tokens](std::size_t index, std::size_t width) {
            return std::string(tokens[index].substr(0, width));
        };
        list.push_back({field(0, 19), field(1, 19), field(2, 19), field(3, 79), field(4, 9)});
    }
    if (std::ferror(file.get()) != 0) {
        CoreLog(LogLevel::error, "Failed to read the %s file!", path);
        return {};
    }
    return list;
}

const AdapterSubsystem* FindAdapterSubsystem(const AdapterSubsystemList& list, std::uint32_t deviceId,
                                             std::uint32_t vendorId)
{
    const std::string SSDID = FormatText("0x%04X", deviceId);
    const std::string SSVID = FormatText("0x%04X", vendorId);
    for (const AdapterSubsystem& entry : list) {
        if (entry.SSDID == SSDID && entry.SSVID == SSVID) {
            CoreLog(LogLevel::debug, "Found adapter SSVID: %s SSDID %s.", SSVID.c_str(), SSDID.c_str());
            return &entry;
        }
    }
    return nullptr;
}

const Oem* FindOem(const AdapterSubsystem& entry)
{
    const auto* found = std::ranges::find_if(oems, [&entry](const Oem& oem) {
        return entry.SSDID == oem.SSDID && (oem.SSVID == nullptr || entry.SSVID == oem.SSVID);
    });
    return found != std::end(oems) ? found : nullptr;
}

void RewriteModel(ModelRewrite rewrite, const std::string& hardwareType, CoreDevice& device, std::string& model)
{
    if (rewrite == ModelRewrite::none) {
        return;
    }
    model = rewrite == ModelRewrite::appendChip ? model + "-2312" : "TRQX-2312";
    auto& field = device.nodeProperty.modelName;
    field = {};
    model.copy(field.data(), field.size() - 1);
    if (rewrite == ModelRewrite::replace) {
        CoreLog(LogLevel::debug, "Debug: Updated Model/ZCP %s/%s", model.c_str(), hardwareType.c_str());
    }
}

void ChooseConfigImage(const Oem* oem, const std::string& hardwareType, std::uint32_t instance)
{
    if (oem == nullptr && hardwareType.starts_with("22")) {
        g_defaultConfigImage = "cfgimg1.dat";
    } else if (oem == nullptr && hardwareType.starts_with("24")) {
        g_defaultConfigImage = "cfgimg3.dat";
    } else if (oem == nullptr || oem->rewrite != ModelRewrite::replace || instance == 0) {
        g_defaultConfigImage = "cfgimg2.dat";
    }
}

/// Gives the hardware type.
std::string ApplyEntry(const AdapterSubsystem& entry, CoreDevice& device, std::string& model)
{
    CoreLog(LogLevel::debug, "SSDID: %s SSVID: %s\nDesc: %s\nZCP: %s, Supported: %s", entry.SSDID.c_str(),
            entry.SSVID.c_str(), entry.Desc.c_str(), entry.ZCP.c_str(), entry.Supported.c_str());
    std::string hardwareType = entry.ZCP.size() >= 3 ? entry.ZCP.substr(3) : entry.ZCP;
    CoreLog(LogLevel::debug, "HWType   : %s", hardwareType.c_str());

    const Oem* oem = FindOem(entry);
    if (oem != nullptr) {
        CoreLog(LogLevel::debug, "Debug: %s detected (VendorID/DeviceID %s%s)", oem->name, entry.SSVID.c_str(),
                entry.SSDID.c_str());
        RewriteModel(oem->rewrite, hardwareType, device, model);
    }
    if (Contains(entry.Supported, "TRUE")) {
        ChooseConfigImage(oem, hardwareType, device.instance);
    }
    return hardwareType;
}

} // namespace

std::string CoreGetAdapterHWType(CoreDevice& device)
{
    CoreLog(LogLevel::debug, "Adapters Properties File (%s)...", modelListPath);
    const std::uint8_t* nvram = device.nvramRegion1.data();
    const std::uint32_t deviceId = KVGetVariableValue(device.handle, nvram, KV_VARIABLE_SUBSYSTEM_DEVICE_ID);
    const std::uint32_t vendorId = KVGetVariableValue(device.handle, nvram, KV_VARIABLE_SUBSYSTEM_VENDOR_ID);

    std::string model = FieldText(device.nodeProperty.modelName);
    std::string hardwareType = "Unknown";
    const AdapterSubsystemList list = ReadAdapterPropertiesFile(modelListPath);
    if (const AdapterSubsystem* entry = FindAdapterSubsystem(list, deviceId, vendorId)) {
        hardwareType = ApplyEntry(*entry, device, model);
    } else {
        CoreLog(LogLevel::debug, "Error: Adapter SubSystem DeviceID (0x%04X) and VendorID (0x%04X) not found!",
                deviceId, vendorId);
    }
    CoreLog(LogLevel::debug, "Debug: Adapter Model/ZCP: %s/%s%s", model.c_str(), hardwareType.c_str(),
            g_defaultConfigImage);
    return hardwareType;
}

void CoreAnnotateDevices()
{
    for (CoreDevice& device : CoreGetDB().devices) {
        if (!std::exchange(device.annotated, true)) {
            device.chipProperty.hwType = static_cast<std::uint16_t>(LeadingDecimal(CoreGetAdapterHWType(device)));
        }
    }
}

void CoreForgetConfigImage()
{
    g_defaultConfigImage = "";
}
