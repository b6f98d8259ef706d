// Clients timed side by side: interleaved rounds, and their medians against Quorvin's.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct BenchClient {
    const char* name;
    // The bytes received, or -1.
    std::function<long()> exchange;
    std::vector<double> micros;
};

// An answer size an exchange benchmark times, and its rounds.
struct AnswerSize {
    const char* name;
    size_t bytes;
    int rounds;
};

// What Quorvin's median is held against: a client's name, how the table names it, the target
// ratio.
struct BenchReference {
    const char* name;
    const char* label;
    double target;
};

// Interleaves the clients, one exchange each per round in a rotating order, so a slow patch of
// the machine falls on all of them alike; warmUp rounds go unrecorded. between, if given, runs
// untimed after every exchange. False when an exchange failed or came back short.
bool MeasureInterleaved(std::vector<BenchClient>& clients, int warmUp, int rounds, size_t expected,
                        const std::function<void()>& between = {});

// Prints title, each client's median and quartiles, then a summary row (figure) of the client
// named measured against each reference that ran.
void ReportAgainst(const std::string& title, const std::string& figure, const char* measured,
                   const std::vector<BenchClient>& clients,
                   const std::vector<BenchReference>& references);

// The command line both exchange benchmarks take: --rounds-small N, --rounds-large N (each
// kept within 1 and mostRounds) and --client NAME. False after printing what was wrong.
bool ParseRounds(int argc, char** argv, int mostRounds, int* smallRounds, int* largeRounds,
                 std::string* only);

// Keeps only the client named only (all when it is empty). Result: the count left.
size_t KeepOnly(std::vector<BenchClient>& clients, const std::string& only);
