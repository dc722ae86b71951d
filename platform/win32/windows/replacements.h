// The calls of Windows that a test steers, each with what takes its place.
#pragma once

#include <span>

namespace win32 {

struct Replacement {
    const void* real;
    const void* replacement;
};

std::span<const Replacement> replacements();

/// What takes the place of the function at that address; null if nothing does.
const void* replacementOf(const void* real);

} // namespace win32
