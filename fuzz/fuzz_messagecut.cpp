// The message cut: any bytes, fed in any pieces, never crash it and give the same reading as
// fed whole, with offsets in order; for well-formed answers built here from the input (by
// Content-Length, chunked, to a HEAD, 1xx, 204 and 304, a 101 last) it finds the ends that a
// plain reading of those answers finds, and the switch after the 101; and fitting a
// Content-Length edits only the head, never beside a Transfer-Encoding, and, done twice,
// changes nothing more.
#include "fuzzcheck.h"
#include "messagecut.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Takes bytes off the front of the input; zeros once it is used up.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    unsigned Byte() { return m_at < m_size ? m_data[m_at++] : 0u; }
    bool Empty() const { return m_at >= m_size; }
    std::string_view Rest() const {
        return {reinterpret_cast<const char*>(m_data) + m_at, m_size - m_at};
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The messages as one comparable line, with all that the cut reads of them.
std::string Summary(const CutReading& reading) {
    std::string text;
    for (const CutMessage& m : reading.messages) {
        text += std::to_string(m.begin) + "/" + std::to_string(m.headEnd) + "/" +
                std::to_string(m.end) + ":" + std::to_string(m.status) + m.method + ":" +
                std::to_string(static_cast<int>(m.bodyEnd)) + ":" + std::to_string(m.length) + ":" +
                std::to_string(m.bodyRead) + ":" + std::to_string(m.oddities) + ":" +
                std::to_string(m.versionMinor);
        // A head that llhttp stopped in has what pieces of it were passed on, which depends on
        // where the bytes were cut.
        if (m.headEnd >= 0) {
            text += ":" + m.target + ":" + m.reason + ":" + m.host;
            for (size_t i = 0; i < m.lengths.size(); ++i) {
                text += "|" + m.lengths[i] + "@" + std::to_string(m.lengthSpans[i].at) + "+" +
                        std::to_string(m.lengthSpans[i].size);
            }
            for (const auto& [name, value] : m.fields) {
                text += "|" + name + "=" + value;
            }
        }
        text += " ";
    }
    return text + (reading.stuck ? "stuck@" + std::to_string(reading.stuckAt) + reading.why : "") +
           (reading.switched ? "switched@" + std::to_string(reading.switchedAt) : "") + " finals " +
           std::to_string(reading.FinalAnswers());
}

void CheckOffsets(const CutReading& reading, int size) {
    int last = 0;
    for (const CutMessage& m : reading.messages) {
        const bool ordered = m.begin >= last && m.begin <= size &&
                             (m.headEnd < 0 || (m.headEnd >= m.begin && m.headEnd <= size)) &&
                             (!m.complete || (m.end >= m.headEnd && m.end <= size));
        if (!ordered) {
            Fail("offsets out of order", "", Summary(reading));
        }
        last = m.complete ? m.end : m.begin;
    }
}

// Feeds the bytes in pieces whose sizes come from the input, and whole, and compares.
CutReading CutInPieces(MessageCut::Kind kind, const std::vector<bool>& heads,
                       std::string_view bytes, Input& sizes, bool close) {
    MessageCut pieces(kind, heads);
    size_t fed = 0;
    while (fed < bytes.size()) {
        fed = std::min(bytes.size(), fed + 1 + sizes.Byte() % 64);
        pieces.Feed(bytes.substr(0, fed));
    }
    MessageCut whole(kind, heads);
    whole.Feed(bytes);
    if (close) {
        pieces.Finish();
        whole.Finish();
    }
    if (Summary(pieces.Reading()) != Summary(whole.Reading())) {
        Fail("fed in pieces, the cut differs", Summary(whole.Reading()), Summary(pieces.Reading()));
    }
    CheckOffsets(whole.Reading(), static_cast<int>(bytes.size()));
    return whole.Reading();
}

// Whether a line of the head, past the request line, names the field; read apart from llhttp.
bool HeadHasField(std::string_view head, std::string_view lower) {
    for (size_t at = head.find('\n'); at != std::string_view::npos; at = head.find('\n', at + 1)) {
        const std::string_view line = head.substr(at + 1);
        if (line.size() > lower.size() && line[lower.size()] == ':' &&
            std::equal(lower.begin(), lower.end(), line.begin(),
                       [](char a, char b) { return a == (b | 0x20); })) {
            return true;
        }
    }
    return false;
}

// The edits of a fitting stand in the head, in order, apart; a fitted request has its body's
// length, so fitting it again changes nothing; nothing is fitted beside a Transfer-Encoding,
// and the reason given agrees with the edits.
void FitsOnce(std::string_view bytes) {
    const std::optional<std::vector<ByteEdit>> edits = ContentLengthEdits(bytes);
    const std::optional<std::string> fitted = FitContentLength(bytes);
    if (edits.has_value() != fitted.has_value() ||
        edits.has_value() != (ContentLengthFitOf(bytes) == LengthFit::Fitted)) {
        Fail("the edits, the fitting and the reason disagree", "", std::string(bytes));
    }
    if (!fitted) {
        return;
    }
    const CutReading reading = ReadRequests(bytes);
    const auto headEnd = static_cast<size_t>(reading.messages[0].headEnd);
    if (HeadHasField(bytes.substr(0, headEnd), "transfer-encoding")) {
        Fail("a length fitted beside a Transfer-Encoding", "", std::string(bytes));
    }
    size_t last = 0;
    for (const ByteEdit& edit : *edits) {
        if (edit.at < last || edit.at + edit.size > headEnd) {
            Fail("an edit outside the head or out of order", "", std::string(bytes));
        }
        last = edit.at + edit.size;
    }
    const std::optional<std::string> again = FitContentLength(*fitted);
    if (again && *again != *fitted) {
        Fail("fitting twice changes the bytes", *fitted, *again);
    }
}

void RandomBytes(Input& input) {
    const std::string bytes(input.Rest());
    Input sizes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::vector<bool> heads;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i) {
        heads.push_back((static_cast<unsigned char>(bytes[i]) & 1u) != 0);
    }
    CutInPieces(MessageCut::Kind::Answers, heads, bytes, sizes, true);
    CutInPieces(MessageCut::Kind::Requests, {}, bytes, sizes, false);
    FitsOnce(bytes);
}

