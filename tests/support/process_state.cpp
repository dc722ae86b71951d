#include "support/process_state.h"

#include "support/eventually.h"

#include <gmock/gmock.h>
#include <win32_control.h>

#ifdef _WIN32
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>
#else
#include "support/null_device.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>
#endif

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace support {

#ifdef _WIN32

namespace {

/// Toolhelp's handle, closed at the end.
struct Snapshot {
    HANDLE handle;
    explicit Snapshot(HANDLE snapshot) : handle(snapshot) {}
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    ~Snapshot() { CloseHandle(handle); }
};

constexpr std::array<DWORD, 3> standardStreams = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

/// What the system calls the kind of object that the handle stands for.
std::wstring kindOf(HANDLE handle)
{
    // The name follows the structure.
    alignas(PUBLIC_OBJECT_TYPE_INFORMATION) std::array<std::byte, 512> buffer{};
    ULONG length = 0;
    if (NtQueryObject(handle, ObjectTypeInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &length) < 0) {
        return {};
    }
    const auto& type = *reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION*>(buffer.data());
    return {type.TypeName.Buffer, type.TypeName.Length / sizeof(wchar_t)};
}

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": error " + std::to_string(GetLastError()));
}

} // namespace

bool isLoaded(const std::filesystem::path& library)
{
    // Windows compares whole paths, and only with backslashes.
    return GetModuleHandleW(std::filesystem::path(library).make_preferred().c_str()) != nullptr;
}

/// The system's list, which takes no handle that a leak of handles could have used up, as a snapshot would.
std::set<std::string> loadedLibraries()
{
    std::vector<HMODULE> modules(64);
    for (DWORD bytes = 0;;) {
        const auto room = static_cast<DWORD>(std::span(modules).size_bytes());
        if (!EnumProcessModules(GetCurrentProcess(), modules.data(), room, &bytes)) {
            fail("no list of the modules");
        }
        modules.resize(bytes / sizeof(HMODULE));
        if (bytes <= room) {
            break;
        }
    }
    std::set<std::string> libraries;
    for (const HMODULE module : modules) {
        std::array<wchar_t, MAX_PATH> path{};
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        libraries.insert(std::filesystem::path(std::wstring(path.data(), length)).string());
    }
    return libraries;
}

std::set<std::uint64_t> threadsOfThisProcess()
{
    const Snapshot snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0)};
    if (snapshot.handle == INVALID_HANDLE_VALUE) {
        fail("no snapshot of the threads");
    }
    std::set<std::uint64_t> threads;
    THREADENTRY32 thread{.dwSize = sizeof(THREADENTRY32)};
    for (BOOL found = Thread32First(snapshot.handle, &thread); found; found = Thread32Next(snapshot.handle, &thread)) {
        if (thread.th32OwnerProcessID == GetCurrentProcessId()) {
            threads.insert(thread.th32ThreadID);
        }
    }
    return threads;
}

/// Windows has no list of a process's handles to read, and Wine's GetProcessHandleCount says 0. But a handle is a
/// multiple of four that GetHandleInformation knows, and both hand out the free values at the bottom of a table before
/// any above it, so a long run of values that it does not know ends the table. A test has a few dozen open at once, so
/// a run of closed ones below an open one is shorter still. Each value costs a call of Wine's server, which the
/// programs of a test run share.
///
/// Events are left out. A lock of the C++ runtime makes one when it is first contended, and keeps it as long as the
/// lock lives: a library's for as long as the library is loaded. Those that the provider creates itself the steering
/// counts. The standard streams' are left out as well: each redirection of one (standardOutputOf) puts a new handle
/// behind it, whose value depends on what else is open at that moment.
std::set<std::uint64_t> openHandlesOfThisProcess()
{
    constexpr std::uintptr_t step = 4;
    constexpr std::uintptr_t end = 256 * step;
    std::array<HANDLE, standardStreams.size()> streams{};
    std::ranges::transform(standardStreams, streams.begin(), GetStdHandle);
    std::set<std::uint64_t> handles;
    for (std::uintptr_t value = step, last = 0; value - last < end; value += step) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle is a number, never dereferenced
        const auto handle = reinterpret_cast<HANDLE>(value);
        DWORD flags = 0;
        if (GetHandleInformation(handle, &flags)) {
            last = value;
            if (kindOf(handle) != L"Event" && std::ranges::find(streams, handle) == streams.end()) {
                handles.insert(value);
            }
        }
    }
    return handles;
}

namespace {

HANDLE handleOf(std::uint64_t number)
{
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle is a number, never dereferenced
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number));
}

/// Whether the handle is of the kind "File", which takes in pipes, sockets and devices as well.
bool isFile(std::uint64_t handle)
{
    return kindOf(handleOf(handle)) == L"File";
}

