// One GET to a loopback server through the main window's ExchangeRequest, timed side by side
// with a plain blocking-socket exchange (the floor) and libcurl, interleaved in one run, over
// 127.0.0.1 and then over ::1.
//
//   exchange_bench [--rounds-small N] [--rounds-large N] [--client floor|curl|quorvin]
//
// --client runs that one alone (to trace its system calls); no ratios then.
#include "answerserver.h"
#include "benchreport.h"
#include "quorvindlg.h"
#include "resource.h"
#include "resourcescript.h"

#include <QApplication>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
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

constexpr size_t kSmallAnswer = 100;
constexpr size_t kLargeAnswer = CQuorvinDlg::kResponseBufferSize - 1;
constexpr int kWarmUpRounds = 10;
constexpr int kMostRounds = 5000;
constexpr int kWaitMs = 10000;

constexpr double kFloorTarget = 1.25;
constexpr double kCurlTarget = 1.0;

struct Client {
    const char* name;
    // The bytes received, or -1.
    std::function<long()> exchange;
    std::vector<double> micros;
};

// The same exchange with nothing around it: blocking calls, one buffer, read until the close.
class FloorClient {
public:
    FloorClient(unsigned short port, std::string request, bool ipv6)
        : request_(std::move(request)), buffer_(std::make_unique<char[]>(kBuffer)) {
        if (ipv6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&server_);
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(port);
            v6->sin6_addr = in6addr_loopback;
            length_ = sizeof(sockaddr_in6);
        } else {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&server_);
            v4->sin_family = AF_INET;
            v4->sin_port = htons(port);
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length_ = sizeof(sockaddr_in);
        }
    }

    long operator()() {
        int fd = ::socket(server_.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return -1;
        }
        // Only a bound on a server gone wrong; it costs one call.
        timeval limit{kWaitMs / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        long count = -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&server_), length_) == 0 &&
            SendWhole(fd, request_)) {
            count = 0;
            ssize_t got;
            while ((got = ::recv(fd, buffer_.get() + count, kBuffer - static_cast<size_t>(count),
                                 0)) > 0) {
                count += got;
            }
            if (got < 0) {
                count = -1;
            }
        }
        ::close(fd);
        return count;
    }

private:
    static constexpr size_t kBuffer = CQuorvinDlg::kResponseBufferSize;

    sockaddr_storage server_{};
    socklen_t length_ = 0;
    std::string request_;
    std::unique_ptr<char[]> buffer_;
};

// libcurl's GET of the same URL on a fresh connection each time, into a buffer of the same size.
class CurlClient {
public:
    CurlClient(const std::string& host, unsigned short port)
        : easy_(curl_easy_init()), buffer_(std::make_unique<char[]>(kBuffer)) {
        url_ = "http://" + host + ":" + std::to_string(port) + "/";
        if (easy_ == nullptr) {
            return;
        }
        curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
        // Loopback only: no proxy from the environment, no other scheme, no redirect.
        curl_easy_setopt(easy_, CURLOPT_PROXY, "");
        curl_easy_setopt(easy_, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(kWaitMs));
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlClient::Keep);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlClient::Keep);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    }
    ~CurlClient() {
        if (easy_ != nullptr) {
            curl_easy_cleanup(easy_);
        }
    }
    CurlClient(const CurlClient&) = delete;
    CurlClient& operator=(const CurlClient&) = delete;

    long operator()() {
        count_ = 0;
        if (easy_ == nullptr || curl_easy_perform(easy_) != CURLE_OK) {
            return -1;
        }
        return static_cast<long>(count_);
    }

private:
    static constexpr size_t kBuffer = CQuorvinDlg::kResponseBufferSize;

    // Head and body both land in the buffer, so the count compares with the others'.
    static size_t Keep(char* data, size_t size, size_t items, void* self) {
        auto* client = static_cast<CurlClient*>(self);
        size_t bytes = size * items;
        if (bytes > kBuffer - client->count_) {
            return 0;
        }
        std::memcpy(client->buffer_.get() + client->count_, data, bytes);
        client->count_ += bytes;
        return bytes;
    }

    CURL* easy_;
    std::string url_;
    std::unique_ptr<char[]> buffer_;
    size_t count_ = 0;
};

// Interleaves the clients, one exchange each per round in a rotating order, so a slow patch of
// the machine falls on all of them alike. False when an exchange failed or came back short.
bool Measure(std::vector<Client>& clients, int rounds, size_t expected) {
    using Clock = std::chrono::steady_clock;
    const size_t n = clients.size();
    for (int round = -kWarmUpRounds; round < rounds; ++round) {
        for (size_t k = 0; k < n; ++k) {
            Client& client = clients[(static_cast<size_t>(round + kWarmUpRounds) + k) % n];
            auto start = Clock::now();
            long got = client.exchange();
            auto elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start);
            if (got != static_cast<long>(expected)) {
                std::fprintf(stderr, "%s: %ld bytes instead of %zu\n", client.name, got, expected);
                return false;
            }
            if (round >= 0) {
                client.micros.push_back(elapsed.count());
            }
        }
    }
    return true;
}

