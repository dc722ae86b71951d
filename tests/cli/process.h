#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct Outcome {
    int status; ///< the exit status, or minus the signal that ended the process
    std::string output;
    std::string errors;
};

/// A child in a session of its own, so that no CTRL-C passes between it and the test. Its standard streams are files in
/// the current directory, so there is one at a time.
class Process {
public:
    /// `terminal`, unless it is null, is the path of its controlling terminal.
    explicit Process(std::vector<std::string> command, const std::string& input = "", const char* terminal = nullptr);
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    /// Whether it comes to write that on standard error.
    [[nodiscard]] static bool awaitError(const std::string& text);
    void send(int signal) const;

    /// Throws if it does not end.
    Outcome wait();

private:
    std::string m_program;
    pid_t m_id = 0;
};
