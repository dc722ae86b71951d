// The settings files and the logs. All of them lie in the process's current directory, and are opened for each use.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

/// Null when the file could not be opened.
using File = std::unique_ptr<std::FILE, FileCloser>;

inline File OpenFile(const char* path, const char* mode)
{
    return File(std::fopen(path, mode));
}

/// The next line with its line feed, or its next `limit` characters. Nothing at the end of the file or on an error.
std::optional<std::string> ReadLine(const File& file, std::size_t limit);
