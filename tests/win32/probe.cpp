// A module that a test loads after it started, and that makes the calls that the steering replaces.
#include <windows.h>

extern "C" {

__declspec(dllexport) DWORD probeTickCount()
{
    return GetTickCount();
}

__declspec(dllexport) HANDLE probeCreateEvent()
{
    return CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

__declspec(dllexport) FARPROC probeLookUp(const char* name)
{
    return GetProcAddress(GetModuleHandleA("kernel32"), name);
}

} // extern "C"
