#include "fdcount.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Opened {
    const char* name;
    std::function<std::vector<int>()> open;
    int counted;
};

std::vector<int> SocketPair() {
    int fds[2] = {-1, -1};
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    return {fds[0], fds[1]};
}

std::vector<int> Pipe() {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return {};
    }
    return {fds[0], fds[1]};
}

// What a leak looks like is counted; what Qt opens for itself on a whim is not, whatever the
// number of cores or the text painted before.
TEST(OpenDescriptorCountTest, CountsWhatAnExchangeCouldLeakAndNothingElse) {
    const std::vector<Opened> cases = {
        {"tcp socket", [] { return std::vector<int>{::socket(AF_INET, SOCK_STREAM, 0)}; }, 1},
        {"socket pair", SocketPair, 2},
        {"pipe", Pipe, 2},
        {"regular file", [] { return std::vector<int>{::open("/proc/self/exe", O_RDONLY)}; }, 1},
        {"eventfd", [] { return std::vector<int>{::eventfd(0, EFD_CLOEXEC)}; }, 0},
        {"inotify", [] { return std::vector<int>{::inotify_init1(IN_CLOEXEC)}; }, 0},
        {"memfd", [] { return std::vector<int>{::memfd_create("qt-buffer", MFD_CLOEXEC)}; }, 0},
        {"device", [] { return std::vector<int>{::open("/dev/null", O_RDONLY)}; }, 0},
    };
    for (const Opened& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = OpenDescriptorCount();
        ASSERT_GE(before, 0);
        const std::vector<int> fds = c.open();
        for (int fd : fds) {
            ASSERT_GE(fd, 0);
        }
        EXPECT_EQ(OpenDescriptorCount(), before + c.counted);
        for (int fd : fds) {
            ::close(fd);
        }
        EXPECT_EQ(OpenDescriptorCount(), before);
    }
}

// The first paint of Hangul opens a font file and keeps it open. Fontconfig may well give a
// path that links out of the fonts folders (poppler-data's do), so a font is told by its first
// bytes wherever it is; the files are made here, whatever fonts the machine has.
TEST(OpenDescriptorCountTest, LeavesFontFilesOut) {
    const struct {
        const char* name;
        std::string bytes;
        int counted;
    } cases[] = {
        {"TrueType", std::string("\0\1\0\0", 4) + "glyphs", 0},
        {"OpenType", "OTTOglyphs", 0},
        {"TrueType collection", "ttcfglyphs", 0},
        {"old Mac TrueType", "trueglyphs", 0},
        {"WOFF", "wOFFglyphs", 0},
        {"WOFF2", "wOF2glyphs", 0},
        {"PCF", std::string("\1fcp", 4) + "glyphs", 0},
        {"Type 1", "%!PS-AdobeFont-1.0: glyphs", 0},
        {"text", "GET / HTTP/1.1\r\n", 1},
        {"empty", "", 1},
    };
    char folder[] = "/tmp/fdcount-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(folder) + "/file";
        {
            std::ofstream file(path, std::ios::binary);
            file << c.bytes;
        }
        const int before = OpenDescriptorCount();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(OpenDescriptorCount(), before + c.counted);
        ::close(fd);
        ::unlink(path.c_str());
    }
    ::rmdir(folder);
}

} // namespace
