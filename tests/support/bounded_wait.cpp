#include "support/bounded_wait.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <cstdlib>

namespace support {

void endHungTest(const std::string& test, const std::string& what)
{
    // Not on standard output, which may be a file meanwhile and whose lock a hung thread may hold.
    std::fprintf(stderr,
                 "\n%s gave up after %lld s of waiting for %s. A thread that hangs can't be abandoned, so the "
                 "test program ends here.\n",
                 test.c_str(), static_cast<long long>(waitLimit.count()), what.c_str());
    std::fflush(stderr);
#ifdef _WIN32
    // ExitProcess would run the DLLs' ends, which may need a lock that the hung thread holds.
    TerminateProcess(GetCurrentProcess(), EXIT_FAILURE);
#endif
    std::_Exit(EXIT_FAILURE);
}

} // namespace support
