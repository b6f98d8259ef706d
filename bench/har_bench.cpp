// The HAR export's memory: a full history of 1 MiB text answers (127 records, as the history's
// 128 MiB bound keeps) exported to a file, the log streamed entry by entry as the export writes
// it, beside the same log built whole in memory first, in one run.
#include "benchreport.h"
#include "exchangerecord.h"
#include "har.h"
#include "procstatus.h"
#include "wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 127;
constexpr size_t kAnswerBytes = 1 << 20;
// The entry being written, a few copies of one record, is all the log may hold.
constexpr long kStreamAllowanceKiB = 32 * 1024;

// A JSON-like text answer, so that the log carries it as text and in base64.
ExchangeRecord Record(int number) {
    std::string body;
    for (int line = 0; body.size() < kAnswerBytes; ++line) {
        char text[64];
        std::snprintf(text, sizeof text, "%04d %06d {\"name\": \"item\", \"value\": 1}\r\n", number,
                      line);
        body += text;
    }
    body.resize(kAnswerBytes);
    ExchangeRecord record;
    record.host = "127.0.0.1";
    record.port = 8080;
    record.request = "GET /items HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    record.answer = SharedBytes(
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    record.report.received = static_cast<int>(record.answer.View().size());
    record.report.endpoint = "127.0.0.1:8080";
    return record;
}

struct Export {
    long riseKiB;
    long long fileBytes;
};

// The peak's rise over the resident memory before the export, and the file's size.
template <typename Write> Export Measure(const QString& path, Write write) {
    const long before = StatusKiB("VmRSS");
    ResetPeakMemory();
    const std::string problem = write();
    const long peak = StatusKiB("VmHWM");
    if (!problem.empty()) {
        std::fprintf(stderr, "export failed: %s\n", problem.c_str());
        std::exit(1);
    }
    return {peak - before, QFileInfo(path).size()};
}

double MiB(long kib) {
    return static_cast<double>(kib) / 1024;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    std::vector<ExchangeRecord> records;
    records.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        records.push_back(Record(i));
    }
    std::vector<const ExchangeRecord*> log;
    for (const ExchangeRecord& record : records) {
        log.push_back(&record);
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString path = QDir(folder.path()).filePath("history.har");
    // Streamed first: memory the whole log took is not all given back, and would hide its peak.
    const Export streamed = Measure(path, [&] {
        return WriteWholeFileBy(path, [&](QIODevice& file) { return WriteHarLog(file, log); });
    });
    const Export whole = Measure(path, [&] {
        const QByteArray bytes = HarLog(log);
        return WriteWholeFile(
            path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    });
    std::printf("HAR export of %d x 1 MiB: streamed peak +%.1f MiB, built whole +%.1f MiB, "
                "file %.1f MiB (%.1f MiB built whole)\n",
                kRecords, MiB(streamed.riseKiB), MiB(whole.riseKiB),
                static_cast<double>(streamed.fileBytes) / (1 << 20),
                static_cast<double>(whole.fileBytes) / (1 << 20));
    BenchReport::Row("HAR export, 127 x 1 MiB, peak over resident (MiB)",
                     BenchReport::Fixed(MiB(streamed.riseKiB), 1), "the log built whole",
                     BenchReport::Fixed(MiB(whole.riseKiB), 1),
                     static_cast<double>(streamed.riseKiB) / static_cast<double>(whole.riseKiB),
                     "<= 32", streamed.riseKiB <= kStreamAllowanceKiB);
    return 0;
}