/// The kind of object, such as "File" or "Thread", and a file's path where it has one.
std::string whatIsOpen(std::uint64_t handle)
{
    const auto open = handleOf(handle);
    std::wstring what = kindOf(open);
    std::array<wchar_t, MAX_PATH> path{};
    const DWORD length = GetFinalPathNameByHandleW(open, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length > 0 && length < path.size()) {
        what.append(L" ").append(path.data(), length);
    }
    return {what.begin(), what.end()};
}

/// The path of the module that the thread began in, which tells whose thread it is: the provider's, the C++ runtime's
/// for a std::thread, or GoogleTest's. Empty if the thread has ended.
std::string whereStarted(std::uint64_t thread)
{
    const auto open = OpenThread(THREAD_QUERY_INFORMATION, FALSE, static_cast<DWORD>(thread));
    if (open == nullptr) {
        return {};
    }
    void* start = nullptr;
    const NTSTATUS status =
        NtQueryInformationThread(open, ThreadQuerySetWin32StartAddress, &start, sizeof start, nullptr);
    CloseHandle(open);
    constexpr DWORD byAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    HMODULE module = nullptr;
    if (status < 0 || !GetModuleHandleExA(byAddress, static_cast<LPCSTR>(start), &module)) {
        return {};
    }
    std::array<char, MAX_PATH> path{};
    const DWORD length = GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
    return {path.data(), length};
}

} // namespace

/// The heap that malloc takes from, which every module's C library shares. Other threads are at rest while it is read.
std::int64_t liveHeapBytes()
{
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the C library gives its heap's handle as a number
    const auto heap = reinterpret_cast<HANDLE>(_get_heap_handle());
    std::int64_t bytes = 0;
    HeapLock(heap);
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry)) {
        if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) {
            bytes += entry.cbData;
        }
    }
    HeapUnlock(heap);
    return bytes;
}

bool isHeapCountExact()
{
    return false;
}

namespace {

/// The stretches of address space that the heaps of the process take: their regions, and the blocks too large for a
/// region, which have an allocation of their own. By the start of each allocation.
std::set<std::uint64_t> heapAllocations()
{
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr));
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    std::set<std::uint64_t> allocations;
    for (HANDLE heap : heaps) {
        HeapLock(heap);
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry)) {
            MEMORY_BASIC_INFORMATION place{};
            if (VirtualQuery(entry.lpData, &place, sizeof place) != 0) {
                allocations.insert(reinterpret_cast<std::uintptr_t>(place.AllocationBase));
            }
        }
        HeapUnlock(heap);
    }
    return allocations;
}

} // namespace

std::vector<Mapping> mappedMemory()
{
    const std::set<std::uint64_t> heaps = heapAllocations();
    std::vector<Mapping> mappings;
    MEMORY_BASIC_INFORMATION region{};
    for (const auto* address = static_cast<const std::byte*>(nullptr);
         VirtualQuery(address, &region, sizeof region) != 0;
         address = static_cast<const std::byte*>(region.BaseAddress) + region.RegionSize) {
        if (region.State != MEM_COMMIT || heaps.contains(reinterpret_cast<std::uintptr_t>(region.AllocationBase))) {
            continue;
        }
        std::array<wchar_t, MAX_PATH> path{};
        const DWORD length = region.Type == MEM_PRIVATE
                                 ? 0
                                 : GetMappedFileNameW(GetCurrentProcess(), region.BaseAddress, path.data(),
                                                      static_cast<DWORD>(path.size()));
        mappings.push_back({.start = reinterpret_cast<std::uintptr_t>(region.BaseAddress),
                            .size = region.RegionSize,
                            .file = std::filesystem::path(std::wstring(path.data(), length)).string()});
    }
    return mappings;
}

bool isMappedMemoryExact()
{
    return true;
}

#else

namespace {

std::set<std::uint64_t> numbersIn(const char* folder)
{
    std::set<std::uint64_t> numbers;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        numbers.insert(std::stoull(entry.path().filename()));
    }
    return numbers;
}

/// A sanitizer has an allocator of its own. Null without one.
const auto sanitizerHeapBytes =
    reinterpret_cast<std::size_t (*)()>(dlsym(RTLD_DEFAULT, "__sanitizer_get_current_allocated_bytes"));

} // namespace

bool isLoaded(const std::filesystem::path& library)
{
    void* loaded = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (loaded != nullptr) {
        dlclose(loaded);
    }
    return loaded != nullptr;
}

std::set<std::string> loadedLibraries()
{
    std::set<std::string> libraries;
    dl_iterate_phdr(
        [](dl_phdr_info* library, std::size_t, void* found) {
            if (library->dlpi_name[0] != '\0') {
                static_cast<std::set<std::string>*>(found)->insert(library->dlpi_name);
            }
            return 0;
        },
        &libraries);
    return libraries;
}

