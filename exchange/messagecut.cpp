#include "messagecut.h"

#include <arpa/inet.h>
#include <llhttp.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

// A pause in a callback makes llhttp say where it stopped, which is how the events learn their
// offsets: a message begins there, its head or the message ends there.
enum class Event { None, Begin, HeadEnd, Complete };

bool SameName(std::string_view name, std::string_view lower) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
        name.remove_suffix(1);
    }
    return name.size() == lower.size() &&
           std::equal(name.begin(), name.end(), lower.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Bare line ends in a head's bytes, which llhttp reads without a word.
unsigned LineEndOddities(std::string_view head) {
    unsigned odd = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '\n' && (i == 0 || head[i - 1] != '\r')) {
            odd |= kOddBareLf;
        } else if (head[i] == '\r' && (i + 1 == head.size() || head[i + 1] != '\n')) {
            odd |= kOddBareCr;
        }
    }
    return odd;
}

} // namespace

struct MessageCut::Reader {
    llhttp_t parser{};
    llhttp_settings_t settings{};
    MessageCut* owner = nullptr;
    MessageCut::Kind kind = MessageCut::Kind::Answers;
    std::vector<bool> heads;
    std::vector<bool> connects;
    const char* base = nullptr;
    Event event = Event::None;
    // Finish has no position to give: the events it raises end at the stream's end.
    bool finishing = false;
    // The field being read: its name, its value and where the value's last piece ended.
    std::string field;
    std::string value;
    int valueAt = -1;
    int valueEnd = -1;
    bool folded = false;
    bool encoding = false;
    bool keepBodies = false;
    // A second Content-Length is being read: the length before it, and whether it differed.
    bool repeatedLength = false;
    std::uint64_t firstLength = 0;
    bool refusedLength = false;
    // llhttp stopped just after a CR: a bare CR unless an LF follows.
    bool crBeforeStuck = false;
    // llhttp stopped at a comma in a Content-Length: a list, whose lengths are compared once
    // its line is whole.
    bool lengthListDue = false;

    static Reader& Of(llhttp_t* parser) { return *static_cast<Reader*>(parser->data); }
    CutMessage& Current() { return owner->m_reading.messages.back(); }
    int Offset(const char* at) const { return static_cast<int>(at - base); }

    int Pause(Event what) {
        if (finishing) {
            Apply(what, owner->m_reading.read);
            return 0;
        }
        event = what;
        return HPE_PAUSED;
    }

    void Apply(Event what, int at);
    void HeadComplete(int at);
    bool FieldComplete();
    void TakeLengthList(std::string_view stream);

    static int OnBegin(llhttp_t* parser) {
        Reader& reader = Of(parser);
        reader.owner->m_reading.messages.emplace_back();
        reader.encoding = false;
        return reader.Pause(Event::Begin);
    }
    static int OnUrl(llhttp_t* parser, const char* at, size_t length) {
        Of(parser).Current().target.append(at, length);
        return 0;
    }
    static int OnStatus(llhttp_t* parser, const char* at, size_t length) {
        Of(parser).Current().reason.append(at, length);
        return 0;
    }
    static int OnField(llhttp_t* parser, const char* at, size_t length) {
        Of(parser).field.append(at, length);
        return 0;
    }
    static int OnFieldComplete(llhttp_t* parser) {
        Reader& reader = Of(parser);
        if (!reader.field.empty() && (reader.field.back() == ' ' || reader.field.back() == '\t')) {
            reader.Current().oddities |= kOddSpaceBeforeColon;
        }
        // llhttp refuses any second Content-Length; one that only repeats the first gives the
        // same length, which is read on (FieldComplete tells).
        if ((parser->flags & F_CONTENT_LENGTH) != 0 && SameName(reader.field, "content-length")) {
            reader.repeatedLength = true;
            reader.firstLength = parser->content_length;
            // llhttp adds the digits to what it holds.
            parser->content_length = 0;
            parser->flags &= static_cast<decltype(parser->flags)>(~F_CONTENT_LENGTH);
        }
        return 0;
    }
    static int OnValue(llhttp_t* parser, const char* at, size_t length) {
        Reader& reader = Of(parser);
        const int offset = reader.Offset(at);
        // A piece that does not go on where the last one ended follows a line break.
        if (reader.valueEnd >= 0 && offset != reader.valueEnd) {
            reader.Current().oddities |= kOddObsFold;
            reader.folded = true;
        }
        if (reader.valueAt < 0) {
            reader.valueAt = offset;
        }
        reader.valueEnd = offset + static_cast<int>(length);
        reader.value.append(at, length);
        return 0;
    }
    static int OnValueComplete(llhttp_t* parser) { return Of(parser).FieldComplete() ? 0 : -1; }
    static int OnHeadersComplete(llhttp_t* parser) {
        Reader& reader = Of(parser);
        CutMessage& message = reader.Current();
        message.status = reader.kind == MessageCut::Kind::Answers ? parser->status_code : 0;
        if (reader.kind == MessageCut::Kind::Answers) {
            // The answer to a HEAD, a 1xx, 204 and 304 end at their head whatever their fields
            // say.
            const auto final = static_cast<size_t>(reader.owner->m_reading.FinalAnswers());
            const bool head = final < reader.heads.size() && reader.heads[final];
            const bool connect = final < reader.connects.size() && reader.connects[final];
            if (head || message.Interim() || message.status == 204 || message.status == 304) {
                parser->flags |= F_SKIPBODY;
            }
            // After a 101 (with or without its Upgrade field) or a tunnel's 2xx the bytes are
            // another protocol's; llhttp stops there as it does after an Upgrade request.
            if (message.status == 101 || (connect && message.status / 100 == 2)) {
                parser->flags |= F_SKIPBODY;
                parser->upgrade = 1;
            }
        }
        return reader.Pause(Event::HeadEnd);
    }
    static int OnBody(llhttp_t* parser, const char* at, size_t length) {
        Reader& reader = Of(parser);
        reader.Current().bodyRead += static_cast<long long>(length);
        if (reader.keepBodies) {
            reader.Current().body.append(at, length);
        }
        return 0;
    }
    static int OnComplete(llhttp_t* parser) { return Of(parser).Pause(Event::Complete); }
};

