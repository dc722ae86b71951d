// A stand-in for OpenPegasus: the part of its 2.5 provider interface that the provider uses, and no more, so that
// code which compiles here also compiles against the real library. Names in Pegasus::Internal are not part of it.
#pragma once

#ifdef _WIN32
#define PEGASUS_EXPORT __declspec(dllexport)
// MinGW exports everything from a DLL that marks nothing.
#define STANDIN_API
#else
#define PEGASUS_EXPORT __attribute__((visibility("default")))
#define STANDIN_API PEGASUS_EXPORT
#endif

namespace Pegasus {

using Boolean = bool;
using Uint8 = unsigned char;
using Uint16 = unsigned short;
using Uint32 = unsigned int;
using Uint64 = unsigned long long;

inline constexpr Uint32 PEG_NOT_FOUND = 0xFFFFFFFF;

} // namespace Pegasus
