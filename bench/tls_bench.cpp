// One TLS GET to a loopback TLS server through the main window's ExchangeRequest (TLS ticked),
// timed side by side with a plain blocking OpenSSL client (the floor) and libcurl over HTTPS,
// interleaved in one run; the TLS toolkit's own exchange ("toolkit") runs beside them. Every
// exchange makes a fresh connection and a full handshake; all trust the same test CA.
//
//   tls_bench [--rounds-small N] [--rounds-large N] [--client floor|curl|toolkit|quorvin]
//
// --client runs that one alone (to trace its system calls); no ratios then.
#include "answerserver.h"
#include "benchclients.h"
#include "benchwindow.h"
#include "csock.h"
#include "ctls.h"
#include "curlclient.h"
#include "quorvindlg.h"
#include "testca.h"
#include "tlsserver.h"

#include <QApplication>
#include <QCheckBox>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The window's buffer for an answer, and the same waits as the window's exchange.
constexpr size_t kBuffer = 0x100000;
constexpr size_t kSmallAnswer = 100;
constexpr size_t kLargeAnswer = kBuffer - 1;
constexpr int kConnectMs = 5000;
constexpr int kHandshakeMs = 5000;
constexpr int kSendMs = 10000;
constexpr int kSilenceMs = 1000;
constexpr int kWaitMs = 10000;
constexpr int kWarmUpRounds = 10;
constexpr int kMostRounds = 5000;
constexpr double kFloorTarget = 1.25;
constexpr double kCurlTarget = 1.0;
constexpr unsigned char kAlpn[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};

std::string Request() {
    return std::string("GET / HTTP/1.1\r\nAccept: */*\r\nHost: ") + TestCa::kHost +
           "\r\nConnection: close\r\n\r\n";
}

// The TLS toolkit's part of the window's exchange: connect, handshake, send, wait until the
// request is delivered, read until the close or a second of silence.
class ToolkitClient {
public:
    explicit ToolkitClient(unsigned short port)
        : port_(port), request_(Request()), buffer_(std::make_unique<char[]>(kBuffer)) {}

    long operator()() {
        int socket = SockConnect("127.0.0.1", port_, kConnectMs);
        TlsSession* session = socket >= 0 ? TlsNew(socket, TestCa::kHost, 0) : nullptr;
        long count = -1;
        const int length = static_cast<int>(request_.size());
        if (session != nullptr && TlsHandshake(session, kHandshakeMs) == 1 &&
            TlsSendAll(session, request_.data(), length, kSendMs) == length) {
            TlsWaitSent(session, kSendMs);
            count = 0;
            int received;
            while (count < static_cast<long>(kBuffer) - 1 &&
                   (received = TlsRecv(session, buffer_.get() + count,
                                       static_cast<int>(kBuffer - 1 - static_cast<size_t>(count)),
                                       kSilenceMs)) > 0) {
                count += received;
            }
        }
        TlsFree(session);
        SockClose(socket);
        return count;
    }

private:
    unsigned short port_;
    std::string request_;
    std::unique_ptr<char[]> buffer_;
};

// The same exchange with nothing around it: a blocking socket, blocking OpenSSL calls with the
// same checks (TLS 1.2 and up, the host name, ALPN), one buffer, read until the close.
class FloorClient {
public:
    FloorClient(unsigned short port, const std::string& caFile)
        : request_(Request()), buffer_(std::make_unique<char[]>(kBuffer)) {
        server_.sin_family = AF_INET;
        server_.sin_port = htons(port);
        server_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        context_ = SSL_CTX_new(TLS_client_method());
        if (context_ != nullptr) {
            SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
            SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
            SSL_CTX_load_verify_file(context_, caFile.c_str());
            SSL_CTX_set_alpn_protos(context_, kAlpn, sizeof kAlpn);
        }
    }
    ~FloorClient() { SSL_CTX_free(context_); }
    FloorClient(const FloorClient&) = delete;
    FloorClient& operator=(const FloorClient&) = delete;

