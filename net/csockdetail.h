// Inner rules of the socket toolkit that its tests check directly.
#pragma once

// The time-out SockRecvAll works with for the one it is given: above one hour or negative,
// one hour; otherwise unchanged.
int SockRecvAllTimeoutMs(int timeoutMs);
