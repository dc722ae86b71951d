#include "simulator/fabric_file.h"

#include <sys/stat.h>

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

std::optional<FabricFile::Stamp> FabricFile::stampNow()
{
    struct stat file {};
    if (stat(fileName, &file) != 0) {
        return std::nullopt;
    }
    return Stamp{static_cast<std::int64_t>(file.st_dev), static_cast<std::int64_t>(file.st_ino), file.st_size,
                 file.st_mtim.tv_sec, file.st_mtim.tv_nsec};
}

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
