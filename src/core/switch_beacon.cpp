#include "core/switch_beacon.h"

#include "core/core_log.h"
#include "core/file.h"
#include "core/library_call.h"
#include "core/preferences.h"
#include "devlib/vswdll.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <optional>
#include <string>

namespace {

/// What follows the two slashes of a text like "http://10.1.2.3"; empty if there is nothing.
std::string ParseSwitchIPAddress(const CtManagementAddress& entry)
{
    const std::string text = FieldText(std::span(entry.text).first(entry.length));
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos || slash + 2 >= text.size()) {
        return {};
    }
    std::string address = text.substr(slash + 2);
    std::printf("  Parsed Switch IP address: %s\n", address.c_str());
    return address;
}

/// On Windows the file's access control list is the administrator's business.
bool IsPrivate([[maybe_unused]] const File& file)
{
#ifdef _WIN32
    return true;
#else
    struct stat status {};
    return fstat(fileno(file.get()), &status) == 0 && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
#endif
}

/// The first line of the secret file; empty if there is none to be used.
std::string ReadSecret()
{
    // The setting's value is never logged: somebody may have put the secret itself there.
    constexpr const char* setting = "node.agent.fabric.switch.secret.file";
    const std::string path = PrefGetTextProperty(setting, "").value_or("");
    if (path.empty()) {
        return {};
    }
    const File file = OpenFile(path.c_str(), "r");
    if (!file) {
        CoreLog(LogLevel::error, "Unable to open the file named by %s.", setting);
        return {};
    }
    if (!IsPrivate(file)) {
        CoreLog(LogLevel::error, "Refusing the file named by %s: group or others have access to it.", setting);
        return {};
    }
    const std::string line = ReadLine(file, 4096).value_or("");
    return line.substr(0, line.find_first_of("\r\n"));
}

std::optional<std::uint32_t> GetSwitchBeacon(const std::string& address, const std::string& user,
                                             const std::string& secret)
{
    VswConnection connection{};
    const std::uint32_t status = CallLibrary(vsw_IPConnect, address.c_str(), user.c_str(), secret.c_str(), &connection);
    if (status != 0) {
        CoreLog(LogLevel::error, "Connection error: %x", status);
        return std::nullopt;
    }
    std::uint32_t beacon = 0;
    const bool answered = vsw_swSwitchGetBeacon(connection, &beacon) == 0;
    vsw_Disconnect(connection);
    return answered ? std::optional(beacon) : std::nullopt;
}

BeaconState SwitchBeaconToState(std::uint32_t beacon)
{
    if (beacon == VSW_BEACON_ON) {
        return BeaconState::on;
    }
    return beacon == VSW_BEACON_OFF ? BeaconState::off : BeaconState::undetermined;
}

} // namespace

BeaconState ReadSwitchBeacon(const CtManagementAddress& managementAddress)
{
    const std::string address = ParseSwitchIPAddress(managementAddress);
    std::printf("Calling GetBeacon.\n");
    const std::string secret = address.empty() ? "" : ReadSecret();
    if (!secret.empty()) {
        constexpr const char* defaultUser = "admin";
        const std::string user =
            PrefGetTextProperty("node.agent.fabric.switch.user", defaultUser).value_or(defaultUser);
        if (const auto beacon = GetSwitchBeacon(address, user, secret)) {
            return SwitchBeaconToState(*beacon);
        }
    }
    CoreLog(LogLevel::debug, "Unable to get the Beacon State.\n");
    return BeaconState::undetermined;
}
