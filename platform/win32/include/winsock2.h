// Name resolution as Windows Sockets does it, for POSIX hosts.
#pragma once

#include <netdb.h>

// The C library's function of this name answers in one buffer for the whole process, which the server shares. Windows
// keeps one for each thread, and so does this replacement.
extern "C" hostent* win32_gethostbyname(const char* name);
#define gethostbyname win32_gethostbyname
