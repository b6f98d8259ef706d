// Loopback peers at which an exchange fails at a known step: a refused connection, a connect
// that is never answered, and a server that reads nothing and then resets, so a large request
// fails in the send.
#pragma once

#include "loopbacklistener.h"
#include "scriptedserver.h"
#include "stalledlistener.h"

#include <string>

struct FailingPeers {
    FailingPeers() {
        deaf.SetReceiveBuffer(4096).StopReading().Pause(300).Reset();
        deaf.Start();
    }
    bool Ok() const { return refusedPort != 0 && stalled.Ok() && deaf.Ok(); }
    std::string Why() const {
        return refusedPort == 0 ? "no free port" : stalled.Why() + deaf.Why();
    }

    RefusingPort refusing;
    const unsigned short refusedPort = refusing.Port();
    StalledListener stalled;
    ScriptedServer deaf;
};
