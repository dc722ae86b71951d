// The library's entry point, and the provider's start and stop.
#include "provider/hba_provider.h"

#include "core/adapter_models.h"
#include "core/core_log.h"
#include "provider/agent.h"
#include "provider/dispatcher.h"
#include "provider/failure.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <new>
#include <string>

namespace Pegasus {
namespace {

/// The first word that holds the switch's name decides, by the number after its last "=".
bool readHdrSwitch()
{
    std::ifstream file("localvarnelhbasmis.properties");
    if (!file) {
        std::printf("Could not open localvarnelhbasmis.properties file, HDR support will be disabled...\n");
    }
    // A file that did not open yields no words, so the result is false.
    for (std::string word; file >> word;) {
        if (::Contains(word, "HostDiscoveredResources")) {
            const std::size_t equals = word.rfind('=');
            // "HostDiscoveredResources=1" gives true and "HostDiscoveredResources=0" false; later
            // words are not looked at.
            return LeadingDecimal(equals == std::string::npos ? word : word.substr(equals + 1)) != 0;
        }
    }
    return false;
}

} // namespace

Varnel_FC_HBAProvider::Varnel_FC_HBAProvider()
{
    writeProviderLog("In Varnel_FC_HBAProvider constructor\n");
}

Varnel_FC_HBAProvider::~Varnel_FC_HBAProvider()
{
    writeProviderLog("In Varnel_FC_HBAProvider destructor\n");
}

void Varnel_FC_HBAProvider::initialize(CIMOMHandle& cimom)
{
    try {
        start(cimom);
    } catch (...) {
        // Whatever had been started stops here, so the next provider finds the process as the first did.
        stop();
        throw;
    }
}

void Varnel_FC_HBAProvider::start(CIMOMHandle& cimom)
{
    writeProviderLog("Inside Varnel_FC_HBAProvider::initialize...\n");
    // Stored before it is started, so that stop() finds and destroys it if a later step throws.
    m_agent = std::make_unique<Agent>();
    InitializeCoreMessagesFile();
    writeProviderLog("After InitializeCoreMessagesFile...\n");

    const std::time_t start = std::time(nullptr);
    // Blocks until the first scan is over, so the steps below find the adapters already scanned.
    m_agent->start();
    writeProviderLog("Varnel_FC_HBAProvider::time taken to initialize devices: ",
                     FormatText("%.0f", std::difftime(std::time(nullptr), start)).c_str(), " seconds.\n\n");

    const bool hdrSupportEnabled = readHdrSwitch();
    std::printf("HDR support is %s...\n", hdrSupportEnabled ? "ENABLED" : "DISABLED");
    std::fflush(stdout);
    {
        // The polling thread has been started by now, so the devices are annotated under the
        // core's lock. The block gives it back before the dispatcher is built.
        const CoreLock lock;
        CoreAnnotateDevices();
    }
    m_dispatcher = std::make_unique<Dispatcher>(cimom, hdrSupportEnabled);
}

void Varnel_FC_HBAProvider::terminate()
{
    writeProviderLog("In terminate provider call\n");
    stop();
}

void Varnel_FC_HBAProvider::stop()
{
    // Class objects go first, while the core is still running; the agent's destructor then waits
    // for the polling thread. Resetting an empty pointer does nothing, so this also works after a
    // start that got only part of the way.
    m_dispatcher.reset();
    m_agent.reset();
}

Dispatcher& Varnel_FC_HBAProvider::dispatcher()
{
    // Set by the last step of start() and cleared by stop(), so a request outside that span gets
    // CIM_ERR_FAILED.
    if (!m_dispatcher) {
        throwProviderFailure("the provider is not initialized");
    }
    return *m_dispatcher;
}

} // namespace Pegasus

extern "C" PEGASUS_EXPORT Pegasus::CIMProvider* PegasusCreateProvider(const Pegasus::String& providerName)
{
    using namespace Pegasus;

    writeProviderLog("Varnel_FC_HBAProviderMain: Creating Provider...\n");
    if (!String::equalNoCase(providerName, "Varnel_FC_HBAProvider")) {
        return nullptr;
    }
    writeProviderLog("Varnel_FC_HBAProviderMain: Provider name found...\n");
    // A failed allocation gives null, as an unknown name does. Nothing here keeps the pointer; it
    // passes to the caller.
    return new (std::nothrow) Varnel_FC_HBAProvider;
}
