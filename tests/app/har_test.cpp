// The HAR export read back: its fields as llhttp reads the bytes, the timings, and the exact
// bytes each way in base64.
#include "exchangerecord.h"
#include "har.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Builds a finished plain-HTTP exchange that tests then alter field by field, such as `tls`,
// `port` or the failure. The start time, host, port, endpoint and timings are fixed so that
// expected strings can be written out: 1700000000123 ms after the epoch reads back as
// 2023-11-14T22:13:20.123Z.
ExchangeRecord Record(std::string request, std::string answer) {
    ExchangeRecord record;
    record.started =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123));
    record.host = "127.0.0.1";
    record.port = 8080;
    record.request = std::move(request);
    record.answer = SharedBytes(std::move(answer));
    // The size comes from the record because the parameter `answer` was moved from on the line
    // above and no longer holds the bytes.
    record.report.received = static_cast<int>(record.answer.View().size());
    record.report.endpoint = "127.0.0.1:8080";
    record.report.end = ReadEnd::Closed;
    // In order: dns, connect, TLS handshake, send, wait, receive, in milliseconds. The -1 marks a
    // phase that did not happen, here the handshake of a plain connection, and must not lower the
    // total: 1 + 2 + 3 + 40 + 5 = 51.
    record.report.times = {1, 2, -1, 3, 40, 5};
    return record;
}

// Reports each missing key and goes on, so one run shows them all; `where` puts the enclosing
// object in the message, as in "response.status". Only presence is tested, so a key holding -1 or
// an empty list passes.
void ExpectKeys(const QJsonObject& object, std::initializer_list<const char*> keys,
                const char* where) {
    for (const char* key : keys) {
        EXPECT_TRUE(object.contains(key)) << where << "." << key;
    }
}

// The fields HAR 1.2 requires of every entry, and its time as the sum of its timings.
void ExpectComplete(const QJsonObject& entry) {
    ExpectKeys(entry, {"startedDateTime", "time", "request", "response", "cache", "timings"},
               "entry");
    ExpectKeys(entry["request"].toObject(),
               {"method", "url", "httpVersion", "cookies", "headers", "queryString", "headersSize",
                "bodySize"},
               "request");
    const QJsonObject response = entry["response"].toObject();
    ExpectKeys(response,
               {"status", "statusText", "httpVersion", "cookies", "headers", "content",
                "redirectURL", "headersSize", "bodySize"},
               "response");
    ExpectKeys(response["content"].toObject(), {"size", "mimeType"}, "content");
    const QJsonObject timings = entry["timings"].toObject();
    ExpectKeys(timings, {"send", "wait", "receive"}, "timings");
    int sum = 0;
    // ssl is part of connect.
    for (const char* phase : {"blocked", "dns", "connect", "send", "wait", "receive"}) {
        // An absent phase reads as -1 through the default of `toInt`, and a phase given as -1
        // looks the same; both add 0. Without the clamp each would take a millisecond off the sum.
        // Phases outside the required three, such as "blocked", may therefore be left out of the
        // entry.
        sum += std::max(timings[phase].toInt(-1), 0);
    }
    EXPECT_EQ(entry["time"].toInt(), sum);
}

