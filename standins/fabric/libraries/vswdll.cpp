// vswdll_mt, the switch-management library.
#include "devlib/vswdll.h"

#include "simulator/serve.h"

#include <fstream>

using namespace fabric;

namespace {

constexpr std::uint32_t ok = 0;
constexpr std::uint32_t unreachable = 0x101;
constexpr std::uint32_t logInRefused = 0x102;
constexpr std::uint32_t notConnected = 0x103;

// The value is paired with the kind it has to have, since HandleTable::find matches both: a value
// that is open as a device or an HBA API adapter doesn't pass for a switch connection.
PassedHandle connected(VswConnection connection)
{
    return {{HandleKind::switchConnection, connection}, notConnected, unreachable};
}

/// A management address is a URL, and a switch is reached by the part after the two slashes.
const Switch* switchAt(const Fabric& fabric, const std::string& address)
{
    const auto leadsThere = [&](const std::string& url) { return url.ends_with("//" + address); };
    const auto found = std::ranges::find_if(fabric.switches, [&](const Switch& candidate) {
        return std::ranges::any_of(candidate.managementAddresses, leadsThere);
    });
    return found != fabric.switches.end() ? &*found : nullptr;
}

// A secret set in the struct wins, and the file is opened only when there is none. A file that
// can't be read gives an empty secret, which vsw_IPConnect refuses.
std::string secretOf(const Switch& element)
{
    std::string secret = element.secret;
    if (secret.empty()) {
        std::ifstream file(element.secretFile);
        std::getline(file, secret);
        // getline takes off the line feed alone, so a file with Windows line ends can leave a
        // carriage return that would spoil the comparison.
        if (secret.ends_with('\r')) {
            secret.pop_back();
        }
    }
    return secret;
}

} // namespace

std::uint32_t vsw_IPConnect(const char* address, const char* user, const char* secret, VswConnection* connection)
{
    const auto switchName = [&](const Context& context) {
        const Switch* element = switchAt(context.fabric, address);
        return element != nullptr ? std::optional(element->name) : std::nullopt;
    };
    const Call call{.name = "vsw_IPConnect", .address = address, .user = user};
    return serve({.call = call, .findTarget = switchName}, [&](const Context& context) {
        const Switch* element = switchAt(context.fabric, address);
        if (element == nullptr) {
            return unreachable;
        }
        const std::string expected = secretOf(*element);
        // An empty expected secret is refused even if the caller's is empty too, so a switch
        // without any secret can't be logged in to.
        if (user != element->user || expected.empty() || secret != expected) {
            return logInRefused;
        }
        *connection = context.handles.open({HandleKind::switchConnection, element->name});
        // HandleTable::open gives 0 when its values have run out, and the caller then sees an
        // unreachable switch.
        return *connection != 0 ? ok : unreachable;
    });
}

std::uint32_t vsw_swSwitchGetBeacon(VswConnection connection, std::uint32_t* beacon)
{
    return serve(connected(connection), {.call = {.name = "vsw_swSwitchGetBeacon"}, .answer = {beacon, 4}},
                 [&](const Context& context) {
                     const auto& switches = context.fabric.switches;
                     // The handle holds the switch's name, not a pointer, because the fabric may
                     // be replaced between calls. A switch that has gone since the login is
                     // reported as unreachable.
                     const auto element = std::ranges::find(switches, context.handle->name, &Switch::name);
                     if (element == switches.end()) {
                         return unreachable;
                     }
                     *beacon = element->beacon;
                     return ok;
                 });
}

std::uint32_t vsw_Disconnect(VswConnection connection)
{
    return serveClose(connected(connection), "vsw_Disconnect");
}
