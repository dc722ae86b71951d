#include "simulator/fabric_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fabric {
namespace {

constexpr const char* fileName = "fabric.json";

std::string readFile()
{
    const std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        throw std::invalid_argument("can't be read");
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

/// Events that nobody has fetched yet stay ahead of the file's.
void keepQueuedEvents(const Fabric& old, Fabric& fresh)
{
    for (Port& port : fresh.ports) {
        const auto before = std::ranges::find(old.ports, port.portWWN, &Port::portWWN);
        if (before != old.ports.end()) {
            port.events.insert(port.events.begin(), before->events.begin(), before->events.end());
        }
    }
}

} // namespace

/// Which file it is and when it was last written: a file replaced by another has another stamp, even within a second.
#ifdef _WIN32
std::optional<FabricFile::Stamp> FabricFile::stampNow()
{
    const HANDLE file = CreateFileA(fileName, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool isKnown = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!isKnown) {
        return std::nullopt;
    }
    const auto join = [](DWORD high, DWORD low) { return static_cast<std::int64_t>(std::uint64_t{high} << 32 | low); };
    return Stamp{information.dwVolumeSerialNumber, join(information.nFileIndexHigh, information.nFileIndexLow),
                 join(information.nFileSizeHigh, information.nFileSizeLow),
                 join(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime), 0};
}
#else
std::optional<FabricFile::Stamp> FabricFile::stampNow()
{
    struct stat file {};
    if (stat(fileName, &file) != 0) {
        return std::nullopt;
    }
    return Stamp{static_cast<std::int64_t>(file.st_dev), static_cast<std::int64_t>(file.st_ino), file.st_size,
                 file.st_mtim.tv_sec, file.st_mtim.tv_nsec};
}
#endif

void FabricFile::refresh(Fabric& fabric)
{
    const auto stamp = stampNow();
    if (stamp == m_seen) {
        return;
    }
    m_seen = stamp;
    try {
        Fabric fresh = stamp ? parse(readFile()) : Fabric{};
        // A file that changed under the reader is left to the next call, or its events would be queued twice.
        if (stampNow() == stamp) {
            keepQueuedEvents(fabric, fresh);
            fabric = std::move(fresh);
        }
    } catch (const std::invalid_argument& mistake) {
        std::fprintf(stderr, "%s: %s\n", fileName, mistake.what());
    }
}

} // namespace fabric
