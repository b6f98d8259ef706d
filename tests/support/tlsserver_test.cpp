// The TLS test server and test CA against a blocking OpenSSL client of the test's own, so
// that the TLS toolkit's tests stand on a fixture checked apart from the toolkit.
#include "testca.h"
#include "tlsserver.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kClientWaitS = 5;
// ALPN wire format, in order of preference: length 2 and "h2", then length 8 and "http/1.1".
constexpr unsigned char kOffered[] = {2, 'h', '2', 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};

struct ClientResult {
    bool handshaken = false;
    // -1 means that no handshake completed. X509_V_OK is 0, so a zero start would read as a
    // verified certificate.
    long verify = -1;
    std::string version;
    std::string answer;
};

// A blocking client that trusts caFile, allows every version from TLS 1.0 on, sends request
// and reads until the end of the stream.
ClientResult Fetch(unsigned short port, const std::string& caFile, const char* sni,
                   const std::string& request) {
    ClientResult result;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    // Level 0, here and in the cipher list, lets the client accept TLS 1.0, which OpenSSL's usual
    // level rules out.
    SSL_CTX_set_security_level(context, 0);
    SSL_CTX_set_cipher_list(context, "DEFAULT:@SECLEVEL=0");
    SSL_CTX_set_min_proto_version(context, TLS1_VERSION);
    SSL_CTX_load_verify_file(context, caFile.c_str());
    SSL_CTX_set_alpn_protos(context, kOffered, sizeof kOffered);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Bounds each blocking receive, so a server that falls silent makes Fetch return with what it
    // has instead of hanging the test.
    timeval limit{kClientWaitS, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    // A null sni leaves the extension out of the ClientHello altogether.
    if (sni != nullptr) {
        SSL_set_tlsext_host_name(ssl, sni);
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        SSL_connect(ssl) == 1) {
        result.handshaken = true;
        // A client context doesn't enforce verification by default, so the handshake succeeds even
        // with a bad certificate and the verdict is read here.
        result.verify = SSL_get_verify_result(ssl);
        result.version = SSL_get_version(ssl);
        size_t written = 0;
        SSL_write_ex(ssl, request.data(), request.size(), &written);
        char buffer[4096];
        size_t got = 0;
        // Ends on close_notify, and equally on an error or the receive time-out.
        while (SSL_read_ex(ssl, buffer, sizeof buffer, &got) == 1) {
            result.answer.append(buffer, got);
        }
    }
    // Leaves the descriptor open, since SSL_set_fd doesn't hand it over, hence the close that
    // follows.
    SSL_free(ssl);
    ::close(fd);
    SSL_CTX_free(context);
    // Failed reads leave errors in the queue of this thread, which the next Fetch would otherwise
    // start with.
    ERR_clear_error();
    return result;
}

class TlsServerTest : public ::testing::Test {
protected:
    // Stops a test before it uses certificates that could not be made.
    void SetUp() override { ASSERT_TRUE(ca_.Ok()) << ca_.Why(); }
    TestCa ca_;
};

TEST_F(TlsServerTest, RecordsTheDecryptedRequestSniAndAlpnAndAnswers) {
    TlsServer server(ca_.Get(TestCa::kValid).certificateFile, ca_.Get(TestCa::kValid).keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    const std::string request = "GET / HTTP/1.1\r\nHost: quorvin.test\r\n\r\n";
    // The script must be complete before Start(). Its steps run in this order on the one
    // connection served.
    server.Handshake().ReadRequest().Send("answer").Close();
    server.Start();

    // The server listens since its construction, so the client can connect whether or not the
    // accept has been reached.
    ClientResult result = Fetch(server.Port(), ca_.CaFile(), TestCa::kHost, request);
    // Waits for the script to end, so the fields below are final.
    TlsServer::Seen seen = server.Connection();

    EXPECT_TRUE(result.handshaken);
    EXPECT_EQ(result.verify, X509_V_OK) << "the CA signed the certificate";
    EXPECT_EQ(result.answer, "answer");
    EXPECT_TRUE(seen.handshaken);
    EXPECT_EQ(seen.request, request);
    EXPECT_TRUE(seen.sniSent);
    EXPECT_EQ(seen.serverName, TestCa::kHost);
    // The whole offer is recorded in the client's order, although the server would choose only
    // http/1.1.
    EXPECT_EQ(seen.alpn, "h2,http/1.1");
    // Compared with the client's view, so the test doesn't depend on which version the two agree
    // on.
    EXPECT_EQ(seen.version, result.version);
}

TEST_F(TlsServerTest, OnlyTls10SpeaksTls10AndNoSniIsRecordedAsNone) {
    TlsServer server(ca_.Get(TestCa::kValid).certificateFile, ca_.Get(TestCa::kValid).keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    // No ReadRequest() step, as the client has nothing to send and the server would wait for it.
    server.OnlyTls10().Handshake().Send("old").Close();
    server.Start();

    ClientResult result = Fetch(server.Port(), ca_.CaFile(), nullptr, "");
    TlsServer::Seen seen = server.Connection();

    EXPECT_TRUE(result.handshaken);
    EXPECT_EQ(result.version, "TLSv1");
    EXPECT_EQ(result.answer, "old");
    // The flag tells an absent extension from one with an empty name, for which serverName would
    // look the same.
    EXPECT_FALSE(seen.sniSent);
    EXPECT_EQ(seen.serverName, "");
}

TEST_F(TlsServerTest, CertificatesCarryWhatTheirKindSays) {
    struct Row {
        TestCa::Kind kind;
        long verify;
    };
    // The client sets no expected host, so the certificate with the wrong name passes. The other
    // three fail on dates or issuer.
    const Row rows[] = {{TestCa::kWrongName, X509_V_OK}, // no host is checked here
                        {TestCa::kExpired, X509_V_ERR_CERT_HAS_EXPIRED},
                        {TestCa::kNotYetValid, X509_V_ERR_CERT_NOT_YET_VALID},
                        {TestCa::kSelfSigned, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT}};
    for (const Row& row : rows) {
        // A new server for each row, as the certificate is fixed at construction.
        TlsServer server(ca_.Get(row.kind).certificateFile, ca_.Get(row.kind).keyFile);
        ASSERT_TRUE(server.Ok()) << server.Why();
        server.Handshake().Close();
        server.Start();
        ClientResult result = Fetch(server.Port(), ca_.CaFile(), TestCa::kHost, "");
        // A rejected certificate still gives a complete handshake, which shows that verify comes
        // from the certificate and not from a broken connection.
        EXPECT_TRUE(result.handshaken) << row.kind;
        EXPECT_EQ(result.verify, row.verify) << row.kind;
    }
}

} // namespace
