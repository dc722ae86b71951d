#include "core/startup.h"

#include "core/adapter_models.h"
#include "core/core_log.h"
#include "core/coredb.h"
#include "core/fabric_scan.h"
#include "core/hba_api.h"
#include "core/oss.h"
#include "core/preferences.h"
#include "core/text.h"

#include <windows.h>

#include <cstdio>
#include <utility>

namespace {

constexpr const char* g_agentName = "Remote Agent for Windows NT/2000/XP/.NET";
constexpr const char* g_agentVersion = "1.00.1279-43";

bool g_hbaApiToBeFreed = false;

void LoadHbaApi()
{
    // Even a load that fails leaves something to free.
    g_hbaApiToBeFreed = true;
    if (HBA_LoadLibrary() != HBA_STATUS_OK) {
        CoreLog(LogLevel::debug, "Unable to load the HBAAPI library, may already be loaded.");
    }
}

void FreeHbaApi()
{
    if (std::exchange(g_hbaApiToBeFreed, false)) {
        HBA_FreeLibrary();
    }
}

bool ReadVersion(OSVERSIONINFOEXA& version, DWORD recordSize)
{
    version.dwOSVersionInfoSize = recordSize;
    return GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&version)) != FALSE;
}

} // namespace

void OSSLogPlatform(const Processor& processor)
{
    // Older versions know only the shorter record.
    OSVERSIONINFOEXA version{};
    if (!ReadVersion(version, sizeof(OSVERSIONINFOEXA)) && !ReadVersion(version, sizeof(OSVERSIONINFOA))) {
        return;
    }
    CoreLog(LogLevel::debug, "The Platform ID is:  0x%x.", static_cast<unsigned>(version.dwPlatformId));
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT || version.dwMajorVersion != 5) {
        return;
    }

    if (!OSSIsWow64()) {
        CoreLog(LogLevel::debug, "Running on a 32bit system.");
        return;
    }
    CoreLog(LogLevel::debug, "Running on a 64bit system '%s'.", processor.name.c_str());
    if (Contains(processor.name, "Unknown processor")) {
        CoreLog(LogLevel::debug, "Unknown Processor Type (0x%x), Family (0x%x), Model (0x%x)...", processor.type,
                processor.family, processor.model);
    }
}

OSSStartFailure OSSInitialize()
{
    CoreLog(LogLevel::debug, "Inside OSSInitialize...");
    CoreLog(LogLevel::debug, "Before _splitPath...");
    OSSInitPreferences();
    if (CoreIsFabricScanningEnabled()) {
        LoadHbaApi();
    }
    OSSLogPlatform(IdentifyProcessor(Cpuid));

    std::printf("%s\n", g_agentName);
    std::printf("Version %s\n", g_agentVersion);

    // The process is the server's, so a start that fails ends only itself, and says so as it always has.
    if (!OSSInitCriticalSection()) {
        std::fputs("*** UNABLE TO INITIALIZE...TERMINATING...\n\n", stderr);
        FreeHbaApi();
        return OSSStartFailure::criticalSection;
    }
    if (!OSSInitRunFlag()) {
        OSSDeleteCriticalSection();
        FreeHbaApi();
        return OSSStartFailure::runFlag;
    }
    return OSSStartFailure::none;
}

void OSSTerminate()
{
    FreeFabricDeviceList();
    OSSDeleteRunFlag();
    OSSDeleteCriticalSection();
    FreeHbaApi();
}

void CoreInitialize()
{
    OSSInitPreferences();
    CoreForgetConfigImage();
}

void CoreTerminate()
{
    CoreLog(LogLevel::debug, "Deallocating Core resources...");
    CoreFreeDB();
}
