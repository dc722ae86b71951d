// The server's own handling of CTRL-C, which a provider's handler must pass on and leave in place when it stops. What
// differs between the platforms is here and in server_console.cpp alone.
#pragma once

namespace support {

/// The server's own CTRL-C handling, which stands for the time that the object lives, as in a server that runs on a
/// console. A provider's handler, added later, comes before it and passes the event on. One at a time.
///
/// On POSIX, CTRL-C is SIGINT, and the server's handler is its disposition. On Windows the handler is a console's, and
/// the process has a console of its own meanwhile: a CTRL-C reaches every process that shares a console.
class ServerConsole {
public:
    ServerConsole();
    ServerConsole(const ServerConsole&) = delete;
    ServerConsole& operator=(const ServerConsole&) = delete;
    ~ServerConsole();

    /// A CTRL-C, as typed at the console. On Windows the handlers get it later, on a thread of their own.
    void pressCtrlC();

    /// How many CTRL-Cs have reached the server's handler.
    int interruptsReached() const;
};

} // namespace support