// False where the message cannot be read on: a second Content-Length that differs.
bool MessageCut::Reader::FieldComplete() {
    CutMessage& message = Current();
    if (repeatedLength) {
        repeatedLength = false;
        if (parser.content_length != firstLength) {
            message.oddities |= kOddTwoLengths;
            refusedLength = true;
        }
    }
    const std::string_view written = Trimmed(value);
    message.fields.emplace_back(field, written);
    if (SameName(field, "content-length")) {
        // The value's pieces follow one another unless it is folded; the white space around it
        // is not its.
        const size_t lead = value.find_first_not_of(" \t");
        message.lengthSpans.push_back(
            {valueAt < 0 ? -1 : valueAt + static_cast<int>(lead == std::string::npos ? 0 : lead),
             static_cast<int>(written.size()), folded});
        message.lengths.emplace_back(written);
    } else if (SameName(field, "host") && !message.hasHost) {
        message.hasHost = true;
        message.host = std::string(written);
    } else if (SameName(field, "transfer-encoding")) {
        encoding = true;
    }
    field.clear();
    value.clear();
    valueAt = -1;
    valueEnd = -1;
    folded = false;
    return !refusedLength;
}

void MessageCut::Reader::HeadComplete(int at) {
    CutMessage& message = Current();
    message.headEnd = at;
    message.versionMinor = parser.http_minor;
    if (kind == MessageCut::Kind::Requests) {
        message.method = llhttp_method_name(static_cast<llhttp_method_t>(parser.method));
    }
    message.oddities |= LineEndOddities(
        std::string_view(base + message.begin, static_cast<size_t>(at - message.begin)));
    const bool hasLength = (parser.flags & F_CONTENT_LENGTH) != 0;
    if (hasLength) {
        message.length = parser.content_length;
    }
    if (hasLength && encoding) {
        message.oddities |= kOddLengthAndEncoding;
    }
    if ((parser.flags & F_SKIPBODY) != 0) {
        message.bodyEnd = BodyEnd::HeadOnly;
    } else if ((parser.flags & F_CHUNKED) != 0) {
        message.bodyEnd = BodyEnd::Chunked;
    } else if (hasLength) {
        message.bodyEnd = message.length > 0 || kind == MessageCut::Kind::Answers
                              ? BodyEnd::ContentLength
                              : BodyEnd::HeadOnly;
    } else {
        message.bodyEnd =
            llhttp_message_needs_eof(&parser) != 0 ? BodyEnd::Close : BodyEnd::HeadOnly;
    }
}

void MessageCut::Reader::Apply(Event what, int at) {
    CutMessage& message = Current();
    switch (what) {
    case Event::Begin:
        message.begin = at;
        break;
    case Event::HeadEnd:
        HeadComplete(at);
        break;
    case Event::Complete:
        message.complete = true;
        message.end = at;
        if (!message.Interim()) {
            ++owner->m_reading.finalAnswers;
        }
        break;
    case Event::None:
        break;
    }
}

