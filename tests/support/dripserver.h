// A loopback server that drips an answer: it reads the request, then sends the pieces one by
// one, each after a pause of its own and, when the test gives one, only once the client says
// it has read everything before it. One connection; every wait is bounded.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

struct DripPiece {
    int pauseMs = 0; // before the piece goes out
    std::string bytes;
};

class DripServer {
public:
    // readUpTo(count): true once the client has read the first count pieces.
    explicit DripServer(std::vector<DripPiece> pieces,
                        std::function<bool(int count)> readUpTo = nullptr);
    ~DripServer();
    DripServer(const DripServer&) = delete;
    DripServer& operator=(const DripServer&) = delete;

    bool Ok() const { return m_listener >= 0; }
    unsigned short Port() const { return m_port; }
    // False when a wait for the client ran out: the pieces after it were not sent.
    bool Join();

    static constexpr int kWaitMs = 20000;

private:
    void Serve();

    std::vector<DripPiece> m_pieces;
    std::function<bool(int)> m_readUpTo;
    int m_listener = -1;
    unsigned short m_port = 0;
    bool m_served = false;
    std::thread m_thread;
};