std::set<std::uint64_t> threadsOfThisProcess()
{
    return numbersIn("/proc/self/task");
}

std::set<std::uint64_t> openHandlesOfThisProcess()
{
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir("/proc/self/fd"), closedir);
    if (!listing) {
        throw std::system_error(errno, std::generic_category(), "no list of the open descriptors");
    }
    std::set<std::uint64_t> handles;
    while (const dirent* entry = readdir(listing.get())) {
        if (entry->d_name[0] != '.') {
            handles.insert(std::stoull(entry->d_name));
        }
    }
    // Less the listing's own, which a leak could move.
    handles.erase(static_cast<std::uint64_t>(dirfd(listing.get())));
    return handles;
}

namespace {

/// Every descriptor is a file's, a pipe's, a socket's or the like.
bool isFile(std::uint64_t)
{
    return true;
}

/// The file's path, or what stands in its place for a socket, a pipe or the like.
std::string whatIsOpen(std::uint64_t handle)
{
    std::error_code unreadable;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(handle), unreadable).string();
}

/// POSIX does not tell where a thread began.
std::string whereStarted(std::uint64_t)
{
    return {};
}

} // namespace

std::int64_t liveHeapBytes()
{
    if (sanitizerHeapBytes != nullptr) {
        return static_cast<std::int64_t>(sanitizerHeapBytes());
    }
    const auto heap = mallinfo2();
    return static_cast<std::int64_t>(heap.uordblks + heap.hblkhd);
}

bool isHeapCountExact()
{
    return sanitizerHeapBytes != nullptr;
}

std::vector<Mapping> mappedMemory()
{
    std::ifstream maps("/proc/self/maps");
    if (!maps) {
        throw std::system_error(errno, std::generic_category(), "no list of the mappings");
    }
    std::vector<Mapping> mappings;
    for (std::string line; std::getline(maps, line);) {
        // start-end permissions offset device inode path
        std::istringstream fields(line);
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        char dash = 0;
        std::string permissions;
        std::string ignored;
        std::string path;
        fields >> std::hex >> start >> dash >> end >> permissions >> ignored >> ignored >> ignored;
        std::getline(fields >> std::ws, path);
        // Addresses that are only reserved, or the guard of a stack; the C library's heap; the main thread's stack,
        // which the system grows as it is used.
        if (permissions.starts_with("---") || path == "[heap]" || path == "[stack]") {
            continue;
        }
        mappings.push_back({.start = start, .size = end - start, .file = path});
    }
    return mappings;
}

bool isMappedMemoryExact()
{
    return sanitizerHeapBytes == nullptr;
}

#endif

namespace {

std::set<std::uint64_t> handlesIn(ProcessState::Scope scope)
{
    std::set<std::uint64_t> handles = openHandlesOfThisProcess();
    if (scope == ProcessState::Scope::leftovers) {
        std::erase_if(handles, [](std::uint64_t handle) { return !isFile(handle); });
    }
    return handles;
}

/// Each of `numbers` that `before` lacks, and what it stands for; past the first few, how many more. A leak on a path
/// that runs often may leave thousands.
std::string namedSince(const std::set<std::uint64_t>& numbers, const std::set<std::uint64_t>& before,
                       std::string (*name)(std::uint64_t))
{
    constexpr std::size_t named = 32;
    std::vector<std::uint64_t> since;
    std::ranges::set_difference(numbers, before, std::back_inserter(since));
    std::string text;
    for (const std::uint64_t number : std::span(since).first(std::min(since.size(), named))) {
        text.append(" ").append(std::to_string(number));
        if (const std::string what = name(number); !what.empty()) {
            text.append(" (").append(what).append(")");
        }
    }
    if (since.size() > named) {
        text.append(" and ").append(std::to_string(since.size() - named)).append(" more");
    }
    return text;
}

std::uint64_t bytesIn(const std::vector<Mapping>& mappings)
{
    std::uint64_t bytes = 0;
    for (const Mapping& mapping : mappings) {
        bytes += mapping.size;
    }
    return bytes;
}

/// Each part of the stretches `now` that none of `before` covers, with the parts that touch joined, as one mapping of
/// the system's may hold many of the program's. Both are in the order of their addresses.
std::vector<Mapping> mappedSince(const std::vector<Mapping>& before, const std::vector<Mapping>& now)
{
    std::vector<Mapping> since;
    const auto add = [&](std::uint64_t start, std::uint64_t end, const std::string& file) {
        if (!since.empty() && since.back().start + since.back().size == start && since.back().file == file) {
            since.back().size += end - start;
        } else {
            since.push_back({.start = start, .size = end - start, .file = file});
        }
    };
    for (const Mapping& mapping : now) {
        std::uint64_t from = mapping.start;
        const std::uint64_t end = mapping.start + mapping.size;
        for (const Mapping& old : before) {
            if (old.start >= end) {
                break;
            }
            if (old.start > from) {
                add(from, old.start, mapping.file);
            }
            from = std::max(from, old.start + old.size);
        }
        if (from < end) {
            add(from, end, mapping.file);
        }
    }
    return since;
}

} // namespace