std::string Micros(double value) {
    return BenchReport::Fixed(value, value < 100 ? 1 : 0) + " us";
}

// Prints every client's figures and a summary row of the window's against each other.
void Report(const std::string& answer, const std::vector<Client>& clients) {
    std::printf("\n%s, %zu exchanges each (median, p25-p75):\n", answer.c_str(),
                clients.front().micros.size());
    for (const Client& client : clients) {
        std::printf("  %-8s %10.1f us   %8.1f - %-8.1f us\n", client.name,
                    BenchReport::Median(client.micros),
                    BenchReport::Percentile(client.micros, 0.25),
                    BenchReport::Percentile(client.micros, 0.75));
    }
    const Client* quorvin = nullptr;
    for (const Client& client : clients) {
        if (std::strcmp(client.name, "quorvin") == 0) {
            quorvin = &client;
        }
    }
    if (quorvin == nullptr || clients.size() < 2) {
        return;
    }
    const double ours = BenchReport::Median(quorvin->micros);
    for (const Client& client : clients) {
        if (&client == quorvin) {
            continue;
        }
        const bool floor = std::strcmp(client.name, "floor") == 0;
        const double theirs = BenchReport::Median(client.micros);
        const double ratio = ours / theirs;
        const double target = floor ? kFloorTarget : kCurlTarget;
        BenchReport::Row("GET, " + answer, Micros(ours),
                         floor ? "blocking socket (floor)" : "libcurl, fresh connection",
                         Micros(theirs), ratio, "<= " + BenchReport::Fixed(target, 2) + "x",
                         ratio <= target);
    }
}

int Rounds(const char* text) {
    int value = std::atoi(text);
    return value < 1 ? 1 : value > kMostRounds ? kMostRounds : value;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    int smallRounds = 2000;
    int largeRounds = 300;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds-small") == 0) {
            smallRounds = Rounds(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--rounds-large") == 0) {
            largeRounds = Rounds(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--client") == 0) {
            only = argv[i + 1];
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }

    AfxSetResourceScript(&QuorvinResources());
    CQuorvinDlg dialog;
    if (!dialog.Create() || curl_global_init(CURL_GLOBAL_NOTHING) != CURLE_OK) {
        std::fprintf(stderr, "could not set up the window or libcurl\n");
        return 1;
    }
    dialog.SetDlgItemText(IDC_EDIT_PARAMETER, "/");

    bool ok = true;
    const struct {
        const char* name;
        size_t bytes;
        int rounds;
    } answers[] = {{"100 B", kSmallAnswer, smallRounds}, {"1 MiB", kLargeAnswer, largeRounds}};
    const struct {
        bool ipv6;
        const char* address;
        const char* url;
        const char* label;
    } families[] = {{false, "127.0.0.1", "127.0.0.1", ""}, {true, "::1", "[::1]", " over ::1"}};
    for (const auto& answer : answers) {
        for (const auto& family : families) {
            AnswerServer server(HttpAnswer(answer.bytes), family.ipv6);
            if (!server.Ok() && family.ipv6) {
                std::printf("\nno listener on ::1 (no IPv6 here?): its rows are left out\n");
                continue;
            }
            if (!server.Ok()) {
                std::fprintf(stderr, "no loopback listener on %s\n", family.address);
                return 1;
            }
            server.Start();
            dialog.SetDlgItemText(IDC_EDIT_ADDRESS, family.address);
            dialog.SetDlgItemText(IDC_EDIT_PORT, std::to_string(server.Port()));
            if (dialog.BuildRequest(1) == 0) {
                std::fprintf(stderr, "the window composed no request\n");
                return 1;
            }
            FloorClient floor(server.Port(), dialog.m_strRequest, family.ipv6);
            CurlClient curl(family.url, server.Port());
            std::vector<Client> clients = {
                {"floor", std::ref(floor), {}},
                {"curl", std::ref(curl), {}},
                {"quorvin",
                 [&dialog] {
                     return dialog.ExchangeRequest() == 1 ? dialog.m_nResponseLength : -1L;
                 },
                 {}},
            };
            if (!only.empty()) {
                std::erase_if(clients, [&](const Client& c) { return only != c.name; });
                if (clients.empty()) {
                    std::fprintf(stderr, "no client named %s\n", only.c_str());
                    return 2;
                }
            }
            if (!Measure(clients, answer.rounds, answer.bytes)) {
                ok = false;
                continue;
            }
            Report(std::string(answer.name) + " answer" + family.label, clients);
        }
    }
    curl_global_cleanup();
    return ok ? 0 : 1;
}