// llhttp reads no list in a Content-Length ("5, 5"), lenient or not. Lengths that differ in it
// are two that differ; the same one repeated is only what llhttp could not read.
void MessageCut::Reader::TakeLengthList(std::string_view stream) {
    const auto at = static_cast<size_t>(owner->m_reading.stuckAt);
    const size_t lineEnd = stream.find_first_of("\r\n", at);
    const size_t colon = stream.rfind(':', at);
    if (lineEnd == std::string_view::npos || colon == std::string_view::npos) {
        return;
    }
    lengthListDue = false;
    std::string_view list = stream.substr(colon + 1, lineEnd - colon - 1);
    std::string first;
    while (!list.empty()) {
        const size_t comma = std::min(list.find(','), list.size());
        std::string_view length = Trimmed(list.substr(0, comma));
        list.remove_prefix(std::min(comma + 1, list.size()));
        const bool digits =
            !length.empty() &&
            std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) {
            return;
        }
        length.remove_prefix(std::min(length.find_first_not_of('0'), length.size() - 1));
        if (first.empty()) {
            first = length;
        } else if (length != first) {
            Current().oddities |= kOddTwoLengths;
        }
    }
}

MessageCut::MessageCut(Kind kind, std::vector<bool> heads) : m_reader(std::make_unique<Reader>()) {
    Reader& reader = *m_reader;
    reader.owner = this;
    reader.kind = kind;
    reader.heads = std::move(heads);
    llhttp_settings_init(&reader.settings);
    reader.settings.on_message_begin = Reader::OnBegin;
    reader.settings.on_url = Reader::OnUrl;
    reader.settings.on_status = Reader::OnStatus;
    reader.settings.on_header_field = Reader::OnField;
    reader.settings.on_header_field_complete = Reader::OnFieldComplete;
    reader.settings.on_header_value = Reader::OnValue;
    reader.settings.on_header_value_complete = Reader::OnValueComplete;
    reader.settings.on_headers_complete = Reader::OnHeadersComplete;
    reader.settings.on_body = Reader::OnBody;
    reader.settings.on_message_complete = Reader::OnComplete;
    llhttp_init(&reader.parser, kind == Kind::Requests ? HTTP_REQUEST : HTTP_RESPONSE,
                &reader.settings);
    reader.parser.data = &reader;
    // A tester wants to see what the server sent, so llhttp reads on where it would refuse:
    // odd field values, Content-Length beside Transfer-Encoding, messages after a close.
    llhttp_set_lenient_headers(&reader.parser, 1);
    llhttp_set_lenient_chunked_length(&reader.parser, 1);
    llhttp_set_lenient_keep_alive(&reader.parser, 1);
    llhttp_set_lenient_transfer_encoding(&reader.parser, 1);
}

MessageCut::MessageCut(const CutReading& requests)
    : MessageCut(Kind::Answers, HeadRequests(requests)) {
    for (const CutMessage& message : requests.messages) {
        m_reader->connects.push_back(message.method == "CONNECT");
    }
}

MessageCut::~MessageCut() = default;

void MessageCut::KeepBodies() {
    m_reader->keepBodies = true;
}

void MessageCut::Execute(const char* base, const char* from, const char* to) {
    Reader& reader = *m_reader;
    reader.base = base;
    const char* at = from;
    // Each turn either ends the bytes or passes one event, of which a message has three.
    while (true) {
        reader.event = Event::None;
        const llhttp_errno_t result =
            llhttp_execute(&reader.parser, at, static_cast<size_t>(to - at));
        if (result == HPE_OK) {
            return;
        }
        const char* stop = llhttp_get_error_pos(&reader.parser);
        if (result == HPE_PAUSED && reader.event != Event::None) {
            reader.Apply(reader.event, reader.Offset(stop));
            llhttp_resume(&reader.parser);
            at = stop;
            continue;
        }
        if (result == HPE_PAUSED_UPGRADE) {
            m_reading.switched = true;
            m_reading.switchedAt = reader.Offset(stop);
            return;
        }
        m_reading.stuck = true;
        m_reading.stuckAt = stop != nullptr ? reader.Offset(stop) : static_cast<int>(to - base);
        // llhttp's own words for what it refuses at once.
        m_reading.why = reader.refusedLength ? "Duplicate Content-Length"
                                             : llhttp_get_error_reason(&reader.parser);
        // llhttp refuses a CR without its LF even leniently: the CR stands just before, and
        // the byte after it may be still to come.
        reader.crBeforeStuck = !m_reading.messages.empty() && m_reading.stuckAt > 0 &&
                               base[m_reading.stuckAt - 1] == '\r';
        reader.lengthListDue = result == HPE_INVALID_CONTENT_LENGTH && stop != nullptr &&
                               stop < to && *stop == ',' && !m_reading.messages.empty();
        return;
    }
}