// A well-formed answer as built here.
struct Built {
    int status;
    bool toHead; // the answer to a HEAD request
};

std::string Body(Input& input, size_t size) {
    std::string body;
    for (size_t i = 0; i < size; ++i) {
        body += static_cast<char>('a' + input.Byte() % 26);
    }
    return body;
}

std::string Hex(size_t value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    return text;
}

std::string BuildAnswers(Input& input, std::vector<Built>* built) {
    std::string bytes;
    const int count = 1 + static_cast<int>(input.Byte() % 6);
    for (int i = 0; i < count; ++i) {
        const unsigned kind = input.Byte() % 7;
        const size_t size = input.Byte() % 40;
        const char* name = (input.Byte() & 1u) != 0 ? "Content-Length" : "content-length";
        switch (kind) {
        case 0: // Content-Length
            bytes += "HTTP/1.1 200 OK\r\nServer: x\r\n" + std::string(name) + ": " +
                     std::to_string(size) + "\r\n\r\n" + Body(input, size);
            built->push_back({200, false});
            break;
        case 1: { // chunked, with a trailer now and then
            bytes += "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n";
            const int chunks = static_cast<int>(input.Byte() % 4);
            for (int c = 0; c < chunks; ++c) {
                const size_t piece = 1 + input.Byte() % 20;
                bytes += Hex(piece) + ((input.Byte() & 1u) != 0 ? ";ext=1" : "") + "\r\n" +
                         Body(input, piece) + "\r\n";
            }
            bytes += (input.Byte() & 1u) != 0 ? "0\r\nTrailer: t\r\n\r\n" : "0\r\n\r\n";
            built->push_back({201, false});
            break;
        }
        case 2: // to a HEAD: the length of the body it does not carry
            bytes += "HTTP/1.1 200 OK\r\n" + std::string(name) + ": " + std::to_string(size + 1) +
                     "\r\n\r\n";
            built->push_back({200, true});
            break;
        case 3:
            bytes += "HTTP/1.1 100 Continue\r\n\r\n";
            built->push_back({100, false});
            break;
        case 4:
            bytes += "HTTP/1.1 204 No Content\r\n" + std::string(name) + ": 7\r\n\r\n";
            built->push_back({204, false});
            break;
        case 5:
            bytes += "HTTP/1.1 304 Not Modified\r\nETag: \"e\"\r\n\r\n";
            built->push_back({304, false});
            break;
        default:
            // The last answer: what follows is another protocol's, HTTP-like or not.
            bytes +=
                "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\nConnection: Upgrade\r\n\r\n";
            built->push_back({101, false});
            bytes += (input.Byte() & 1u) != 0 ? "HTTP/1.1 200 OK\r\n\r\n" : Body(input, size);
            return bytes;
        }
    }
    return bytes;
}