// Exports the records with `HarLog`, checks the log as a whole and every entry in it, and returns
// the entries in the log's order. Its checks do not stop the test, and a log that fails to parse
// gives an empty array, so callers assert the size before they index into the result.
QJsonArray Entries(const std::vector<const ExchangeRecord*>& records) {
    QJsonParseError error{};
    const QByteArray har = HarLog(records);
    const QJsonDocument document = QJsonDocument::fromJson(har, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    // Control bytes only as JSON's own white space, the rest UTF-8.
    for (const char c : har) {
        // The cast matters where plain char is signed: a UTF-8 byte such as 0xC3 would be negative
        // there and fail the comparison with 0x20. The message prints the byte as a number since
        // it may have no visible form.
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decoding happens in this conversion to QString, so `hasError` has an answer only after it.
    const QString text = utf8(har);
    EXPECT_FALSE(utf8.hasError());
    const QJsonObject log = document.object()["log"].toObject();
    EXPECT_EQ(log["version"].toString(), "1.2");
    EXPECT_EQ(log["creator"].toObject()["name"].toString(), "Quorvin");
    EXPECT_FALSE(log["creator"].toObject()["version"].toString().isEmpty());
    const QJsonArray entries = log["entries"].toArray();
    for (const QJsonValue entry : entries) {
        ExpectComplete(entry.toObject());
    }
    return entries;
}

// Returns a std::string because the bytes may include NUL; its comparison goes by length and does
// not stop at the first zero byte.
std::string FromBase64(const QJsonValue& value) {
    return QByteArray::fromBase64(value.toString().toLatin1()).toStdString();
}

// Covers three exchanges in one log: a text answer that follows an interim one, a TLS POST with a
// binary answer, and a connection that was refused. One log for all three also shows that entries
// keep the order of the records and that nothing carries over from one to the next.
TEST(HarTest, ReadsBackWithTheBytesExact) {
    const ExchangeRecord get =
        Record("GET /a?b=1 HTTP/1.1\r\nHost: site.test:8080\r\nAccept: */*\r\n\r\n",
               "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Here\r\nContent-Type: text/plain\r\n"
               "Content-Length: 5\r\n\r\nnope!");
    std::string binary = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
    // Each byte value once, which cannot be UTF-8 text, so the content has to come as base64. The
    // answer gives no Content-Length, so its body runs to the close of the connection.
    for (int byte = 0; byte < 256; ++byte) {
        binary += static_cast<char>(byte);
    }
    ExchangeRecord post = Record("POST /json HTTP/1.1\r\nContent-Type: application/json\r\n"
                                 "Content-Length: 7\r\n\r\n{\"a\":1}",
                                 binary);
    post.tls = true;
    post.port = 8443;
    post.report.times.handshakeMs = 10;
    ExchangeRecord refused = Record("GET / HTTP/1.1\r\n\r\n", "");
    refused.report.failure = ExchangeFailure::Refused;
    refused.report.failedStep = ExchangeStep::Connect;
    refused.report.end = ReadEnd::None;
    // With no endpoint there is no peer to name, which is why the third entry must lack both
    // "serverIPAddress" and "connection" instead of holding empty strings.
    refused.report.endpoint.clear();
    refused.report.times = {0, -1, -1, -1, -1, -1};

    const QJsonArray entries = Entries({&get, &post, &refused});
    ASSERT_EQ(entries.size(), 3);

    const QJsonObject first = entries[0].toObject();
    EXPECT_EQ(first["startedDateTime"].toString(), "2023-11-14T22:13:20.123Z");
    const QJsonObject request = first["request"].toObject();
    EXPECT_EQ(request["method"].toString(), "GET");
    EXPECT_EQ(request["url"].toString(), "http://site.test:8080/a?b=1");
    EXPECT_EQ(request["httpVersion"].toString(), "HTTP/1.1");
    const QJsonArray headers = request["headers"].toArray();
    ASSERT_EQ(headers.size(), 2);
    EXPECT_EQ(headers[1].toObject()["name"].toString(), "Accept");
    EXPECT_EQ(headers[1].toObject()["value"].toString(), "*/*");
    // The final answer, not the interim one.
    const QJsonObject response = first["response"].toObject();
    EXPECT_EQ(response["status"].toInt(), 404);
    EXPECT_EQ(response["statusText"].toString(), "Not Here");
    EXPECT_EQ(response["content"].toObject()["text"].toString(), "nope!");
    EXPECT_EQ(response["content"].toObject()["mimeType"].toString(), "text/plain");
    EXPECT_EQ(first["serverIPAddress"].toString(), "127.0.0.1");
    EXPECT_EQ(first["connection"].toString(), "8080");
    const QJsonObject timings = first["timings"].toObject();
    EXPECT_EQ(timings["dns"].toInt(), 1);
    EXPECT_EQ(timings["connect"].toInt(), 2);
    EXPECT_EQ(timings["ssl"].toInt(), -1);
    EXPECT_EQ(timings["send"].toInt(), 3);
    EXPECT_EQ(timings["wait"].toInt(), 40);
    EXPECT_EQ(timings["receive"].toInt(), 5);
    EXPECT_EQ(first["time"].toInt(), 51);

    const QJsonObject second = entries[1].toObject();
    EXPECT_EQ(second["request"].toObject()["url"].toString(), "https://127.0.0.1:8443/json");
    EXPECT_EQ(second["request"].toObject()["postData"].toObject()["text"].toString(), "{\"a\":1}");
    EXPECT_EQ(second["response"].toObject()["httpVersion"].toString(), "HTTP/1.0");
    const QJsonObject content = second["response"].toObject()["content"].toObject();
    EXPECT_EQ(content["encoding"].toString(), "base64");
    // The body starts 4 bytes after the start of the first blank-line sequence, past its two line
    // ends.
    EXPECT_EQ(FromBase64(content["text"]), binary.substr(binary.find("\r\n\r\n") + 4));
    // HAR counts the handshake within connect: 2 ms of connecting and 10 ms of handshake give 12,
    // while "ssl" repeats the 10. The entry's time is thus 1 + 12 + 3 + 40 + 5 = 61, which
    // `ExpectComplete` has already compared with the sum.
    EXPECT_EQ(second["timings"].toObject()["connect"].toInt(), 12);
    EXPECT_EQ(second["timings"].toObject()["ssl"].toInt(), 10);

    const QJsonObject third = entries[2].toObject();
    EXPECT_EQ(third["response"].toObject()["status"].toInt(), 0);
    EXPECT_EQ(third["_quorvinFailure"].toString().toStdString(), "실패: 연결 - 연결 거부됨");
    EXPECT_FALSE(third.contains("serverIPAddress"));
    EXPECT_FALSE(third.contains("connection"));

    // Must list the records in the order given to `Entries`, since the loop pairs them by index.
    // Even the refused exchange needs both base64 fields, the response one being empty.
    const ExchangeRecord* records[] = {&get, &post, &refused};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject entry = entries[i].toObject();
        EXPECT_EQ(FromBase64(entry["_quorvinRequestBase64"]), records[i]->request);
        EXPECT_EQ(FromBase64(entry["_quorvinResponseBase64"]), records[i]->answer.View());
    }
}

// Bytes JSON cannot hold as they are, in names, values and bodies, each way.
TEST(HarTest, IsValidJsonWhateverTheBytes) {
    // The length is given because the string begins with NUL, where a constructor from a plain
    // pointer would stop. The 14 bytes include the literal's closing NUL and match the
    // Content-Length below. Among them, 0xFF and a 0xC3 followed by "(" are not valid UTF-8, while
    // the last three high bytes are a valid U+2028.
    const std::string odd = std::string("\0\x01\x1b\"\\\x7f\xff\xc3(\xe2\x80\xa8\t", 14);
    const ExchangeRecord record =
        Record("POST /" + odd + " HTTP/1.1\r\nX-" + odd + ": " + odd +
                   "\r\nContent-Length: 14\r\n\r\n" + odd,
               "HTTP/1.1 200 " + odd + "\r\nX-" + odd + ": " + odd + "\r\n\r\n" + odd);
    const QJsonArray entries = Entries({&record});
    ASSERT_EQ(entries.size(), 1);
    // How such bytes appear in the readable fields is left open; the base64 copies are what must
    // give them back unchanged.
    EXPECT_EQ(FromBase64(entries[0]["_quorvinRequestBase64"]), record.request);
    EXPECT_EQ(FromBase64(entries[0]["_quorvinResponseBase64"]), record.answer.View());
}

struct UrlCase {
    const char* name;
    std::string host;
    bool tls;
    std::string request;
    std::string url;
    // Last and with a default, so that rows about something else can leave the port out.
    unsigned short port = 8080;
};

// The rows fix these rules. The host comes from the Host field if a URL can take it, otherwise
// from the record; the port is the record's, left out when it is the scheme's own. So "Host: h:81"
// on port 8000 gives h:8000, and 443 is dropped for https but kept for http. IPv6 addresses get
// brackets and lose their zone. An absolute target is kept as written, and "*" or an unreadable
// request leaves no path.
TEST(HarTest, GivesEachRequestAUrl) {
    const UrlCase cases[] = {
        {"IPv6 bare", "::1", false, "GET /x HTTP/1.1\r\n\r\n", "http://[::1]:8080/x"},
        {"IPv6 in brackets", "[::1]", false, "GET /x HTTP/1.1\r\n\r\n", "http://[::1]:8080/x"},
        {"IPv6 with a zone", "fe80::1%eth0", false, "GET / HTTP/1.1\r\n\r\n",
         "http://[fe80::1]:8080/"},
        {"TLS", "127.0.0.1", true, "GET /s HTTP/1.1\r\n\r\n", "https://127.0.0.1:8080/s"},
        {"Host field", "127.0.0.1", true, "GET /s HTTP/1.1\r\nHost: a.test\r\n\r\n",
         "https://a.test:8080/s"},
        // The port is where the exchange went: GET and POST write none in Host.
        {"Host without the port", "127.0.0.1", false, "GET /p HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         "http://127.0.0.1:8000/p", 8000},
        {"Host with another port", "127.0.0.1", false, "GET /p HTTP/1.1\r\nHost: h:81\r\n\r\n",
         "http://h:8000/p", 8000},
        {"Host in brackets", "::1", false, "GET /p HTTP/1.1\r\nHost: [::1]:9\r\n\r\n",
         "http://[::1]:8000/p", 8000},
        {"HTTP's own port", "127.0.0.1", false, "GET /p HTTP/1.1\r\nHost: a.test:80\r\n\r\n",
         "http://a.test/p", 80},
        {"HTTPS's own port", "127.0.0.1", true, "GET /p HTTP/1.1\r\nHost: a.test\r\n\r\n",
         "https://a.test/p", 443},
        {"HTTPS's port over HTTP", "127.0.0.1", false, "GET /p HTTP/1.1\r\nHost: a.test\r\n\r\n",
         "http://a.test:443/p", 443},
        {"address of its own port", "127.0.0.1", false, "GET /p HTTP/1.1\r\n\r\n",
         "http://127.0.0.1/p", 80},
        {"Host field no URL can take", "127.0.0.1", false, "GET /s HTTP/1.1\r\nHost: a b/c\r\n\r\n",
         "http://127.0.0.1:8080/s"},
        {"absolute", "127.0.0.1", false, "GET HTTP://Other.test/p HTTP/1.1\r\nHost: h\r\n\r\n",
         "HTTP://Other.test/p"},
        {"asterisk", "127.0.0.1", false, "OPTIONS * HTTP/1.1\r\nHost: h:81\r\n\r\n",
         "http://h:8080"},
        {"CONNECT", "127.0.0.1", false,
         "CONNECT example.test:443 HTTP/1.1\r\nHost: example.test:443\r\n\r\n",
         "http://example.test:443"},
        {"unreadable", "127.0.0.1", false, "\x01\x02 what\r\n\r\n", "http://127.0.0.1:8080"},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.name);
        // `Record` leaves the endpoint at port 8080 whatever the row says, so the rows with other
        // ports show that the URL takes its port from `record.port`.
        ExchangeRecord record = Record(c.request, "");
        record.host = c.host;
        record.tls = c.tls;
        record.port = c.port;
        const QJsonArray entries = Entries({&record});
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0]["request"]["url"].toString().toStdString(), c.url);
    }
}

