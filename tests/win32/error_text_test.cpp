// The system's texts of errors, which the provider's log quotes.
#include "win32_test.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using ErrorText = Win32Test;

constexpr DWORD fromSystem =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

/// Their words are the system's own, in its language; what both platforms share is that each is one line, ended with
/// CR LF.
TEST_F(ErrorText, OfEachErrorThatTheCallsGiveIsOneLineEndedByCrLf)
{
    for (const DWORD error : {ERROR_INVALID_HANDLE, ERROR_NOT_ENOUGH_MEMORY, ERROR_GEN_FAILURE, ERROR_NOT_SUPPORTED,
                              ERROR_INVALID_PARAMETER, ERROR_BUFFER_OVERFLOW, ERROR_INSUFFICIENT_BUFFER,
                              ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND, ERROR_NOT_OWNER, ERROR_TOO_MANY_POSTS}) {
        SCOPED_TRACE(error);
        char* text = nullptr;
        const DWORD length = FormatMessageA(fromSystem, nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
        ASSERT_NE(text, nullptr);
        const std::string line = text;
        LocalFree(text);
        EXPECT_EQ(length, line.size());
        EXPECT_GT(line.size(), 2U);
        EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 2);
        EXPECT_TRUE(line.ends_with("\r\n"));
    }
}

TEST_F(ErrorText, OfAnErrorThatTheSystemDoesNotKnowIsNone)
{
    constexpr DWORD customersOwn = 0x2000FFFF;
    char* text = nullptr;
    EXPECT_EQ(FormatMessageA(fromSystem, nullptr, customersOwn, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr), 0U);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    LocalFree(text);
}

} // namespace
