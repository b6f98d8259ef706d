/*
 * Makes a copy of an exchange's record that owns its answer, and works out how much memory such a
 * record takes. The figure comes from Block, which turns a requested size into a malloc block, and
 * from the HeapOf overloads, which go down through the report's strings and lists. ExchangeHistory
 * adds HeldBytes when it keeps a record and calls it again to subtract when the record goes, so
 * the result must depend on the record alone.
 */
#include "exchangerecord.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What malloc takes for a block: glibc's 8-byte header, rounded up to 16, and its least chunk.
constexpr size_t kBlockHeader = 8;
constexpr size_t kBlockAlign = 16;
constexpr size_t kLeastBlock = 32;

// Header added, then rounded up: 24 bytes take (24 + 23) / 16 * 16 = 32, and 25 bytes take 48.
// Zero bytes means no block, so an empty list costs nothing.
size_t Block(size_t bytes) {
    return bytes == 0 ? 0
                      : std::max(kLeastBlock, (bytes + kBlockHeader + kBlockAlign - 1) /
                                                  kBlockAlign * kBlockAlign);
}

// A short string lives inside its object; only a longer one takes a block.
size_t HeapOf(const std::string& text) {
    return text.capacity() > std::string().capacity() ? Block(text.capacity() + 1) : 0;
}

// Counts the array alone, by capacity since unused room is held too. What the items own on the
// heap is added by the callers' loops.
template <class T> size_t HeapOf(const std::vector<T>& items) {
    return Block(items.capacity() * sizeof(T));
}

size_t HeapOf(const CutMessage& message) {
    size_t bytes = HeapOf(message.method) + HeapOf(message.host) + HeapOf(message.target) +
                   HeapOf(message.reason) + HeapOf(message.body) + HeapOf(message.lengths) +
                   HeapOf(message.lengthSpans) + HeapOf(message.fields);
    for (const std::string& length : message.lengths) {
        bytes += HeapOf(length);
    }
    for (const auto& [name, value] : message.fields) {
        bytes += HeapOf(name) + HeapOf(value);
    }
    return bytes;
}

size_t HeapOf(const CutReading& reading) {
    size_t bytes = HeapOf(reading.messages) + HeapOf(reading.why);
    for (const CutMessage& message : reading.messages) {
        bytes += HeapOf(message);
    }
    return bytes;
}

size_t HeapOf(const TlsInfo& info) {
    size_t bytes = HeapOf(info.version) + HeapOf(info.cipher) + HeapOf(info.alpn) +
                   HeapOf(info.verifyText) + HeapOf(info.verifyErrors) +
                   HeapOf(info.leafFingerprint);
    for (const TlsVerifyError& error : info.verifyErrors) {
        bytes += HeapOf(error.text);
    }
    return bytes;
}

size_t HeapOf(const TlsCertificate& certificate) {
    size_t bytes = HeapOf(certificate.fields) + HeapOf(certificate.pem);
    for (const TlsCertificateField& field : certificate.fields) {
        bytes += HeapOf(field.label) + HeapOf(field.value);
        for (const TlsTextRun& run : field.value) {
            bytes += HeapOf(run.bytes);
        }
    }
    return bytes;
}

// A string or list added to the report must be added here too, or the history's byte bound counts
// too little.
size_t HeapOf(const ExchangeReport& report) {
    size_t bytes = HeapOf(report.endpoint) + HeapOf(report.tlsInfo) + HeapOf(report.tlsDetail) +
                   HeapOf(report.certificates) + HeapOf(report.serverName) +
                   HeapOf(report.requests) + HeapOf(report.answers) +
                   Block(report.arrivals.EntryRoom() * sizeof(Arrival));
    for (const TlsCertificate& certificate : report.certificates) {
        bytes += HeapOf(certificate);
    }
    return bytes;
}

} // namespace

ExchangeRecord ExchangeRecord::Kept() const {
    ExchangeRecord kept = *this;
    kept.answer = SharedBytes(std::string(answer.View()));
    return kept;
}

size_t ExchangeRecord::HeldBytes() const {
    // An answer of its own is a string in a block with the shared count, and its bytes.
    constexpr size_t kOwnAnswer = sizeof(std::string) + 2 * sizeof(long);
    // The view's size, not that of the buffer behind it, so a record still sharing a large buffer
    // counts as its kept copy would. 1000 bytes take Block(1001) = 1024.
    const size_t answerBytes = answer.View().size();
    return sizeof(ExchangeRecord) + HeapOf(host) + HeapOf(request) +
           (answerBytes == 0 ? 0 : Block(kOwnAnswer) + Block(answerBytes + 1)) + HeapOf(report);
}
