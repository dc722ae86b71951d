// What of its process a provider takes while it runs and must give back when it stops, as each platform shows it. What
// differs between the platforms is here and in process_state.cpp alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace support {

/// Whether that shared library is loaded in this process.
bool isLoaded(const std::filesystem::path& library);

/// The shared libraries loaded in this process, by their paths.
std::set<std::string> loadedLibraries();

/// The threads of this process, by their IDs.
std::set<std::uint64_t> threadsOfThisProcess();

/// What this process has open, by number: on POSIX its file descriptors; on Windows its handles, which stand for files
/// and sockets as well as threads, events and every other kind of object.
std::set<std::uint64_t> openHandlesOfThisProcess();

/// What of its process a provider holds at one moment, to compare a later moment with.
struct ProcessState {
    /// What the runtimes, the test framework and the stand-ins make when first used, they keep, such as the semaphores
    /// of a condition variable on Windows. A life of the provider is measured against the process after a first life,
    /// which has made all that. A test as a whole has no such life before it, and is measured in what nothing keeps
    /// from its first use: the files, which stand for pipes and sockets as well, the threads and the shared libraries.
    /// The other objects that the provider makes, the steering of the Windows calls counts.
    enum class Scope { everything, leftovers };

    Scope scope = Scope::everything;
    std::set<std::uint64_t> threads;
    std::set<std::uint64_t> handles;
    std::set<std::string> libraries;
    /// What the steered Windows calls made and did not close (win32::openHandles). On Windows the handles leave events
    /// out, and this counts those that the provider made. Not in the scope of leftovers.
    int windowsObjects = 0;

    /// For leftovers, it first has the test's own machinery make what it keeps from its first use: GoogleTest the
    /// thread that it keeps for this one on Windows, the stand-in of the HBA API's configuration the vendor library on
    /// POSIX.
    static ProcessState now(Scope scope = Scope::everything);
};

/// Fails the test unless the process holds what it held in `before`, in its scope: the same handles and Windows
/// objects, and none of the shared libraries that it has loaded since, nor of the threads that it has started since.
/// It names each handle opened since, by its file's path where it has one, each library, and each thread, on Windows by
/// the module that it started in. The system lists a thread for a moment after it has been joined, so that one is
/// waited for.
void expectSameAs(const ProcessState& before);

/// For as long as it lives, what runs must close every file that it opens, end every thread that it starts and unload
/// every shared library that it loads, on whatever path it takes. Its end fails the test otherwise, and names what was
/// left.
class LeftoversCheck {
public:
    LeftoversCheck();
    LeftoversCheck(const LeftoversCheck&) = delete;
    LeftoversCheck& operator=(const LeftoversCheck&) = delete;
    ~LeftoversCheck();

private:
    /// On POSIX, a descriptor set aside for the listing at the end, which a leak on a path that runs often may have
    /// left none for. Windows' handles run out far later.
    int m_spare = -1;
    ProcessState m_atStart;
};

/// A stretch of this process's address space that holds memory.
struct Mapping {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    /// The file that it maps, which on Windows may be a module's image; empty for memory of the process's own.
    std::string file;
};

/// The memory that this process has mapped, in the order of its addresses: all but the heaps, whose blocks come and go
/// (liveHeapBytes counts the C library's), and addresses that are only reserved.
std::vector<Mapping> mappedMemory();

/// Whether mappedMemory changes only with what the program maps: so without a sanitizer, which maps more for its own
/// bookkeeping as threads come and go.
bool isMappedMemoryExact();

/// Fails the test if more memory is mapped than in `before`, and names each stretch mapped since.
void expectNoMoreMappedThan(const std::vector<Mapping>& before);

/// Bytes of the C library's heap in use.
std::int64_t liveHeapBytes();

/// Whether liveHeapBytes counts only what was allocated and not freed: so under a sanitizer, whose allocator keeps the
/// count. Otherwise it includes what the heap keeps at hand for each thread.
bool isHeapCountExact();

} // namespace support
