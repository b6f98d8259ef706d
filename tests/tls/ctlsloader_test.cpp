// The program's form of the TLS toolkit: nothing of OpenSSL is mapped until the first TlsNew,
// and calls without a session answer without loading it.
#include "ctls.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Looks for the name anywhere in the process's list of mapped files, so "libssl.so" also matches a
// name with a version after it.
bool Mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(TlsLoader, OpenSslIsLoadedOnTheFirstSessionOnly) {
    // Has to hold first: with the library already mapped, the later checks would show nothing
    // about when it loads.
    ASSERT_FALSE(Mapped("libssl.so")) << "the test itself must not link OpenSSL";
    // Starts non-empty so that the empty string expected below shows the call cleared it.
    std::string detail = "x";
    EXPECT_EQ(TlsHandshake(nullptr, 1000), -1);
    EXPECT_EQ(TlsFailure(nullptr, &detail), kTlsFailOther);
    EXPECT_EQ(detail, "");
    EXPECT_EQ(TlsSendAll(nullptr, "x", 1, 0), -1);
    EXPECT_EQ(TlsRecv(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(TlsStreamEnd(nullptr), kTlsStreamOpen);
    TlsFree(nullptr);
    EXPECT_FALSE(Mapped("libssl.so")) << "calls without a session load nothing";
    EXPECT_FALSE(Mapped("libquorvin-tls.so"));

    int pair[2];
    // A connected pair whose other end never writes, so the handshake can't get a reply.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    TlsSession* session = TlsNew(pair[0], "quorvin.test", 0);
    ASSERT_NE(session, nullptr) << "the module was not found (QUORVIN_TLS_MODULE?)";
    EXPECT_TRUE(Mapped("libquorvin-tls.so"));
    EXPECT_TRUE(Mapped("libssl.so"));
    // With a limit of 0 the handshake gives up and the failure reads as a timeout.
    EXPECT_EQ(TlsHandshake(session, 0), -1) << "nothing answers on the other end";
    EXPECT_EQ(TlsFailure(session), kTlsFailTimeout);
    TlsFree(session);
    ::close(pair[0]);
    ::close(pair[1]);
}

} // namespace
