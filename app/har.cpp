#include "har.h"

#include "exchangerecord.h"
#include "exchangestatus.h"
#include "messagecut.h"
#include "version.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <string_view>

namespace {

QString Text(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString Base64(std::string_view bytes) {
    return QString::fromLatin1(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64());
}

bool IsUtf8(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text =
        decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

QJsonArray Headers(const CutMessage& message) {
    QJsonArray headers;
    for (const auto& [name, value] : message.fields) {
        headers.append(QJsonObject{{"name", Text(name)}, {"value", Text(value)}});
    }
    return headers;
}

QString HeaderValue(const CutMessage& message, std::string_view wanted) {
    for (const auto& [name, value] : message.fields) {
        if (name.size() == wanted.size() &&
            std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            })) {
            return Text(value);
        }
    }
    return {};
}

QString Version(const CutMessage& message) {
    return message.versionMinor < 0 ? QString()
                                    : QStringLiteral("HTTP/1.%1").arg(message.versionMinor);
}

// The body's bytes: as text when they are UTF-8, else in base64 as HAR allows.
QJsonObject Content(std::string_view body, const QString& mimeType) {
    QJsonObject content{{"size", static_cast<qint64>(body.size())}, {"mimeType", mimeType}};
    if (IsUtf8(body)) {
        content["text"] = Text(body);
    } else {
        content["text"] = Base64(body);
        content["encoding"] = "base64";
    }
    return content;
}

std::string_view Body(std::string_view bytes, const CutMessage& message) {
    if (message.headEnd < 0) {
        return {};
    }
    const auto from = static_cast<size_t>(message.headEnd);
    const size_t to = message.end >= 0 ? static_cast<size_t>(message.end) : bytes.size();
    return bytes.substr(std::min(from, bytes.size()), to > from ? to - from : 0);
}

QString Url(const ExchangeRecord& record, const CutMessage& request) {
    if (request.target.starts_with("http://") || request.target.starts_with("https://")) {
        return Text(request.target);
    }
    const bool v6 = record.host.find(':') != std::string::npos;
    const std::string authority =
        request.hasHost && !request.host.empty()
            ? request.host
            : (v6 ? "[" + record.host + "]" : record.host) + ":" + std::to_string(record.port);
    return Text((record.tls ? "https://" : "http://") + authority + request.target);
}

QJsonObject Request(const ExchangeRecord& record) {
    const CutReading reading = ReadRequests(record.request);
    const CutMessage first = reading.messages.empty() ? CutMessage{} : reading.messages.front();
    const std::string_view body = Body(record.request, first);
    QJsonObject request{{"method", Text(first.method)},
                        {"url", Url(record, first)},
                        {"httpVersion", Version(first)},
                        {"cookies", QJsonArray()},
                        {"headers", Headers(first)},
                        {"queryString", QJsonArray()},
                        {"headersSize", first.headEnd < 0 ? -1 : first.headEnd - first.begin},
                        {"bodySize", static_cast<qint64>(body.size())}};
    if (!body.empty()) {
        const QJsonObject content = Content(body, HeaderValue(first, "content-type"));
        request["postData"] = QJsonObject{
            {"mimeType", content["mimeType"]}, {"text", content["text"]}, {"params", QJsonArray()}};
    }
    return request;
}

QJsonObject Response(const ExchangeRecord& record) {
    const std::string_view bytes = record.answer.View();
    const CutReading requests = ReadRequests(record.request);
    MessageCut cut(requests);
    cut.Feed(bytes);
    cut.Finish();
    // The first final answer; an interim 100 Continue is not the answer.
    CutMessage answer;
    for (const CutMessage& message : cut.Reading().messages) {
        if (!message.Interim() && message.headEnd >= 0) {
            answer = message;
            break;
        }
    }
    const std::string_view body = Body(bytes, answer);
    return {{"status", answer.status},
            {"statusText", Text(answer.reason)},
            {"httpVersion", Version(answer)},
            {"cookies", QJsonArray()},
            {"headers", Headers(answer)},
            {"content", Content(body, HeaderValue(answer, "content-type"))},
            {"redirectURL", HeaderValue(answer, "location")},
            {"headersSize", answer.headEnd < 0 ? -1 : answer.headEnd - answer.begin},
            {"bodySize", answer.headEnd < 0 ? -1 : static_cast<qint64>(body.size())}};
}

// HAR's phases: send, wait and receive may not be -1. The TLS handshake counts in connect too,
// as HAR says.
QJsonObject Timings(const ExchangeTimes& times) {
    const auto given = [](int ms) { return std::max(ms, 0); };
    const int connect = times.connectMs < 0 ? -1 : times.connectMs + given(times.handshakeMs);
    return {{"blocked", -1},
            {"dns", times.lookupMs},
            {"connect", connect},
            {"ssl", times.handshakeMs},
            {"send", given(times.sendMs)},
            {"wait", given(times.firstByteMs)},
            {"receive", given(times.lastByteMs)}};
}

// The connected address without its port.
QString ServerAddress(const std::string& endpoint) {
    const size_t colon = endpoint.rfind(':');
    std::string address = colon == std::string::npos ? endpoint : endpoint.substr(0, colon);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
    }
    return Text(address);
}

QJsonObject Entry(const ExchangeRecord& record) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(record.started.time_since_epoch())
            .count();
    QJsonObject entry{
        {"startedDateTime",
         QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs)},
        {"time", ExchangeTotalMs(record.report.times)},
        {"request", Request(record)},
        {"response", Response(record)},
        {"cache", QJsonObject()},
        {"timings", Timings(record.report.times)},
        {"_quorvinRequestBase64", Base64(record.request)},
        {"_quorvinResponseBase64", Base64(record.answer.View())},
    };
    if (!record.report.endpoint.empty()) {
        entry["serverIPAddress"] = ServerAddress(record.report.endpoint);
    }
    if (record.report.failure != ExchangeFailure::None) {
        entry["_quorvinFailure"] = Text(ExchangeFailureText(record.report));
    }
    entry["_quorvinStatus"] = Text(ExchangeStatusText(record.report));
    return entry;
}

} // namespace

QByteArray HarLog(const std::vector<const ExchangeRecord*>& records) {
    QJsonArray entries;
    for (const ExchangeRecord* record : records) {
        entries.append(Entry(*record));
    }
    const QJsonObject log{
        {"version", "1.2"},
        {"creator", QJsonObject{{"name", "Quorvin"}, {"version", QUORVIN_VERSION}}},
        {"pages", QJsonArray()},
        {"entries", entries},
    };
    return QJsonDocument(QJsonObject{{"log", log}}).toJson(QJsonDocument::Indented);
}
