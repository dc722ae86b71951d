#include <Pegasus/Common/Config.h>
#include <Pegasus/Common/System.h>

#include <array>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace Pegasus {

// The name as configured. No resolver is asked, since one that cannot be reached would stall every alert.
String System::getFullyQualifiedHostName()
{
    std::array<char, 256> name{};
#ifdef _WIN32
    DWORD size = name.size();
    const bool isKnown = GetComputerNameExA(ComputerNameDnsFullyQualified, name.data(), &size) != 0;
#else
    const bool isKnown = gethostname(name.data(), name.size() - 1) == 0;
#endif
    return isKnown ? name.data() : "localhost";
}

String System::getSystemCreationClassName()
{
    return "CIM_ComputerSystem";
}

} // namespace Pegasus
