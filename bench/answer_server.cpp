// The benchmark server on its own, for driving the real program: serves CONNECTIONS
// connections with an answer of BYTES bytes, then ends (after SECONDS at the latest). With
// "shapes" the answers are short lines, one long line and random bytes in turn.
//
//   answer_server BYTES CONNECTIONS SECONDS PORTFILE CLOSEDFILE [shapes]
//
// The port goes into PORTFILE once listening; CLOSEDFILE gets a line per connection closed.
#include "answerserver.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    const bool shapes = argc == 7 && std::string(argv[6]) == "shapes";
    if (argc != 6 && !shapes) {
        std::fprintf(stderr, "usage: %s BYTES CONNECTIONS SECONDS PORTFILE CLOSEDFILE [shapes]\n",
                     argv[0]);
        return 2;
    }
    const auto bytes = std::strtoul(argv[1], nullptr, 10);
    const int connections = std::atoi(argv[2]);
    const auto seconds = std::chrono::seconds(std::atoi(argv[3]));
    const std::string closedFile = argv[5];

    std::vector<std::string> answers;
    if (shapes) {
        for (ShapedAnswer& shape : ThreeShapes(bytes)) {
            answers.push_back(std::move(shape.bytes));
        }
    } else {
        answers.push_back(HttpAnswer(bytes));
    }
    AnswerServer server(std::move(answers));
    if (!server.Ok()) {
        std::fprintf(stderr, "no loopback listener\n");
        return 1;
    }
    std::atomic<int> closed{0};
    server.OnClosed([&](int served) {
        std::ofstream(closedFile, std::ios::app) << "closed " << served << '\n';
        closed.fetch_add(1);
    });
    server.Start();
    // Written whole, then renamed, so a reader never sees half a number.
    const std::string portFile = argv[4];
    std::ofstream(portFile + ".new") << server.Port() << '\n';
    std::rename((portFile + ".new").c_str(), portFile.c_str());

    const auto end = std::chrono::steady_clock::now() + seconds;
    while (closed.load() < connections && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return closed.load() >= connections ? 0 : 1;
}
