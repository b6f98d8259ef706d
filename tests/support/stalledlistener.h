// A loopback listener whose accept queue is full, so new connection attempts never complete.
#pragma once

#include <string>
#include <vector>

// Listens on 127.0.0.1, port 0, with a backlog of 0 and never accepts; the constructor
// connects filler clients until one attempt stays unanswered. The kernel then drops every
// further SYN, which a client sees as a connection that runs into its time-out.
class StalledListener {
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener&) = delete;
    StalledListener& operator=(const StalledListener&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Why() const { return why_; }
    unsigned short Port() const { return port_; }

private:
    int listener_ = -1;
    unsigned short port_ = 0;
    bool ok_ = false;
    std::string why_;
    std::vector<int> fillers_;
};