    long operator()() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        SSL* ssl = context_ != nullptr && fd >= 0 ? SSL_new(context_) : nullptr;
        if (ssl == nullptr) {
            ::close(fd);
            return -1;
        }
        // Only a bound on a server gone wrong; it costs one call.
        timeval limit{kWaitMs / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        SSL_set_tlsext_host_name(ssl, TestCa::kHost);
        SSL_set1_host(ssl, TestCa::kHost);
        SSL_set_fd(ssl, fd);
        long count = -1;
        size_t written = 0;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&server_), sizeof server_) == 0 &&
            SSL_connect(ssl) == 1 &&
            SSL_write_ex(ssl, request_.data(), request_.size(), &written) == 1) {
            count = 0;
            size_t got = 0;
            while (SSL_read_ex(ssl, buffer_.get() + count, kBuffer - static_cast<size_t>(count),
                               &got) == 1) {
                count += static_cast<long>(got);
            }
        }
        SSL_free(ssl);
        ::close(fd);
        return count;
    }

private:
    sockaddr_in server_{};
    std::string request_;
    std::unique_ptr<char[]> buffer_;
    SSL_CTX* context_ = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    int smallRounds = 1000;
    int largeRounds = 200;
    std::string only;
    if (!ParseRounds(argc, argv, kMostRounds, &smallRounds, &largeRounds, &only)) {
        return 2;
    }
    TestCa ca;
    if (!ca.Ok() || curl_global_init(CURL_GLOBAL_SSL) != CURLE_OK) {
        std::fprintf(stderr, "could not set up the test CA or libcurl: %s\n", ca.Why().c_str());
        return 1;
    }
    ca.Trust();
    CQuorvinDlg dialog;
    auto* tlsBox = dialog.findChild<QCheckBox*>(QStringLiteral("tlsBox"));
    if (tlsBox == nullptr || !ShowAnswersAfterTheTiming(dialog)) {
        std::fprintf(stderr, "could not set up the window\n");
        return 1;
    }
    tlsBox->setChecked(true);
    // The certificate names 127.0.0.1 too, so the window verifies it by address.
    SetField(dialog, "addressEdit", "127.0.0.1");
    SetField(dialog, "parameterEdit", "/");

    bool ok = true;
    const AnswerSize answers[] = {{"100 B", kSmallAnswer, smallRounds},
                                  {"1 MiB", kLargeAnswer, largeRounds}};
    for (const auto& answer : answers) {
        const TestCa::Issued& issued = ca.Get(TestCa::kValid);
        TlsServer server(issued.certificateFile, issued.keyFile);
        if (!server.Ok()) {
            std::fprintf(stderr, "no loopback TLS server: %s\n", server.Why().c_str());
            return 1;
        }
        SetField(dialog, "portEdit", std::to_string(server.Port()));
        if (!dialog.BuildRequest(RequestKind::Get)) {
            std::fprintf(stderr, "the window composed no request\n");
            return 1;
        }
        ToolkitClient toolkit(server.Port());
        FloorClient floor(server.Port(), ca.CaFile());
        const std::string host = TestCa::kHost;
        const std::string port = std::to_string(server.Port());
        CurlClient curl("https://" + host + ":" + port + "/", kBuffer, ca.CaFile(),
                        host + ":" + port + ":127.0.0.1");
        std::vector<BenchClient> clients = {
            {"floor", std::ref(floor), {}},
            {"curl", std::ref(curl), {}},
            {"toolkit", std::ref(toolkit), {}},
            {"quorvin",
             [&dialog] {
                 return ExchangeAndWait(dialog) ? dialog.Session().m_nResponseLength : -1L;
             },
             {}},
        };
        if (KeepOnly(clients, only) == 0) {
            std::fprintf(stderr, "no client named %s\n", only.c_str());
            return 2;
        }
        server.Handshake().ReadRequest().Send(HttpAnswer(answer.bytes)).Close();
        server.Start((kWarmUpRounds + answer.rounds) * static_cast<int>(clients.size()));
        if (!MeasureInterleaved(clients, kWarmUpRounds, answer.rounds, answer.bytes,
                                HandleWindowEvents)) {
            ok = false;
            continue;
        }
        const std::string title = std::string(answer.name) + " answer";
        ReportAgainst(title, "TLS GET, " + title, "quorvin", clients,
                      {{"floor", "blocking OpenSSL (floor)", kFloorTarget},
                       {"curl", "libcurl HTTPS, fresh conn.", kCurlTarget}});
    }
    curl_global_cleanup();
    return ok ? 0 : 1;
}