TEST(HarTest, ChunkedBodiesComeWithoutTheirFraming) {
    // Two chunks, the second with an extension after its size, then the closing one. The framed
    // form is 30 bytes and the decoded text 11: "bodySize" counts what crossed the wire, the
    // content's "size" what the body holds.
    const std::string chunks = "5\r\nhello\r\n6;x=y\r\n world\r\n0\r\n\r\n";
    const ExchangeRecord record = Record(
        "POST /up HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Type: text/plain\r\n\r\n" +
            chunks,
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks);
    const QJsonArray entries = Entries({&record});
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject request = entries[0]["request"].toObject();
    EXPECT_EQ(request["postData"]["text"].toString(), "hello world");
    EXPECT_EQ(request["bodySize"].toInt(), static_cast<int>(chunks.size()));
    const QJsonObject response = entries[0]["response"].toObject();
    EXPECT_EQ(response["content"]["text"].toString(), "hello world");
    EXPECT_EQ(response["content"]["size"].toInt(), 11);
    EXPECT_EQ(response["bodySize"].toInt(), static_cast<int>(chunks.size()));
}

// A server that does not speak HTTP: no status, and its bytes as the content.
TEST(HarTest, AnAnswerLlhttpCannotReadIsTheContent) {
    const std::string answer = "SSH-2.0-Other\r\n";
    const ExchangeRecord record = Record("GET / HTTP/1.1\r\n\r\n", answer);
    const QJsonArray entries = Entries({&record});
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject response = entries[0]["response"].toObject();
    EXPECT_EQ(response["status"].toInt(), 0);
    EXPECT_EQ(response["content"]["text"].toString().toStdString(), answer);
    EXPECT_EQ(response["content"]["size"].toInt(), static_cast<int>(answer.size()));
    // HAR writes -1 for a size that is not known; with no head parsed, there is no border between
    // head and body to measure from.
    EXPECT_EQ(response["headersSize"].toInt(), -1);
    EXPECT_EQ(response["bodySize"].toInt(), -1);
}

