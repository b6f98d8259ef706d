/*
 * Turns recorded exchanges into the entries of a HAR log and streams them to a device. For each
 * record, Entry has Request and Response cut the raw bytes into messages again, and the smaller
 * helpers turn the cut fields into JSON arrays and strings. What could not be read becomes an
 * empty string, an empty array or -1, so a broken exchange still gives an entry. WriteHarLog
 * writes the outer object by hand around the entries, so its literal indents have to agree with
 * the margins it gives WriteIndented.
 */
#include "har.h"

#include "csock.h"
#include "exchangerecord.h"
#include "exchangestatus.h"
#include "messagecut.h"
#include "version.h"

#include <QBuffer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Bytes that are not UTF-8 turn into replacement characters here, so this suits display; the exact
// bytes need Base64.
QString Text(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString Base64(std::string_view bytes) {
    // fromRawData copies nothing, so the view has to stay alive until toBase64 has made its own
    // array, which it has by the end of this expression.
    return QString::fromLatin1(
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64());
}

bool IsUtf8(std::string_view bytes) {
    // Stateless makes a sequence cut short at the end an error; otherwise the decoder would hold
    // it back, waiting for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder's call gives only a lazy proxy, and making a QString of it runs the decoding.
    // Without this variable hasError would have nothing to report.
    const QString text =
        decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

// Repeated fields each keep an object of their own, in the order of the message.
QJsonArray Headers(const CutMessage& message) {
    QJsonArray headers;
    for (const auto& [name, value] : message.fields) {
        headers.append(QJsonObject{{"name", Text(name)}, {"value", Text(value)}});
    }
    return headers;
}

bool StartsWithNoCase(std::string_view text, std::string_view lower) {
    // Only the text's side is lowered, so the second argument must already be in lower case. The
    // size test comes first because std::equal would otherwise read past a shorter text.
    return text.size() >= lower.size() &&
           std::equal(lower.begin(), lower.end(), text.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

bool SameName(std::string_view name, std::string_view lower) {
    return name.size() == lower.size() && StartsWithNoCase(name, lower);
}

// With repeated fields the first one wins; a missing field gives an empty string.
QString HeaderValue(const CutMessage& message, std::string_view wanted) {
    for (const auto& [name, value] : message.fields) {
        if (SameName(name, wanted)) {
            return Text(value);
        }
    }
    return {};
}

std::string_view TrimmedSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The pieces of a list between its separators, each called with its name and its value (the
// text after the first '=', empty without one).
template <typename Each> void ForEachPair(std::string_view list, char separator, Each each) {
    // For "a=1; b; c=d=e" split at ';' the calls are (a, 1), (b, empty) and (c, d=e), as only the
    // first '=' divides a piece. Empty pieces, as in "a&&b", are passed over.
    while (!list.empty()) {
        const size_t end = list.find(separator);
        const std::string_view piece = TrimmedSpaces(list.substr(0, end));
        const size_t equals = piece.find('=');
        if (!piece.empty()) {
            each(TrimmedSpaces(piece.substr(0, equals)),
                 equals == std::string_view::npos ? std::string_view()
                                                  : TrimmedSpaces(piece.substr(equals + 1)));
        }
        // A separator at the very end leaves an empty list, which ends the loop just as a missing
        // separator does.
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
}

// The target's query as written, in order: HAR viewers list it apart.
QJsonArray QueryString(std::string_view target) {
    QJsonArray query;
    const size_t mark = target.find('?');
    if (mark == std::string_view::npos) {
        return query;
    }
    std::string_view text = target.substr(mark + 1);
    // A fragment is no part of the query: "/p?a=1&b#top" gives a with 1 and b with an empty value.
    // Percent escapes stay as they were written.
    text = text.substr(0, text.find('#'));
    ForEachPair(text, '&', [&](std::string_view name, std::string_view value) {
        query.append(QJsonObject{{"name", Text(name)}, {"value", Text(value)}});
    });
    return query;
}

// The pairs of several Cookie fields go into one array, in the order they stand in the message.
QJsonArray RequestCookies(const CutMessage& request) {
    QJsonArray cookies;
    for (const auto& [field, value] : request.fields) {
        if (SameName(field, "cookie")) {
            ForEachPair(value, ';', [&](std::string_view name, std::string_view text) {
                cookies.append(QJsonObject{{"name", Text(name)}, {"value", Text(text)}});
            });
        }
    }
    return cookies;
}

// Each Set-Cookie's name and value, and the attributes HAR has a place for.
QJsonArray AnswerCookies(const CutMessage& answer) {
    QJsonArray cookies;
    for (const auto& [field, value] : answer.fields) {
        if (!SameName(field, "set-cookie")) {
            continue;
        }
        QJsonObject cookie;
        ForEachPair(value, ';', [&](std::string_view name, std::string_view text) {
            // The first pair is the cookie itself whatever its name, so a cookie called "path" is
            // not mistaken for the attribute. Later pairs matching no branch, such as Max-Age, are
            // dropped.
            if (!cookie.contains("name")) {
                cookie = {{"name", Text(name)}, {"value", Text(text)}};
            } else if (SameName(name, "path") || SameName(name, "domain")) {
                cookie[SameName(name, "path") ? "path" : "domain"] = Text(text);
            } else if (SameName(name, "expires")) {
                // An HTTP date, always in GMT.
                QDateTime when = QLocale::c().toDateTime(Text(text).replace('-', ' '),
                                                         "ddd, dd MMM yyyy HH:mm:ss 'GMT'");
                // The parse reads the clock as local time; this relabels it as UTC without
                // shifting it, so 10:18:14 GMT stays 10:18:14. The dashes of a date such as
                // 09-Jun-2021 were made spaces before, so that one format fits both spellings.
                when.setTimeZone(QTimeZone::utc());
                if (when.isValid()) {
                    cookie["expires"] = when.toUTC().toString(Qt::ISODateWithMs);
                }
            } else if (SameName(name, "httponly") || SameName(name, "secure")) {
                cookie[SameName(name, "secure") ? "secure" : "httpOnly"] = true;
            }
        });
        // A field with no pairs in it, such as an empty one, adds no cookie.
        if (!cookie.isEmpty()) {
            cookies.append(cookie);
        }
    }
    return cookies;
}

QString Version(const CutMessage& message) {
    return message.versionMinor < 0 ? QString()
                                    : QStringLiteral("HTTP/1.%1").arg(message.versionMinor);
}

// The body's bytes: as text when they are UTF-8, else in base64 as HAR allows.
QJsonObject Content(std::string_view body, const QString& mimeType) {
    // The size is that of the bytes given, before any base64, which would make the text about a
    // third longer.
    QJsonObject content{{"size", static_cast<qint64>(body.size())}, {"mimeType", mimeType}};
    if (IsUtf8(body)) {
        content["text"] = Text(body);
    } else {
        content["text"] = Base64(body);
        content["encoding"] = "base64";
    }
    return content;
}

// The body's bytes as they went over the wire, framing included.
std::string_view WireBody(std::string_view bytes, const CutMessage& message) {
    // A negative headEnd means that the head never ended, so there is no body; a negative end
    // means that the message was still open, so the body runs to the last byte. With headEnd 100
    // and end 150 the result is the 50 bytes from offset 100.
    if (message.headEnd < 0) {
        return {};
    }
    const auto from = static_cast<size_t>(message.headEnd);
    const size_t to = message.end >= 0 ? static_cast<size_t>(message.end) : bytes.size();
    // substr throws when its start lies past the end, hence the clamp on from; a length that is
    // too long it cuts by itself.
    return bytes.substr(std::min(from, bytes.size()), to > from ? to - from : 0);
}

// The messages llhttp reads, each keeping its body without a chunked framing.
CutReading CutWhole(MessageCut& cut, std::string_view bytes) {
    cut.KeepBodies();
    cut.Feed(bytes);
    cut.Finish();
    return cut.TakeReading();
}

// Text a URL can take as its host and port: a Host field of spaces or slashes would make the
// URL another one, or none.
bool IsAuthority(std::string_view text) {
    // The characters '/', '?', '#' and '@' are missing on purpose of the check: each would end the
    // host or turn what stands before it into user information. Brackets and ':' are there for
    // IPv6 literals and ports.
    static constexpr std::string_view kAllowed = "-._~!$&'()*+,;=:[]%";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               kAllowed.find(c) != std::string_view::npos;
    });
}

// The host of a Host field without its port: an IPv6 literal keeps its brackets, and gets them
// when written bare.
std::string HostName(const std::string& host) {
    // "[::1]:8080" gives "[::1]", and "example.com:8080" gives "example.com". The bare IPv6 case
    // has to come before the cut at the first ':', which would leave nothing of "::1".
    const size_t close = host.find(']');
    if (host.starts_with('[') && close != std::string::npos) {
        return host.substr(0, close + 1);
    }
    std::string bracketed;
    if (SockBracketBareIpv6(host.c_str(), &bracketed) == 1) {
        return bracketed;
    }
    return host.substr(0, host.find(':'));
}

QString Url(const ExchangeRecord& record, const CutMessage& request) {
    const std::string_view target = request.target;
    // A target that is already a whole URL, as sent to a proxy, is taken as written, and neither
    // the Host field nor the connected port has a say. One with white space in it goes on to be
    // treated like the other forms.
    if ((StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://")) &&
        target.find_first_of(" \t\r\n") == std::string_view::npos) {
        return Text(target);
    }
    const std::string scheme = record.tls ? "https://" : "http://";
    // CONNECT names a host and port instead of a path, so the target itself becomes the authority.
    if (request.method == "CONNECT" && IsAuthority(target)) {
        return Text(scheme + std::string(target));
    }
    // An address typed bare or in brackets; a zone has no place in a URL's host.
    std::string address = record.host;
    SockBracketBareIpv6(record.host.c_str(), &address);
    // The port is where the exchange went, as GET and POST write none in Host; the scheme's
    // own goes without saying.
    const unsigned short standard = record.tls ? 443 : 80;
    const std::string authority =
        (request.hasHost && IsAuthority(request.host) ? HostName(request.host) : address) +
        (record.port == 0 || record.port == standard ? "" : ":" + std::to_string(record.port));
    // "*", and a target llhttp could not read, name the server alone.
    return Text(scheme + authority + (target.starts_with('/') ? std::string(target) : ""));
}

// Only the first message in the bytes is described; anything sent after it shows up in the base64
// copy alone. When no message was read, an empty CutMessage fills the fields.
QJsonObject Request(const ExchangeRecord& record) {
    MessageCut cut(MessageCut::Kind::Requests);
    const CutReading reading = CutWhole(cut, record.request);
    const CutMessage first = reading.messages.empty() ? CutMessage{} : reading.messages.front();
    QJsonObject request{{"method", Text(first.method)},
                        {"url", Url(record, first)},
                        {"httpVersion", Version(first)},
                        {"cookies", RequestCookies(first)},
                        {"headers", Headers(first)},
                        {"queryString", QueryString(first.target)},
                        {"headersSize", first.headEnd < 0 ? -1 : first.headEnd - first.begin},
                        {"bodySize", static_cast<qint64>(WireBody(record.request, first).size())}};
    // The body here has no chunked framing, while bodySize above counts the framing, so the two
    // can differ in length. Without a body the postData key is left out.
    if (!first.body.empty()) {
        const QJsonObject content = Content(first.body, HeaderValue(first, "content-type"));
        request["postData"] = QJsonObject{
            {"mimeType", content["mimeType"]}, {"text", content["text"]}, {"params", QJsonArray()}};
    }
    return request;
}

QJsonObject Response(const ExchangeRecord& record) {
    const std::string_view bytes = record.answer.View();
    // How an answer is framed depends on the request: one to HEAD has no body whatever its
    // Content-Length says. So the cut is given what was asked before it sees the answer's bytes.
    MessageCut cut(ReadRequests(record.request));
    const CutReading reading = CutWhole(cut, bytes);
    const CutMessage* found = reading.FinalAnswer();
    const CutMessage answer = found != nullptr ? *found : CutMessage{};
    // Bytes with no head llhttp can read are shown whole.
    const bool read = answer.headEnd >= 0;
    // Offsets count from the start of all the bytes received, so begin is subtracted: a final
    // answer that starts at 25, after an interim one, with its head ending at 225 has 200 bytes of
    // headers. When no head was read, both sizes are -1 and the content holds everything received.
    return {{"status", answer.status},
            {"statusText", Text(answer.reason)},
            {"httpVersion", Version(answer)},
            {"cookies", AnswerCookies(answer)},
            {"headers", Headers(answer)},
            {"content", Content(read ? std::string_view(answer.body) : bytes,
                                HeaderValue(answer, "content-type"))},
            {"redirectURL", HeaderValue(answer, "location")},
            {"headersSize", read ? answer.headEnd - answer.begin : -1},
            {"bodySize", read ? static_cast<qint64>(WireBody(bytes, answer).size()) : -1}};
}

// HAR's phases: send, wait and receive may not be -1. The TLS handshake counts in connect too,
// as HAR says.
QJsonObject Timings(const ExchangeTimes& times) {
    const auto given = [](int ms) { return std::max(ms, 0); };
    // Without a connect time the phase is -1 even if a handshake time is there. Otherwise 20 ms to
    // connect and 35 ms of handshake give 55, and a handshake of -1 adds nothing.
    const int connect = times.connectMs < 0 ? -1 : times.connectMs + given(times.handshakeMs);
    // dns and ssl go out as they are, since HAR allows -1 there for a phase that did not apply;
    // the last three are raised to 0.
    return {{"blocked", -1},
            {"dns", times.lookupMs},
            {"connect", connect},
            {"ssl", times.handshakeMs},
            {"send", given(times.sendMs)},
            {"wait", given(times.firstByteMs)},
            {"receive", given(times.lastByteMs)}};
}

// The connected address without its port, and the port.
std::pair<QString, QString> ServerAddress(const std::string& endpoint) {
    // The last ':' divides the port off, since an IPv6 address has colons of its own: "[::1]:443"
    // gives "::1" and "443". Without a colon all of it is the address and the port stays empty.
    const size_t colon = endpoint.rfind(':');
    std::string address = colon == std::string::npos ? endpoint : endpoint.substr(0, colon);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
    }
    return {Text(address),
            colon == std::string::npos ? QString() : Text(endpoint.substr(colon + 1))};
}

QJsonObject Entry(const ExchangeRecord& record) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(record.started.time_since_epoch())
            .count();
    // HAR leaves names that begin with an underscore to the writing program, and readers pass over
    // those they do not know.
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
        // HAR names the connection by a port, the server's here.
        const auto [address, port] = ServerAddress(record.report.endpoint);
        entry["serverIPAddress"] = address;
        if (!port.isEmpty()) {
            entry["connection"] = port;
        }
    }
    // The failure key is present only for an exchange that failed, while the status text below
    // goes into every entry.
    if (record.report.failure != ExchangeFailure::None) {
        entry["_quorvinFailure"] = Text(ExchangeFailureText(record.report));
    }
    entry["_quorvinStatus"] = Text(ExchangeStatusText(record.report));
    return entry;
}

// A short write counts as a failure, as does the -1 of a device error.
bool Write(QIODevice& out, std::string_view text) {
    return out.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
}

// The object as QJsonDocument indents it, its lines after the first indented so much more, as
// they would be inside the log; without the last line end.
bool WriteIndented(QIODevice& out, const QJsonObject& object, int indent) {
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Indented);
    const std::string margin(static_cast<size_t>(indent), ' ');
    // toJson ends its text with a line end, which is left off here so that the caller can put a
    // comma or a bracket right after the object.
    const std::string_view text(json.constData(), static_cast<size_t>(json.size()) - 1);
    size_t from = 0;
    // Each line goes out with its line end and then the margin for the next. JSON escapes a line
    // end inside a string, so a raw one is always layout and the margin never gets into a value.
    for (size_t end; (end = text.find('\n', from)) != std::string_view::npos; from = end + 1) {
        if (!Write(out, text.substr(from, end + 1 - from)) || !Write(out, margin)) {
            return false;
        }
    }
    return Write(out, text.substr(from));
}

} // namespace