// A plain reading of the answers built above, which use CR LF throughout: the head to its empty
// line, then the body that its status, its request and its fields call for. The ends, in order.
std::vector<size_t> PlainEnds(std::string_view bytes, const std::vector<Built>& built) {
    std::vector<size_t> ends;
    size_t at = 0;
    for (const Built& answer : built) {
        const size_t headEnd = bytes.find("\r\n\r\n", at) + 4;
        const std::string_view head = bytes.substr(at, headEnd - at);
        const int status = std::stoi(std::string(head.substr(9, 3)));
        std::string lower(head);
        for (char& c : lower) {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        at = headEnd;
        const bool noBody = answer.toHead || status < 200 || status == 204 || status == 304;
        if (noBody) {
        } else if (lower.find("transfer-encoding: chunked") != std::string::npos) {
            for (;;) {
                const size_t lineEnd = bytes.find("\r\n", at);
                const size_t size =
                    std::stoul(std::string(bytes.substr(at, lineEnd - at)), nullptr, 16);
                at = lineEnd + 2;
                if (size == 0) {
                    break;
                }
                at += size + 2;
            }
            // Trailer fields, then the empty line.
            while (bytes.substr(at, 2) != "\r\n") {
                at = bytes.find("\r\n", at) + 2;
            }
            at += 2;
        } else {
            const size_t field = lower.find("content-length: ") + 16;
            at += std::stoul(lower.substr(field));
        }
        ends.push_back(at);
    }
    return ends;
}

void WellFormed(Input& input) {
    std::vector<Built> built;
    const std::string bytes = BuildAnswers(input, &built);
    std::vector<bool> heads;
    for (const Built& answer : built) {
        if (answer.status >= 200) {
            heads.push_back(answer.toHead);
        }
    }
    const CutReading reading =
        CutInPieces(MessageCut::Kind::Answers, heads, bytes, input, (input.Byte() & 1u) != 0);
    const std::vector<size_t> ends = PlainEnds(bytes, built);
    std::string expected;
    for (size_t i = 0; i < built.size(); ++i) {
        expected += std::to_string(built[i].status) + "@" + std::to_string(ends[i]) + " ";
    }
    std::string got;
    for (const CutMessage& m : reading.messages) {
        got += std::to_string(m.status) + "@" + (m.complete ? std::to_string(m.end) : "open") + " ";
    }
    const bool switches = built.back().status == 101;
    const bool switched = reading.switched && reading.switchedAt == static_cast<int>(ends.back());
    if (got != expected || reading.stuck || reading.messages.size() != built.size() ||
        switched != switches) {
        Fail("the cut differs from the plain reading", expected, got);
    }
    const int finals = static_cast<int>(heads.size());
    if (reading.FinalAnswers() != finals ||
        reading.CompleteEnd() != static_cast<int>(ends.back())) {
        Fail("final answers or their end", std::to_string(finals),
             std::to_string(reading.FinalAnswers()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(data, size);
    if ((input.Byte() & 1u) != 0) {
        WellFormed(input);
    } else {
        RandomBytes(input);
    }
    return 0;
}
