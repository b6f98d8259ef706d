// HTTP/1.x messages read with llhttp: a raw request's own, and where each answer ends.
//
// llhttp reads with its lenient settings, so that a tester sees what a server really sent; what
// two parsers could read differently is noted on the message (its oddities), not refused. The
// offsets are into the bytes as fed, from the first byte on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How a message's end is known.
enum class BodyEnd : int {
    HeadOnly,      // no body: a HEAD's answer, 1xx, 204, 304, or a request without one
    ContentLength, // its Content-Length
    Chunked,       // the last chunk and its trailers
    Close,         // the close of the connection
};

// Framing that two parsers could read differently.
enum MessageOddity : unsigned {
    kOddLengthAndEncoding = 1u << 0, // both Content-Length and Transfer-Encoding
    kOddTwoLengths = 1u << 1,        // two Content-Lengths that differ
    kOddBareLf = 1u << 2,            // a line of the head ends in LF alone
    kOddBareCr = 1u << 3,            // a CR in the head not followed by LF
    kOddSpaceBeforeColon = 1u << 4,  // white space between a field's name and its colon
    kOddObsFold = 1u << 5,           // a field value folded onto the next line
};

// Where a field's value stands in the bytes, without the white space around it.
struct ValueSpan {
    int at = -1;
    int size = 0;
    bool folded = false; // it goes on over a line break
};

struct CutMessage {
    int begin = 0;
    int headEnd = -1; // past the head's empty line, -1 until the head is whole
    int end = -1;     // past the message's last byte, -1 until it is complete
    bool complete = false;
    int status = 0;        // an answer's status code
    std::string method;    // a request's method, "GET"
    int versionMinor = -1; // HTTP/1.x's x, once the head is whole
    BodyEnd bodyEnd = BodyEnd::HeadOnly;
    // The Content-Length llhttp took, 0 without one: any 64-bit length, past what a signed
    // number holds too.
    std::uint64_t length = 0;
    long long bodyRead = 0; // body bytes read (the chunks' data for chunked)
    unsigned oddities = 0;
    // Each Content-Length as written, in order, and where its value stands.
    std::vector<std::string> lengths;
    std::vector<ValueSpan> lengthSpans;
    // The first Host field's value, and whether there was one.
    bool hasHost = false;
    std::string host;
    // A request's target and an answer's reason phrase, as written.
    std::string target;
    std::string reason;
    // Every field of the head in order: its name as written, its value without the white
    // space around it.
    std::vector<std::pair<std::string, std::string>> fields;
    // The body as llhttp hands it over, a chunked one without its framing; kept only when the
    // cut was asked to (KeepBodies).
    std::string body;

    bool Interim() const { return status >= 100 && status < 200; }
};

// What llhttp read of a stream of messages.
struct CutReading {
    std::vector<CutMessage> messages;
    // llhttp stopped on bytes it could not read: where, and llhttp's reason, which also says
    // why a stream ended in the middle of a message.
    bool stuck = false;
    int stuckAt = -1;
    std::string why;
    // The last message switched to another protocol (an Upgrade or CONNECT request, a 101, a
    // 2xx to a CONNECT): the bytes from switchedAt on are not HTTP, and are not read.
    bool switched = false;
    int switchedAt = -1;
    // The stream's end was fed (Finish).
    bool finished = false;
    int read = 0; // bytes fed
    // Complete answers that are not interim, counted as they complete: a server may send
    // many thousands of small ones.
    int finalAnswers = 0;

    int FinalAnswers() const { return finalAnswers; }
    // Past the last complete message, 0 when none is complete.
    int CompleteEnd() const;
    // The message still being read when the stream ended or stopped, null when none.
    const CutMessage* Unfinished() const;
    // The first answer with its head whole that is not interim: the answer, past any
    // 100 Continue before it. Null when there is none.
    const CutMessage* FinalAnswer() const;
};

// Cuts a growing stream of requests or answers into messages as its bytes arrive. Feed it the
// whole stream so far each time: it reads on from where it stopped.
class MessageCut {
public:
    enum class Kind { Requests, Answers };

    // For answers, heads[i] says whether the i-th request is HEAD, so that its answer ends at
    // the head; 1xx, 204 and 304 always do.
    explicit MessageCut(Kind kind, std::vector<bool> heads = {});
    // The answers to these requests: a HEAD's ends at its head, a 2xx to a CONNECT switches.
    explicit MessageCut(const CutReading& requests);
    ~MessageCut();
    MessageCut(const MessageCut&) = delete;
    MessageCut& operator=(const MessageCut&) = delete;

    // From here on each message keeps its body's bytes (CutMessage::body).
    void KeepBodies();
    // The stream so far; bytes already fed must be unchanged.
    void Feed(std::string_view stream);
    // The stream ended with a close: a body read until the close is complete, a message still
    // short of its length is cut short.
    void Finish();
    const CutReading& Reading() const { return m_reading; }
    // The reading, moved out once the stream is done with: the cut reads nothing more.
    CutReading TakeReading();

private:
    struct Reader;
    void Execute(const char* base, const char* from, const char* to);

    CutReading m_reading;
    std::unique_ptr<Reader> m_reader;
};

// The requests of a raw request's bytes, read whole.
CutReading ReadRequests(std::string_view request);

// The requests' methods, true for each HEAD.
std::vector<bool> HeadRequests(const CutReading& requests);

// Whether the exchange can count on the requests: llhttp read every byte into complete ones,
// up to a switch to another protocol.
bool RequestsReadable(const CutReading& requests);

// The host of a Host field's value: without its port, an IPv6 literal without its brackets;
// empty when there is none.
std::string HostOfHostField(std::string_view value);

// The name a TLS session can go by for a Host's host (HostOfHostField), or why there is none.
// An IP literal is given as it is (the session checks the address and sends no name); a name
// loses its trailing dot, which no server name carries.
enum class ServerNameProblem { None, TooLong, BadLabel, BadCharacter };
struct ServerNameOf {
    std::string name; // empty with a problem or without a host
    ServerNameProblem problem = ServerNameProblem::None;
    bool droppedDot = false;
};
ServerNameOf ServerNameOfHost(std::string_view host);

// Bytes to put in place of others: size bytes from at.
struct ByteEdit {
    size_t at = 0;
    size_t size = 0;
    std::string bytes;
};

// Whether the Content-Length of the request in the bytes can be set to its body's length, and
// why not:
// - NotOneRequest: the bytes do not hold exactly one request whose head can be read;
// - TransferEncoding: the request has a Transfer-Encoding, which a Content-Length may not go
//   with (a chunked body has no length to set, nor one that another coding frames);
// - Folded: a Content-Length's value starts or goes on after a line break.
enum class LengthFit { Fitted, NotOneRequest, TransferEncoding, Folded };
LengthFit ContentLengthFitOf(std::string_view request);

// The edits, in order, that set the Content-Length of the one request in the bytes to its
// body's byte length: each Content-Length's value, or a field added at the end of the head with
// the head's own line end. Nothing where ContentLengthFitOf says why not.
std::optional<std::vector<ByteEdit>> ContentLengthEdits(std::string_view request);

// The request with those edits made.
std::optional<std::string> FitContentLength(std::string_view request);
