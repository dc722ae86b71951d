/*
 * Runs one program at a time with its standard streams tied to files in the current directory. The
 * constructor empties the files and spawns the child, `awaitError` polls the error file while it
 * runs, and `wait` collects the exit status and reads both outputs back. The process ID is the
 * state they share: it is zero once the child has been reaped, and the destructor kills and reaps
 * a child that is still there.
 */
#include "process.h"

#include "support/bounded_wait.h"
#include "support/eventually.h"
#include "support/sandbox.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <system_error>

namespace {

constexpr const char* inputFile = "standard-input.txt";
constexpr const char* outputFile = "standard-output.txt";
constexpr const char* errorFile = "standard-error.txt";

} // namespace

Process::Process(std::vector<std::string> command, const std::string& input, const char* terminal)
    : m_program(command.at(0))
{
    // The files must exist before the spawn, since the open actions below do not create them.
    support::writeFile(inputFile, input);
    support::writeFile(outputFile, "");
    support::writeFile(errorFile, "");

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (terminal != nullptr) {
        // The first terminal that a session's leader opens becomes the session's.
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, terminal, O_RDWR, 0);
    } else {
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, inputFile, O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outputFile, O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errorFile, O_WRONLY, 0);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    std::vector<char*> arguments;
    arguments.reserve(command.size() + 1);
    for (std::string& word : command) {
        // These pointers lead into `command`, which must stay unchanged until the spawn.
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    // The first word is used as a path, with no search in PATH. The error is the return value, not
    // errno.
    const int error = posix_spawn(&m_id, arguments[0], &files, &attributes, arguments.data(), environ);

    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), "cannot run " + command[0]);
    }
}

Process::~Process()
{
    // With an ID of 0, `kill` would signal the test's own process group.
    if (m_id != 0) {
        send(SIGKILL);
        waitpid(m_id, nullptr, 0);
    }
}

bool Process::awaitError(const std::string& text)
{
    return support::eventually([&text] { return support::readFile(errorFile).find(text) != std::string::npos; });
}

void Process::send(int signal) const
{
    // Valid only until `wait` has returned, which resets the ID.
    kill(m_id, signal);
}

Outcome Process::wait()
{
    int status = 0;
    // The destructor kills a process that hangs, so the test can go on.
    if (!support::eventually([&] { return waitpid(m_id, &status, WNOHANG) == m_id; }, support::waitLimit)) {
        throw std::runtime_error(m_program + " did not end within " + std::to_string(support::waitLimit.count()) +
                                 " s");
    }
    m_id = 0;
    // An exit with 1 gives 1, and a death by SIGKILL gives -9.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), support::readFile(outputFile),
            support::readFile(errorFile)};
}