TEST(HarTest, ListsTheQueryAndTheCookies) {
    // The query has an escape, a name without "=", a value without a name, and a fragment that
    // must not end up in the last value. Cookies come from two Cookie fields, and the second
    // Set-Cookie is in lower case with a comma inside its date, which must not split it.
    const ExchangeRecord record =
        Record("GET /p?a=1&b=x%20y&flag&=v#top HTTP/1.1\r\nCookie: s=1; t=2\r\nCookie: u\r\n\r\n",
               "HTTP/1.1 200 OK\r\nSet-Cookie: id=7; Path=/; HttpOnly; Secure\r\n"
               "set-cookie: x=y; domain=a.test; Expires=Wed, 21 Oct 2015 07:28:00 GMT\r\n"
               "Content-Length: 0\r\n\r\n");
    const QJsonArray entries = Entries({&record});
    ASSERT_EQ(entries.size(), 1);
    // Joins name and value with "=", so an entry without a value shows as "flag=" or "u=". Escapes
    // are compared as exported: "x%20y" stays encoded.
    const auto pairs = [](const QJsonValue& list) {
        std::vector<std::string> found;
        for (const QJsonValue pair : list.toArray()) {
            found.push_back(pair["name"].toString().toStdString() + "=" +
                            pair["value"].toString().toStdString());
        }
        return found;
    };
    const QJsonObject request = entries[0]["request"].toObject();
    EXPECT_EQ(pairs(request["queryString"]),
              (std::vector<std::string>{"a=1", "b=x%20y", "flag=", "=v"}));
    EXPECT_EQ(pairs(request["cookies"]), (std::vector<std::string>{"s=1", "t=2", "u="}));
    const QJsonArray cookies = entries[0]["response"]["cookies"].toArray();
    ASSERT_EQ(cookies.size(), 2);
    EXPECT_EQ(cookies[0]["name"].toString(), "id");
    EXPECT_EQ(cookies[0]["value"].toString(), "7");
    EXPECT_EQ(cookies[0]["path"].toString(), "/");
    EXPECT_TRUE(cookies[0]["httpOnly"].toBool());
    EXPECT_TRUE(cookies[0]["secure"].toBool());
    EXPECT_EQ(cookies[1]["name"].toString(), "x");
    EXPECT_EQ(cookies[1]["domain"].toString(), "a.test");
    EXPECT_EQ(cookies[1]["expires"].toString(), "2015-10-21T07:28:00.000Z");
    // An attribute the server did not send is left out of the entry, not written as false.
    EXPECT_FALSE(cookies[1].toObject().contains("httpOnly"));
}

