// Where the build puts things, seen from the running executable, so that a build folder can be moved.
#pragma once

#include <filesystem>

namespace standin {

std::filesystem::path providerLibraryPath();
std::filesystem::path mofFolder();

} // namespace standin