void expectNoMoreMappedThan(const std::vector<Mapping>& before)
{
    const std::vector<Mapping> now = mappedMemory();
    std::ostringstream named;
    for (const Mapping& mapping : mappedSince(before, now)) {
        named << " " << mapping.size << " bytes at 0x" << std::hex << mapping.start << std::dec << " ("
              << (mapping.file.empty() ? "memory of its own" : mapping.file) << ")";
    }
    EXPECT_LE(bytesIn(now), bytesIn(before)) << "mapped since:" << named.str();
}

ProcessState ProcessState::now(Scope scope)
{
    if (scope == Scope::leftovers) {
        // On Windows GoogleTest starts a thread to watch a thread that first traces or fails, and keeps it for as long
        // as that thread runs: for this one, to the end of the program.
        const testing::ScopedTrace watched(__FILE__, __LINE__, "");
#ifndef _WIN32
        // The first reading of the HBA API wrapper's configuration, in a program that hands it the stand-in's, loads
        // the vendor library for the rest of the program (hba_conf_redirect.cpp), whatever the provider does.
        if (std::FILE* configuration = std::fopen("/etc/hba.conf", "r")) {
            std::fclose(configuration);
        }
#endif
    }
    return {.scope = scope,
            .threads = threadsOfThisProcess(),
            .handles = handlesIn(scope),
            .libraries = loadedLibraries(),
            .windowsObjects = scope == Scope::everything ? win32::openHandles() : 0};
}

namespace {

/// A thread that has been joined leaves the system's list within moments: milliseconds on Linux, up to 0.2 s under Wine
/// while the other tests run. One that stays for this long has leaked.
/// Once a check has found one in a test, the test's later checks look once, so that a test that leaks a thread at each
/// of its steps fails in seconds, not at this patience times its steps.
constexpr std::chrono::seconds threadEndPatience{5};
std::atomic<const testing::TestInfo*> testThatLeakedAThread{nullptr};

} // namespace

void expectSameAs(const ProcessState& before)
{
    if (before.scope == ProcessState::Scope::everything) {
        EXPECT_EQ(win32::openHandles(), before.windowsObjects) << "mutexes, semaphores, events and threads";
    }
    const std::set<std::uint64_t> handles = handlesIn(before.scope);
    EXPECT_EQ(handles, before.handles) << "opened since:" << namedSince(handles, before.handles, whatIsOpen);
    std::vector<std::string> loadedSince;
    std::ranges::set_difference(loadedLibraries(), before.libraries, std::back_inserter(loadedSince));
    EXPECT_THAT(loadedSince, testing::IsEmpty()) << "shared libraries loaded since and still loaded";
    const testing::TestInfo* const test = testing::UnitTest::GetInstance()->current_test_info();
    const bool leakedBefore = test != nullptr && test == testThatLeakedAThread;
    std::set<std::uint64_t> threads;
    const bool threadsEnded = eventually(
        [&] {
            threads = threadsOfThisProcess();
            return std::ranges::includes(before.threads, threads);
        },
        leakedBefore ? std::chrono::seconds(0) : threadEndPatience);
    if (!threadsEnded) {
        testThatLeakedAThread = test;
    }
    EXPECT_TRUE(threadsEnded) << "threads: " << testing::PrintToString(threads) << " of "
                              << testing::PrintToString(before.threads) << "; started since and still running:"
                              << namedSince(threads, before.threads, whereStarted)
                              << (leakedBefore ? " (looked at once, as the test has leaked a thread before)" : "");
}

LeftoversCheck::LeftoversCheck()
{
#ifndef _WIN32
    m_spare = open(nullDevice, O_RDONLY | O_CLOEXEC);
#endif
    m_atStart = ProcessState::now(ProcessState::Scope::leftovers);
    if (m_spare >= 0) {
        m_atStart.handles.erase(static_cast<std::uint64_t>(m_spare));
    }
}

LeftoversCheck::~LeftoversCheck()
{
#ifndef _WIN32
    if (m_spare >= 0) {
        close(m_spare);
    }
#endif
    // What the system would not tell fails the test as well, and must not end the program.
    try {
        expectSameAs(m_atStart);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "cannot compare what the process holds: " << error.what();
    }
}

} // namespace support
