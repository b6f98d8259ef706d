// A loopback TCP server that runs one fixed script on each connection it accepts.
#pragma once

#include "loopbackserver.h"
#include "serverscript.h"

#include <string>
#include <vector>

// Listens on 127.0.0.1, port 0, from the constructor on, so a client may connect as soon as
// Port() is known. The script is built first, then Start() serves the given number of
// connections one after the other on a background thread. Every wait is bounded, so a test
// that goes wrong fails instead of hanging. Build the script before Start(), from one thread.
class ScriptedServer : public ServerScript<ScriptedServer> {
public:
    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // False when the listener could not be set up; Why() says what failed.
    bool Ok() const { return loop_.Ok(); }
    const std::string& Why() const { return loop_.Why(); }
    unsigned short Port() const { return loop_.Port(); }

    // Never reads again on this connection, so the client's send buffer fills; the final
    // close then skips the draining read. Combine with HoldOpen().
    ScriptedServer& StopReading();
    // Half-closes with shutdown(2), SHUT_RD or SHUT_WR, and goes on with the script.
    ScriptedServer& Shutdown(int how);
    // Sets SO_RCVBUF on the listener now, so accepted connections inherit a small window.
    ScriptedServer& SetReceiveBuffer(int bytes);

    // Serves that many connections; each accept waits at most kAcceptMs.
    void Start(int connections = 1);
    // Waits (at most kRequestWaitMs) for that connection's script to end and returns every
    // byte its steps read; empty if the connection never came.
    std::string Request(int index = 0);
    // Waits (at most kRequestWaitMs) until every connection of Start() has been served and
    // its descriptor closed, as a check for descriptors left open needs; false on time-out.
    bool WaitFinished();
    int Accepted() const { return loop_.Accepted(); }
    // Waits as Request() does; true when a step of the script met the client's end of the
    // connection (end of stream, reset or broken pipe) before the server closed its own side.
    bool ClientClosedFirst(int index = 0);

    static constexpr int kReadRequestMs = 10000;
    static constexpr int kAcceptMs = 20000;
    static constexpr int kRequestWaitMs = 30000;
    static constexpr int kCloseDrainMs = 3000;

private:
    // The steps only this server has.
    enum Own { kStopReading, kShutdown };
    class Connection;

    void Serve(int index, int fd);
    int Wait(int fd, short events, int ms) const { return loop_.Wait(fd, events, ms); }

    LoopbackServer loop_;
    // Written and read under loop_'s lock (Finish, WaitServed).
    std::vector<std::string> requests_;
    std::vector<bool> clientClosed_;
};