bool WriteHarLog(QIODevice& out, const std::vector<const ExchangeRecord*>& records) {
    const QJsonObject creator{{"name", "Quorvin"}, {"version", QUORVIN_VERSION}};
    // The chain stops at the first write that fails, and what was written before it stays in the
    // device. The creator's margin of 8 is the indent of its key in the literal.
    bool written = Write(out, "{\n    \"log\": {\n        \"creator\": ") &&
                   WriteIndented(out, creator, 8) && Write(out, ",\n        \"entries\": [");
    // An entry is built, written and released within one pass, so memory holds the JSON of one
    // record at a time. The comma goes before each entry but the first, which leaves none after
    // the last.
    for (size_t i = 0; written && i < records.size(); ++i) {
        written = Write(out, i == 0 ? "\n            " : ",\n            ") &&
                  WriteIndented(out, Entry(*records[i]), 12);
    }
    // With no records the bracket closes right after the opening one, giving "[]".
    return written && Write(out, records.empty() ? "]" : "\n        ]") &&
           Write(out, ",\n        \"pages\": [],\n        \"version\": \"1.2\"\n    }\n}\n");
}

QByteArray HarLog(const std::vector<const ExchangeRecord*>& records) {
    QBuffer log;
    log.open(QIODevice::WriteOnly);
    WriteHarLog(log, records);
    // Returned by value, the array shares its data with the buffer's and stays valid once the
    // buffer is gone.
    return log.data();
}
