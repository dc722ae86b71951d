// The fixture of every test of the Windows calls.
#pragma once

#include "support/process_state.h"

#include <gtest/gtest.h>

/// On POSIX the calls are part of the provider, and a file, a thread or a library that one of them leaves on an error
/// path stays in the server: so each test must end with the files open, the threads running and the libraries loaded
/// that the process had at its start. On Windows the same holds of the system's calls as the steering leaves them.
class Win32Test : public testing::Test {
private:
    support::LeftoversCheck m_leftovers;
};
