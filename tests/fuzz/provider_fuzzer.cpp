// One life of the provider for each input: start, two polls, an enumeration of every class, stop.
#include "answers.h"

#include "cim_server/layout.h"
#include "cim_server/server.h"
#include "cim_server/text.h"
#include "core/hba_api.h"
#include "support/temporary_directory.h"

#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/Exception.h>
#include <win32_control.h>

#include <filesystem>
#include <fstream>

using namespace Pegasus;
using fuzz::answers;
using fuzz::fail;
using standin::toStd;
namespace fs = std::filesystem;

extern "C" CIMProvider* PegasusCreateProvider(const String& providerName);

namespace {

/// XML 1.0, production Char. No device text needs a surrogate pair.
void checkText(const String& text, const CIMInstance& owner)
{
    for (Uint32 i = 0; i < text.size(); ++i) {
        const Uint16 unit = text[i];
        const bool carried = unit == '\t' || unit == '\n' || unit == '\r' || (unit >= 0x20 && unit < 0xD800) ||
                             (unit >= 0xE000 && unit < 0xFFFE);
        if (!carried) {
            fail("XML cannot carry character " + std::to_string(unit) + " of a " + toStd(owner.getClassName()));
        }
    }
}

void enumerateEveryClass(standin::Server& server)
{
    for (const auto* served : server.repository().served(standin::ProviderType::instance)) {
        answers().allowCalls(100);
        for (const CIMInstance& instance : server.enumerateInstances(served->name)) {
            checkText(instance.getPath().toString(), instance);
            for (Uint32 i = 0; i < instance.getPropertyCount(); ++i) {
                checkText(instance.getProperty(i).getValue().toString(), instance);
            }
        }
    }
}

void live()
{
    static const auto repository = standin::Repository::load(standin::mofFolder());
    standin::Server server(repository, standin::ProviderLibrary(PegasusCreateProvider));

    answers().allowCalls(600);
    server.subscribe();
    win32::skipPauses(std::chrono::seconds(7));
    if (!win32::awaitPause()) {
        fail("the polling thread did not come to rest");
    }
    enumerateEveryClass(server);
    server.stop();
}

/// The wrapper reaches its vendor library again only once it has been freed, even after a load that failed.
bool hbaApiFreed()
{
    const int loads = answers().hbaApiLoads;
    HBA_LoadLibrary();
    const bool reached = answers().hbaApiLoads != loads;
    HBA_FreeLibrary();
    return reached;
}

void checkAftermath()
{
    const fuzz::Answers& left = answers();
    if (left.adapters.anyOpen() || left.hbaApiAdapters.anyOpen() || left.switchConnections.anyOpen() ||
        !left.adaptersWithEvents.empty() || left.hbaApiLoaded || win32::openHandles() != 0 || !hbaApiFreed()) {
        fail("something was left open");
    }
    // The polling thread survives its exceptions, so only the log tells of them.
    std::ifstream log("Varnel_FC_HBACoreMessages.log");
    for (std::string line; std::getline(log, line);) {
        if (line.starts_with("Error: CorePollingLoop: Interrupted")) {
            fail(line);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A finding leaves this behind, with the settings and the core log. The provider works one level down, so that not
    // even a file named ".." is outside.
    const support::TemporaryDirectory directory;
    fs::create_directory("host");
    fs::current_path("host");

    win32::reset();
    win32::useFakeClock();
    win32::setComputer("testhost", {192, 0, 2, 7});
    win32::failCall(win32::Call::generateConsoleCtrlEvent);

    fuzz::Answers input(data, size);
    fuzz::writeSettings();
    fs::create_directory("Varnel_FC_HBAProvider.log"); // a trace that cannot be written saves a third of the time
    try {
        live();
    } catch (const Exception& error) {
        fail("exception: " + toStd(error.getMessage()));
    }
    checkAftermath();
    return 0;
}