// A device that takes at most so many bytes, and keeps the largest single write.
class TakingDevice : public QIODevice {
public:
    // Opens itself at once, because QIODevice refuses writes to a device that is not open.
    explicit TakingDevice(qint64 most) : m_most(most) { open(QIODevice::WriteOnly); }
    QByteArray taken;
    qint64 largest = 0;

protected:
    qint64 readData(char* /*data*/, qint64 /*size*/) override { return -1; }
    // Takes a write whole or not at all, so `taken` never exceeds `m_most`. A write that ends
    // exactly at the limit still succeeds, which the full-size device below depends on.
    qint64 writeData(const char* data, qint64 size) override {
        if (taken.size() + size > m_most) {
            return -1;
        }
        taken.append(data, size);
        largest = std::max(largest, size);
        return size;
    }

private:
    // Limit on the total over all writes, not on one write.
    qint64 m_most;
};

// The export writes the log an entry at a time, never the whole of it in one piece, and what it
// writes reads as the log built in memory; a device that stops taking bytes stops it.
TEST(HarTest, WritesTheLogAnEntryAtATime) {
    std::vector<ExchangeRecord> records;
    for (int i = 0; i < 4; ++i) {
        records.push_back(
            Record("GET /" + std::to_string(i) + " HTTP/1.1\r\n\r\n",
                   "HTTP/1.1 200 OK\r\n\r\n" + std::string(64 * 1024, static_cast<char>('a' + i))));
    }
    // Pointers are collected only once `records` is complete: adding to the vector can move its
    // elements and would leave earlier pointers dangling.
    std::vector<const ExchangeRecord*> log;
    for (const ExchangeRecord& record : records) {
        log.push_back(&record);
    }
    const QByteArray whole = HarLog(log);
    // Just enough room for the log as built in memory, so the export also fails if it writes more
    // bytes than `HarLog` returns.
    TakingDevice device(whole.size());
    ASSERT_TRUE(WriteHarLog(device, log));
    EXPECT_TRUE(QJsonDocument::fromJson(device.taken) == QJsonDocument::fromJson(whole));
    // The four entries are about equal in size, so a quarter of the log is roughly one entry plus
    // a share of the wrapping. One entry per write stays below that; two joined, or the whole log,
    // would not.
    EXPECT_LT(device.largest, whole.size() / 4);
    // The comparison above would also hold if neither text could be parsed; this shows that the
    // log is valid and has all four entries.
    ASSERT_EQ(Entries(log).size(), 4);

    // Room for about two of the four entries, so the refusal comes partway through the log and has
    // to reach the caller as false.
    TakingDevice half(whole.size() / 2);
    EXPECT_FALSE(WriteHarLog(half, log));
    EXPECT_LE(half.taken.size(), whole.size() / 2);
}

} // namespace