void MessageCut::Feed(std::string_view stream) {
    if (static_cast<int>(stream.size()) <= m_reading.read || m_reading.finished) {
        return;
    }
    const int from = m_reading.read;
    m_reading.read = static_cast<int>(stream.size());
    if (!m_reading.stuck && !m_reading.switched) {
        Execute(stream.data(), stream.data() + from, stream.data() + stream.size());
    }
    if (m_reader->lengthListDue) {
        m_reader->TakeLengthList(stream);
    }
    if (m_reader->crBeforeStuck && stream.size() > static_cast<size_t>(m_reading.stuckAt)) {
        m_reader->crBeforeStuck = false;
        if (stream[static_cast<size_t>(m_reading.stuckAt)] != '\n') {
            m_reading.messages.back().oddities |= kOddBareCr;
        }
    }
}

void MessageCut::Finish() {
    if (m_reading.finished) {
        return;
    }
    m_reading.finished = true;
    if (m_reader->crBeforeStuck) {
        m_reader->crBeforeStuck = false;
        m_reading.messages.back().oddities |= kOddBareCr;
    }
    // A list cut short by the close says nothing more.
    m_reader->lengthListDue = false;
    if (m_reading.stuck || m_reading.switched) {
        return;
    }
    m_reader->finishing = true;
    if (llhttp_finish(&m_reader->parser) != HPE_OK) {
        m_reading.why = llhttp_get_error_reason(&m_reader->parser);
    }
    m_reader->finishing = false;
}

CutReading MessageCut::TakeReading() {
    CutReading taken = std::move(m_reading);
    // What is left reads as an ended stream, so later bytes go nowhere.
    m_reading = CutReading{};
    m_reading.finished = true;
    return taken;
}

int CutReading::CompleteEnd() const {
    for (auto m = messages.rbegin(); m != messages.rend(); ++m) {
        if (m->complete) {
            return m->end;
        }
    }
    return 0;
}

const CutMessage* CutReading::Unfinished() const {
    return messages.empty() || messages.back().complete ? nullptr : &messages.back();
}

const CutMessage* CutReading::FinalAnswer() const {
    for (const CutMessage& message : messages) {
        if (!message.Interim() && message.headEnd >= 0) {
            return &message;
        }
    }
    return nullptr;
}

CutReading ReadRequests(std::string_view request) {
    MessageCut cut(MessageCut::Kind::Requests);
    cut.Feed(request);
    cut.Finish();
    return cut.TakeReading();
}

std::vector<bool> HeadRequests(const CutReading& requests) {
    std::vector<bool> heads;
    for (const CutMessage& message : requests.messages) {
        heads.push_back(message.method == "HEAD");
    }
    return heads;
}

bool RequestsReadable(const CutReading& requests) {
    return !requests.stuck && !requests.messages.empty() && requests.Unfinished() == nullptr;
}

std::string HostOfHostField(std::string_view value) {
    value = Trimmed(value);
    if (!value.empty() && value.front() == '[') {
        const size_t close = value.find(']');
        return close == std::string_view::npos ? std::string()
                                               : std::string(value.substr(1, close - 1));
    }
    // A colon ends the host only when one stands alone: more is an IPv6 literal written bare.
    const size_t colon = value.find(':');
    if (colon != std::string_view::npos && value.find(':', colon + 1) == std::string_view::npos) {
        value = value.substr(0, colon);
    }
    return std::string(value);
}

