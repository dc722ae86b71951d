// Which modules the steering of Windows' own calls reaches: those of this build, also when loaded later, and no others.
#include "win32_test.h"

#include <win32_control.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path programFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    return fs::path(path).parent_path();
}

/// The probe module, loaded from `path` for as long as this object lives.
class Probe {
public:
    explicit Probe(const fs::path& path) : m_module(LoadLibraryW(path.c_str())) {}
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    ~Probe() { FreeLibrary(m_module); }

    bool isLoaded() const { return m_module != nullptr; }
    DWORD tickCount() const { return function<DWORD (*)()>("probeTickCount")(); }
    HANDLE createEvent() const { return function<HANDLE (*)()>("probeCreateEvent")(); }
    FARPROC lookUp(const char* name) const { return function<FARPROC (*)(const char*)>("probeLookUp")(name); }

private:
    template <class Function>
    Function function(const char* name) const
    {
        return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(m_module, name)));
    }

    HMODULE m_module;
};

const fs::path probeOfThisBuild = programFolder().parent_path() / "lib" / "win32_probe.dll";

class Patching : public Win32Test {
protected:
    Patching()
    {
        win32::useFakeClock();
        win32::setWindowsVersion(VER_PLATFORM_WIN32_NT, 5, true);
    }
    ~Patching() override { win32::reset(); }

    void TearDown() override { EXPECT_EQ(win32::openHandles(), 0); }
};

TEST_F(Patching, AModuleOfThisBuildIsSteeredEachTimeItIsLoaded)
{
    using IsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
    for (int load = 0; load < 2; ++load) {
        const Probe probe(probeOfThisBuild);
        ASSERT_TRUE(probe.isLoaded()) << probeOfThisBuild;
        EXPECT_EQ(probe.tickCount(), 0U);

        HANDLE event = probe.createEvent();
        EXPECT_EQ(win32::openHandles(), 1);
        CloseHandle(event);

        // What it looks up is replaced too.
        const auto isWow64 =
            reinterpret_cast<IsWow64Process>(reinterpret_cast<void (*)()>(probe.lookUp("IsWow64Process")));
        BOOL wow64 = FALSE;
        EXPECT_TRUE(isWow64(GetCurrentProcess(), &wow64));
        EXPECT_TRUE(wow64);
        const auto tickCount =
            reinterpret_cast<DWORD(WINAPI*)()>(reinterpret_cast<void (*)()>(probe.lookUp("GetTickCount")));
        EXPECT_EQ(tickCount(), 0U);
    }
}

TEST_F(Patching, AModuleFromElsewhereKeepsWindowsOwnCalls)
{
    const fs::path folder = fs::temp_directory_path() / ("varnel-probe-" + std::to_string(GetCurrentProcessId()));
    fs::create_directory(folder);
    fs::copy_file(probeOfThisBuild, folder / "win32_probe.dll", fs::copy_options::overwrite_existing);
    {
        const Probe probe(folder / "win32_probe.dll");
        ASSERT_TRUE(probe.isLoaded());
        EXPECT_NE(probe.tickCount(), 0U);
        HANDLE event = probe.createEvent();
        EXPECT_EQ(win32::openHandles(), 0);
        EXPECT_TRUE(CloseHandle(event));
    }
    fs::remove_all(folder);
}

TEST_F(Patching, OnlyHandlesThatTheSteeredCallsCreatedCount)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE copy = nullptr;
    ASSERT_TRUE(
        DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_TRUE(CloseHandle(copy));
    EXPECT_EQ(win32::openHandles(), 1);
    EXPECT_TRUE(CloseHandle(event));
}

TEST_F(Patching, TheTestFrameworkKeepsWindowsOwnCallsWhateverATestFails)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    win32::failCall(win32::Call::createEvent);
    win32::failCall(win32::Call::waitForSingleObject);
    EXPECT_EXIT(std::exit(3), testing::ExitedWithCode(3), "");
}

} // namespace
