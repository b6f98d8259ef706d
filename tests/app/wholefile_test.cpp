#include "wholefile.h"

#include "casename.h"
#include "filesizelimit.h"
#include "privatedevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>

namespace {

constexpr QDir::Filters kEverything =
    QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System;
const std::string kNotAFile = "일반 파일이 아니어서 바꾸지 않았습니다";

std::string Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(unreadable)";
}

mode_t KindOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

struct TargetCase {
    const char* name;
    // Makes the target in the folder and returns the path to save to.
    std::function<QString(const QDir& folder)> make;
    bool refused;
    // What the path itself must still be afterwards: a FIFO stays a FIFO, a link a link.
    mode_t kindAfter;
};

void PrintTo(const TargetCase& row, std::ostream* out) {
    *out << row.name;
}

QString MakeFile(const QDir& folder, const char* name) {
    QFile file(folder.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write("old") == 3 ? file.fileName() : QString();
}

QString MakeFifo(const QDir& folder, const char* name) {
    const QString path = folder.filePath(name);
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

QString MakeLink(const QDir& folder, const QString& target) {
    const QString path = folder.filePath("link");
    return QFile::link(target, path) ? path : QString();
}

class WholeFileTargetTest : public ::testing::TestWithParam<TargetCase> {
protected:
    QTemporaryDir temporary;
};

// Renaming over a FIFO or a folder would replace it, and a FIFO's reader would get nothing; a
// regular file, or a link to one, is written in place of the old one.
TEST_P(WholeFileTargetTest, ReplacesRegularFilesAndRefusesTheRest) {
    const TargetCase& row = GetParam();
    ASSERT_TRUE(temporary.isValid());
    const QDir folder(temporary.path());
    const QString path = row.make(folder);
    ASSERT_FALSE(path.isEmpty());
    QStringList expected = folder.entryList(kEverything);
    if (!expected.contains(QFileInfo(path).fileName())) {
        expected.append(QFileInfo(path).fileName());
        expected.sort();
    }

    const std::string problem = WriteWholeFile(path, "answer");

    EXPECT_EQ(problem, row.refused ? kNotAFile : "");
    EXPECT_EQ(KindOf(path), row.kindAfter);
    EXPECT_EQ(folder.entryList(kEverything), expected) << "a file was left beside the target";
    if (!row.refused) {
        EXPECT_EQ(Read(path), "answer");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, WholeFileTargetTest,
    ::testing::Values(
        TargetCase{"NewFile", [](const QDir& f) { return f.filePath("new.bin"); }, false, S_IFREG},
        TargetCase{"OldFile", [](const QDir& f) { return MakeFile(f, "old.bin"); }, false, S_IFREG},
        TargetCase{"LinkToAFile",
                   [](const QDir& f) { return MakeLink(f, MakeFile(f, "file.bin")); }, false,
                   S_IFLNK},
        TargetCase{"Fifo", [](const QDir& f) { return MakeFifo(f, "fifo"); }, true, S_IFIFO},
        TargetCase{"LinkToAFifo", [](const QDir& f) { return MakeLink(f, MakeFifo(f, "fifo")); },
                   true, S_IFLNK},
        TargetCase{"Folder",
                   [](const QDir& f) { return f.mkdir("sub") ? f.filePath("sub") : QString(); },
                   true, S_IFDIR}),
    CaseName());

// A device node where neither the machine's /dev nor any other file is ever at stake.
TEST(WholeFileDeviceTest, RefusesADeviceNodeAndLeavesIt) {
    QTemporaryDir mountPoint;
    ASSERT_TRUE(mountPoint.isValid());
    std::string problem;
    mode_t kindAfter = 0;
    dev_t deviceAfter = 0;
    const std::string skipped = WithPrivateNullDevice(
        QFile::encodeName(mountPoint.path()).toStdString(), [&](const std::string& node) {
            problem = WriteWholeFile(QFile::decodeName(node.c_str()), "answer");
            struct stat info {};
            if (::lstat(node.c_str(), &info) == 0) {
                kindAfter = info.st_mode & S_IFMT;
                deviceAfter = info.st_rdev;
            }
        });
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped;
    }
    EXPECT_EQ(problem, kNotAFile);
    EXPECT_EQ(kindAfter, static_cast<mode_t>(S_IFCHR));
    EXPECT_EQ(deviceAfter, makedev(1, 3));
    // The tmpfs went with the thread's namespace; the folder outside is as it was.
    EXPECT_TRUE(QDir(mountPoint.path()).isEmpty());
}

// A write that fails, as on a full disk, leaves the old file as it was and says why, however
// few the bytes: Qt holds small writes back until the file is committed.
TEST(WholeFileFullDiskTest, LeavesTheOldFileAndSaysWhy) {
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString path = MakeFile(QDir(temporary.path()), "old.bin");
    ASSERT_FALSE(path.isEmpty());
    for (const size_t size : {size_t{10}, size_t{1} << 20}) {
        SCOPED_TRACE(size);
        std::string problem;
        {
            const FileSizeLimit full(4);
            ASSERT_TRUE(full.Ok());
            problem = WriteWholeFile(path, std::string(size, 'n'));
        }
        EXPECT_EQ(problem, std::generic_category().message(EFBIG));
        EXPECT_EQ(Read(path), "old");
        EXPECT_EQ(QDir(temporary.path()).entryList(kEverything), QStringList{"old.bin"});
    }
}

// Every byte value and the pairs around line ends, read back as written.
std::string EveryByte() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    return bytes + "\r\n\r\r\n\n\r" + std::string(3, '\0');
}

const std::string kNotReadable = "일반 파일이 아닙니다";

TEST(WholeFileReadTest, ReadsBackEveryByteWritten) {
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString path = QDir(temporary.path()).filePath("bytes.bin");
    ASSERT_EQ(WriteWholeFile(path, EveryByte()), "");
    std::string bytes = "before";
    EXPECT_EQ(ReadWholeFile(path, 1 << 20, bytes), "");
    EXPECT_TRUE(bytes == EveryByte());
    ASSERT_EQ(WriteWholeFile(path, ""), "");
    EXPECT_EQ(ReadWholeFile(path, 1 << 20, bytes), "");
    EXPECT_EQ(bytes, "");
}

struct ReadCase {
    const char* name;
    // Makes the file in the folder and returns its path.
    std::function<QString(const QDir& folder)> make;
    long long limit;
    std::string problem; // empty: read whole
};

void PrintTo(const ReadCase& row, std::ostream* out) {
    *out << row.name;
}

class WholeFileReadLimitTest : public ::testing::TestWithParam<ReadCase> {
protected:
    QTemporaryDir temporary;
};

QString MakeSized(const QDir& folder, qint64 size) {
    QFile file(folder.filePath("sized.bin"));
    return file.open(QIODevice::WriteOnly) && file.resize(size) ? file.fileName() : QString();
}

// A refusal, or a file that cannot be read, leaves what the caller holds alone; a FIFO is
// refused without waiting for a writer.
TEST_P(WholeFileReadLimitTest, ReadsOnlyRegularFilesUpToTheLimit) {
    const ReadCase& row = GetParam();
    ASSERT_TRUE(temporary.isValid());
    const QString path = row.make(QDir(temporary.path()));
    ASSERT_FALSE(path.isEmpty());
    std::string bytes = "as it was";
    const std::string problem = ReadWholeFile(path, row.limit, bytes);
    if (row.problem.empty()) {
        EXPECT_EQ(problem, "");
        EXPECT_EQ(bytes, std::string(static_cast<size_t>(row.limit), '\0'));
    } else {
        EXPECT_EQ(problem, row.problem);
        EXPECT_EQ(bytes, "as it was");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, WholeFileReadLimitTest,
    ::testing::Values(
        ReadCase{"AtTheLimit", [](const QDir& f) { return MakeSized(f, 4096); }, 4096, ""},
        ReadCase{"OneByteOver", [](const QDir& f) { return MakeSized(f, 4097); }, 4096,
                 "4,097바이트로, 열 수 있는 4,096바이트보다 큽니다"},
        ReadCase{"SixteenMebibytes", [](const QDir& f) { return MakeSized(f, 16LL << 20); },
                 16LL << 20, ""},
        ReadCase{"SixteenMebibytesAndOne",
                 [](const QDir& f) { return MakeSized(f, (16LL << 20) + 1); }, 16LL << 20,
                 "16,777,217바이트로, 열 수 있는 16,777,216바이트보다 큽니다"},
        ReadCase{"Fifo", [](const QDir& f) { return MakeFifo(f, "fifo"); }, 4096, kNotReadable},
        ReadCase{"LinkToAFifo", [](const QDir& f) { return MakeLink(f, MakeFifo(f, "fifo")); },
                 4096, kNotReadable},
        ReadCase{"Folder",
                 [](const QDir& f) { return f.mkdir("sub") ? f.filePath("sub") : QString(); }, 4096,
                 kNotReadable},
        ReadCase{"Missing", [](const QDir& f) { return f.filePath("gone.bin"); }, 4096,
                 std::generic_category().message(ENOENT)}),
    CaseName());

} // namespace