ServerNameOf ServerNameOfHost(std::string_view host) {
    // The longest name DNS has, and its longest label.
    constexpr size_t kMostName = 253;
    constexpr size_t kMostLabel = 63;
    ServerNameOf of;
    if (host.find(':') != std::string_view::npos) {
        // Only an IPv6 literal has colons; its zone is the session's to take off.
        in6_addr address{};
        const std::string bare(host.substr(0, host.find('%')));
        if (::inet_pton(AF_INET6, bare.c_str(), &address) == 1) {
            of.name = std::string(host);
        } else {
            of.problem = ServerNameProblem::BadCharacter;
        }
        return of;
    }
    if (host.size() > 1 && host.back() == '.') {
        host.remove_suffix(1);
        of.droppedDot = true;
    }
    if (host.empty()) {
        return {};
    }
    if (host.size() > kMostName) {
        of.problem = ServerNameProblem::TooLong;
        return of;
    }
    size_t label = 0;
    for (const char c : host) {
        const bool letter = std::isalnum(static_cast<unsigned char>(c)) != 0 &&
                            static_cast<unsigned char>(c) < 0x80;
        if (c == '.') {
            if (label == 0) {
                of.problem = ServerNameProblem::BadLabel;
                return of;
            }
            label = 0;
        } else if (letter || c == '-' || c == '_') {
            if (++label > kMostLabel) {
                of.problem = ServerNameProblem::BadLabel;
                return of;
            }
        } else {
            of.problem = ServerNameProblem::BadCharacter;
            return of;
        }
    }
    if (label == 0) {
        of.problem = ServerNameProblem::BadLabel;
        return of;
    }
    of.name = std::string(host);
    return of;
}

namespace {

// Whether a Content-Length line of the first head is followed by one that starts with white
// space, and so goes on there: read from the bytes, since llhttp takes some folds ("1" on the
// next line) and refuses others ("1", then " 2").
bool LengthFolded(std::string_view request) {
    bool length = false;
    for (size_t end = request.find('\n'); end != std::string_view::npos;) {
        const size_t from = end + 1;
        end = request.find('\n', from);
        const std::string_view line =
            request.substr(from, end == std::string_view::npos ? end : end - from);
        if (line.empty() || line == "\r") {
            return false;
        }
        if (line.front() == ' ' || line.front() == '\t') {
            if (length) {
                return true;
            }
            continue;
        }
        std::string_view name = line.substr(0, line.find(':'));
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
            name.remove_suffix(1);
        }
        length = SameName(name, "content-length");
    }
    return false;
}

LengthFit LengthEdits(std::string_view request, std::vector<ByteEdit>& edits) {
    if (LengthFolded(request)) {
        return LengthFit::Folded;
    }
    const CutReading reading = ReadRequests(request);
    if (reading.messages.empty()) {
        return LengthFit::NotOneRequest;
    }
    const CutMessage& first = reading.messages.front();
    // Two whole requests are not one to fit.
    const bool second = reading.messages.size() > 1 && reading.messages[1].complete;
    if (first.headEnd < 0 || second) {
        return LengthFit::NotOneRequest;
    }
    // A Content-Length beside a Transfer-Encoding is what request smuggling is made of.
    for (const auto& [name, value] : first.fields) {
        if (SameName(name, "transfer-encoding")) {
            return LengthFit::TransferEncoding;
        }
    }
    const auto headEnd = static_cast<size_t>(first.headEnd);
    const std::string length = std::to_string(request.size() - headEnd);
    for (const ValueSpan& span : first.lengthSpans) {
        if (span.folded) {
            return LengthFit::Folded;
        }
        if (span.at < 0) {
            return LengthFit::NotOneRequest;
        }
        edits.push_back({static_cast<size_t>(span.at), static_cast<size_t>(span.size), length});
    }
    if (edits.empty()) {
        // Before the empty line that ends the head, with the line end of the line before it.
        // llhttp may take a head for ended where no empty line ends it (a bare CR): no field
        // goes there.
        const std::string_view head = request.substr(0, headEnd);
        const size_t blank = head.ends_with("\r\n") ? headEnd - 2 : headEnd - 1;
        if (!head.ends_with("\n") || !head.substr(0, blank).ends_with("\n")) {
            return LengthFit::NotOneRequest;
        }
        const bool crlf = head.substr(0, blank).ends_with("\r\n");
        edits.push_back({blank, 0, "Content-Length: " + length + (crlf ? "\r\n" : "\n")});
    }
    return LengthFit::Fitted;
}

} // namespace

LengthFit ContentLengthFitOf(std::string_view request) {
    std::vector<ByteEdit> edits;
    return LengthEdits(request, edits);
}

std::optional<std::vector<ByteEdit>> ContentLengthEdits(std::string_view request) {
    std::vector<ByteEdit> edits;
    if (LengthEdits(request, edits) != LengthFit::Fitted) {
        return std::nullopt;
    }
    return edits;
}

std::optional<std::string> FitContentLength(std::string_view request) {
    const std::optional<std::vector<ByteEdit>> edits = ContentLengthEdits(request);
    if (!edits) {
        return std::nullopt;
    }
    std::string fitted(request);
    // From the last, so that the offsets before stay as they were.
    for (auto edit = edits->rbegin(); edit != edits->rend(); ++edit) {
        fitted.replace(edit->at, edit->size, edit->bytes);
    }
    return fitted;
}
