// The HAR export read back: its fields as llhttp reads the bytes, the timings, and the exact
// bytes each way in base64.
#include "exchangerecord.h"
#include "har.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ExchangeRecord Record(std::string request, std::string answer) {
    ExchangeRecord record;
    record.started =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123));
    record.host = "127.0.0.1";
    record.port = 8080;
    record.request = std::move(request);
    record.answer = SharedBytes(std::move(answer));
    record.report.received = static_cast<int>(record.answer.View().size());
    record.report.endpoint = "127.0.0.1:8080";
    record.report.end = ReadEnd::Closed;
    record.report.times = {1, 2, -1, 3, 40, 5};
    return record;
}

QJsonArray Entries(const std::vector<const ExchangeRecord*>& records) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(HarLog(records), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject log = document.object()["log"].toObject();
    EXPECT_EQ(log["version"].toString(), "1.2");
    EXPECT_EQ(log["creator"].toObject()["name"].toString(), "Quorvin");
    return log["entries"].toArray();
}

std::string FromBase64(const QJsonValue& value) {
    return QByteArray::fromBase64(value.toString().toLatin1()).toStdString();
}

TEST(HarTest, ReadsBackWithTheBytesExact) {
    const ExchangeRecord get =
        Record("GET /a?b=1 HTTP/1.1\r\nHost: site.test:8080\r\nAccept: */*\r\n\r\n",
               "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Here\r\nContent-Type: text/plain\r\n"
               "Content-Length: 5\r\n\r\nnope!");
    std::string binary = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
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
    EXPECT_EQ(FromBase64(content["text"]), binary.substr(binary.find("\r\n\r\n") + 4));
    EXPECT_EQ(second["timings"].toObject()["connect"].toInt(), 12);
    EXPECT_EQ(second["timings"].toObject()["ssl"].toInt(), 10);

    const QJsonObject third = entries[2].toObject();
    EXPECT_EQ(third["response"].toObject()["status"].toInt(), 0);
    EXPECT_EQ(third["_quorvinFailure"].toString().toStdString(), "실패: 연결 - 연결 거부됨");
    EXPECT_FALSE(third.contains("serverIPAddress"));

    const ExchangeRecord* records[] = {&get, &post, &refused};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject entry = entries[i].toObject();
        EXPECT_EQ(FromBase64(entry["_quorvinRequestBase64"]), records[i]->request);
        EXPECT_EQ(FromBase64(entry["_quorvinResponseBase64"]), records[i]->answer.View());
    }
}

} // namespace
