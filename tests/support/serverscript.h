// The script both loopback test servers (ScriptedServer, TlsServer) run on each connection they
// accept: steps built by chained calls, server.ReadRequest().Send(answer).Close(), and run in
// order on the server's own kind of connection. Build it before the server starts, from one
// thread.
#pragma once

#include "loopbackserver.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

template <typename Server> class ServerScript {
public:
    // Reads one HTTP request: through the empty line, then Content-Length body bytes if that
    // header is present. Gives up after the server's kReadRequestMs or when the client closes.
    Server& ReadRequest() { return Add(Kind::ReadRequest); }
    // ReadRequest as a slow reader does it: at most pieceBytes a read, a pause of pauseMs
    // after each. The whole request must still arrive within kReadRequestMs.
    Server& ReadRequestSlowly(int pieceBytes, int pauseMs) {
        return Add(Kind::ReadRequest, pauseMs, {}, pieceBytes);
    }
    // Reads whatever arrives for ms milliseconds (less if the client closes).
    Server& ReadFor(int ms) { return Add(Kind::ReadFor, ms); }
    Server& Send(std::string bytes) { return Add(Kind::Send, 0, std::move(bytes)); }
    Server& Pause(int ms) { return Add(Kind::Pause, ms); }
    // Orderly close, also the implicit end: the FIN goes out and the script ends; then
    // whatever the client still sends is read and dropped until it closes, at most the
    // server's kCloseDrainMs, so unread bytes never turn the close into a reset.
    Server& Close() { return Add(Kind::Close); }
    // Close with a reset (SO_LINGER 0). Read something first: a reset straight after the
    // accept can reach the client before its connect has finished checking the socket.
    Server& Reset() { return Add(Kind::Reset); }
    // Stays silent with the connection open for ms milliseconds, then closes as Close() does.
    Server& HoldOpen(int ms) { return Add(Kind::HoldOpen, ms); }

protected:
    // Own: a step only this server knows, told apart by Step::own.
    enum class Kind { ReadRequest, ReadFor, Send, Pause, Close, Reset, HoldOpen, Own };
    struct Step {
        Kind kind;
        int ms = 0;
        std::string bytes;
        int size = 0; // a slow read's piece size, or an own step's argument
        int own = 0;
    };

    Server& Add(Kind kind, int ms = 0, std::string bytes = {}, int size = 0, int own = 0) {
        script_.push_back(Step{kind, ms, std::move(bytes), size, own});
        return static_cast<Server&>(*this);
    }
    Server& AddOwn(int own, int size = 0) { return Add(Kind::Own, 0, {}, size, own); }

    // Runs the script on the connection while it is open; ownStep(step) runs the steps only
    // this server knows. The connection reads with ReadOnce(deadline, piece), which appends
    // what comes to Received() and is false once nothing more will come before the deadline.
    template <typename Connection, typename OwnStep>
    void Run(Connection& connection, OwnStep ownStep) const {
        // Where the next request starts in what the connection has received.
        size_t consumed = 0;
        for (const Step& step : script_) {
            if (!connection.Open()) {
                return;
            }
            switch (step.kind) {
            case Kind::ReadRequest:
                if (step.size > 0) {
                    ReadOneRequest(connection, static_cast<size_t>(step.size), step.ms, &consumed);
                } else {
                    ReadOneRequest(connection, LoopbackServer::kReadBytes, 0, &consumed);
                }
                break;
            case Kind::ReadFor:
                ReadAllFor(connection, step.ms, &consumed);
                break;
            case Kind::Send:
                connection.Send(step.bytes);
                break;
            case Kind::Pause:
                connection.Pause(step.ms);
                break;
            case Kind::Close:
                connection.Close();
                break;
            case Kind::Reset:
                connection.Reset();
                break;
            case Kind::HoldOpen:
                connection.Pause(step.ms);
                connection.Close();
                break;
            case Kind::Own:
                ownStep(step);
                break;
            }
        }
    }

private:
    // Reads until the request that starts at *consumed has come whole, at most piece bytes a
    // read and a pause of pauseMs after each, within the server's kReadRequestMs; *consumed then
    // moves past it. On a time-out or the client's close *consumed stays.
    template <typename Connection>
    static void ReadOneRequest(Connection& connection, size_t piece, int pauseMs,
                               size_t* consumed) {
        const auto deadline = After(Server::kReadRequestMs);
        size_t total;
        while ((total = RequestEnd(connection.Received(), *consumed)) == std::string::npos ||
               connection.Received().size() < total) {
            if (!connection.ReadOnce(deadline, piece)) {
                return;
            }
            if (pauseMs > 0) {
                connection.Pause(pauseMs);
            }
        }
        *consumed = total;
    }

    // Reads whatever comes for ms milliseconds, up to the end of the stream or an error; the
    // next request starts after it.
    template <typename Connection>
    static void ReadAllFor(Connection& connection, int ms, size_t* consumed) {
        const auto deadline = After(ms);
        while (connection.ReadOnce(deadline, LoopbackServer::kReadBytes)) {
        }
        *consumed = connection.Received().size();
    }

    std::vector<Step> script_;
};
