/*
 * Times several clients against each other and reports how one of them compares. ParseRounds and
 * KeepOnly settle the rounds and the clients from the command line, MeasureInterleaved appends
 * each timed exchange to its client's micros, and ReportAgainst reads medians and quartiles from
 * there. Samples are not cleared between measurements here, so a client list used again for
 * another size needs empty micros first.
 */
#include "benchclients.h"

#include "benchreport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool MeasureInterleaved(std::vector<BenchClient>& clients, int warmUp, int rounds, size_t expected,
                        const std::function<void()>& between) {
    using Clock = std::chrono::steady_clock;
    const size_t n = clients.size();
    // Warm-up rounds have negative numbers: with warmUp 2, rounds -2 and -1 run and are checked
    // but not recorded.
    for (int round = -warmUp; round < rounds; ++round) {
        for (size_t k = 0; k < n; ++k) {
            // Adding warmUp keeps the sum from being negative before the cast. Three clients run
            // as 0, 1, 2, then 1, 2, 0, then 2, 0, 1.
            BenchClient& client = clients[(static_cast<size_t>(round + warmUp) + k) % n];
            auto start = Clock::now();
            long got = client.exchange();
            auto elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start);
            // Runs after the clock was read, and before the check, so a failed exchange gets it
            // too.
            if (between) {
                between();
            }
            // Compared as signed, so that -1 stays a failure; too many bytes fail as well as too
            // few.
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

namespace {

std::string Micros(double value) {
    // 99.5 prints as "99.5 us", 250.4 as "250 us".
    return BenchReport::Fixed(value, value < 100 ? 1 : 0) + " us";
}

// The result points into clients, so it holds only while that vector is left unchanged.
const BenchClient* Named(const std::vector<BenchClient>& clients, const char* name) {
    for (const BenchClient& client : clients) {
        if (std::strcmp(client.name, name) == 0) {
            return &client;
        }
    }
    return nullptr;
}

int Rounds(const char* text, int most) {
    // atoi gives 0 for text that is no number, which becomes 1 round.
    int value = std::atoi(text);
    return value < 1 ? 1 : value > most ? most : value;
}

} // namespace

void ReportAgainst(const std::string& title, const std::string& figure, const char* measured,
                   const std::vector<BenchClient>& clients,
                   const std::vector<BenchReference>& references) {
    // Needs at least one client, as front() of an empty vector is undefined; KeepOnly's count
    // tells whether any is left.
    std::printf("\n%s, %zu exchanges each (median, p25-p75):\n", title.c_str(),
                clients.front().micros.size());
    for (const BenchClient& client : clients) {
        std::printf("  %-8s %10.1f us   %8.1f - %-8.1f us\n", client.name,
                    BenchReport::Median(client.micros),
                    BenchReport::Percentile(client.micros, 0.25),
                    BenchReport::Percentile(client.micros, 0.75));
    }
    const BenchClient* quorvin = Named(clients, measured);
    // With --client naming another client, the medians above are all there is to report.
    if (quorvin == nullptr) {
        return;
    }
    const double ours = BenchReport::Median(quorvin->micros);
    for (const BenchReference& reference : references) {
        const BenchClient* client = Named(clients, reference.name);
        if (client == nullptr) {
            continue;
        }
        const double theirs = BenchReport::Median(client->micros);
        // Below 1 the measured client is faster: 90 us against 120 us gives 0.75.
        const double ratio = ours / theirs;
        BenchReport::Row(figure, Micros(ours), reference.label, Micros(theirs), ratio,
                         "<= " + BenchReport::Fixed(reference.target, 2) + "x",
                         ratio <= reference.target);
    }
}

bool ParseRounds(int argc, char** argv, int mostRounds, int* smallRounds, int* largeRounds,
                 std::string* only) {
    // Options come in pairs, name then value. Values stored before a faulty pair stay stored when
    // this returns false.
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s wants a value\n", argv[i]);
            return false;
        }
        if (std::strcmp(argv[i], "--rounds-small") == 0) {
            *smallRounds = Rounds(argv[i + 1], mostRounds);
        } else if (std::strcmp(argv[i], "--rounds-large") == 0) {
            *largeRounds = Rounds(argv[i + 1], mostRounds);
        } else if (std::strcmp(argv[i], "--client") == 0) {
            *only = argv[i + 1];
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return false;
        }
    }
    return true;
}

size_t KeepOnly(std::vector<BenchClient>& clients, const std::string& only) {
    if (!only.empty()) {
        // A name that matches no client leaves the vector empty and the result 0.
        std::erase_if(clients, [&](const BenchClient& c) { return only != c.name; });
    }
    return clients.size();
}
