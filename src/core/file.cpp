#include "core/file.h"

#include <vector>

std::optional<std::string> ReadLine(const File& file, std::size_t limit)
{
    std::vector<char> line(limit + 1);
    if (std::fgets(line.data(), static_cast<int>(line.size()), file.get()) == nullptr) {
        return std::nullopt;
    }
    return line.data();
}
