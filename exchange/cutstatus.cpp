/*
 * Words an exchange report as a list of translated phrases. CutStatusParts gathers them in a fixed
 * order: the answers by status, what became of the last of them, their oddities, where reading got
 * stuck, and under raw the same kind of judgement on the requests. The helpers append to one
 * shared vector, so the order of calls is the order shown. The verdicts compare the bytes received
 * with the place where the answers asked for end, which AnswersEnd finds by counting final answers
 * against requests. ServerNameText stands apart and words the report's server name.
 */
#include "cutstatus.h"

#include "exchangestatus.h"
#include "exchangetexts.h"

namespace {

namespace t = exchangetexts;

// A server may send thousands of small answers; the line names this many of them.
constexpr size_t kMostNamed = 20;

std::string Bytes(long long count) {
    return GroupedNumber(count) + Tr(t::kBytes);
}

std::string Framing(const CutMessage& message) {
    switch (message.bodyEnd) {
    case BodyEnd::ContentLength:
        return t::kFramingLength + std::to_string(message.length);
    case BodyEnd::Chunked:
        return t::kFramingChunked;
    case BodyEnd::Close:
        return Tr(t::kFramingClose);
    case BodyEnd::HeadOnly:
        break;
    }
    return Tr(t::kFramingHeadOnly);
}

// "답 100, 200 (Content-Length 2)"
std::string AnswerList(const CutReading& answers) {
    std::string text;
    size_t named = 0;
    size_t more = 0;
    for (const CutMessage& message : answers.messages) {
        // Without a complete head there is no status to name. A list left empty this way also
        // tells AddAnswerVerdicts that nothing read like an answer.
        if (message.headEnd < 0) {
            continue;
        }
        // Counting goes on past the limit: of 25 answers, 20 are named and the last 5 become a
        // number.
        if (named == kMostNamed) {
            ++more;
            continue;
        }
        ++named;
        text +=
            (text.empty() ? Tr(t::kAnswers) : t::kListSeparator) + std::to_string(message.status);
        // An interim answer is listed by its status alone.
        if (!message.Interim()) {
            text += t::kFramingOpen + Framing(message) + t::kClose;
        }
    }
    if (more > 0) {
        text +=
            Tr(t::kMoreBefore) + GroupedNumber(static_cast<long long>(more)) + Tr(t::kMoreAfter);
    }
    return text;
}

void AddOddities(std::vector<std::string>* parts, const std::string& who, unsigned oddities) {
    struct Odd {
        unsigned flag;
        TranslatableText text;
    };
    // The table's order is the order of the phrases; a message with several flags gets one phrase
    // for each.
    static constexpr Odd kOdd[] = {
        {kOddLengthAndEncoding, t::kOddLengthAndEncoding},
        {kOddTwoLengths, t::kOddTwoLengths},
        {kOddBareLf, t::kOddBareLf},
        {kOddBareCr, t::kOddBareCr},
        {kOddSpaceBeforeColon, t::kOddSpaceBeforeColon},
        {kOddObsFold, t::kOddObsFold},
    };
    for (const Odd& odd : kOdd) {
        if ((oddities & odd.flag) != 0) {
            parts->push_back(who + Tr(odd.text));
        }
    }
}

// The messages that get a name, in the order listed: a last one that llhttp could not read a
// head of, and that has nothing to name, is bytes past the messages, not one more.
size_t Named(const CutReading& reading) {
    size_t count = reading.messages.size();
    // Stray bytes after a single answer would otherwise count as a second one, and Who would start
    // numbering.
    if (count > 0 && reading.stuck && reading.messages.back().headEnd < 0 &&
        reading.messages.back().oddities == 0) {
        --count;
    }
    return count;
}

// "답: ", or "2번째 답: " where there are several.
std::string Who(const CutReading& reading, size_t index, const TranslatableText& one,
                const TranslatableText& nth) {
    return Named(reading) > 1 ? Tr(nth, {std::to_string(index + 1)}) : Tr(one);
}

// Where the answers the requests asked for end; where the last complete one ends without
// them all.
int AnswersEnd(const ExchangeReport& report) {
    // When the requests cannot be read, due is 0. The count below is at least 1 when compared, so
    // it never matches and the end of the complete answers is used.
    const int due =
        RequestsReadable(report.requests) ? static_cast<int>(report.requests.messages.size()) : 0;
    int finals = 0;
    for (const CutMessage& message : report.answers.messages) {
        // Interim answers do not count: for one request answered with 100, 200 and 200, the end is
        // that of the first 200, and the second is surplus.
        if (message.complete && !message.Interim() && ++finals == due) {
            return message.end;
        }
    }
    return report.answers.CompleteEnd();
}

// Whether every request has its final answer: what follows is more than was asked for, however
// it begins.
bool AllAnswered(const ExchangeReport& report) {
    return RequestsReadable(report.requests) &&
           report.answers.FinalAnswers() >= static_cast<int>(report.requests.messages.size());
}

void AddAnswerVerdicts(const ExchangeReport& report, std::vector<std::string>* parts) {
    const CutReading& answers = report.answers;
    // The outer sentence, telling a closed connection from reading that ended otherwise; what was
    // cut short is filled into it below.
    const TranslatableText& how = report.end == ReadEnd::Closed ? t::kCutClosed : t::kCutStopped;
    const CutMessage* unfinished = answers.Unfinished();
    const int end = AnswersEnd(report);
    // At most one branch speaks, and their order matters: a protocol switch outranks everything,
    // and once all requests are answered an unfinished message is surplus, not an answer cut
    // short.
    if (answers.switched) {
        // What follows is the other protocol's, and nothing to judge here.
        const int past = report.received - answers.switchedAt;
        parts->push_back(past > 0 ? Tr(t::kSwitchedBytes) + Bytes(past) : Tr(t::kSwitched));
    } else if (AllAnswered(report)) {
        if (report.received > end) {
            parts->push_back(Tr(t::kAfterAnswersBefore) + Bytes(report.received - end) +
                             Tr(t::kAfterAnswersAfter));
        }
    } else if (unfinished != nullptr && unfinished->headEnd >= 0) {
        // The head is whole here, so the cut lies in the body and the framing decides what can be
        // said: a length gives both the promised and the read bytes, chunks only the read ones.
        switch (unfinished->bodyEnd) {
        case BodyEnd::ContentLength:
            parts->push_back(Tr(how, {Tr(t::kCutLengthAt, {std::to_string(unfinished->length),
                                                           Bytes(unfinished->bodyRead)})}));
            break;
        case BodyEnd::Chunked:
            parts->push_back(Tr(how, {Tr(t::kCutChunkedAt, {Bytes(unfinished->bodyRead)})}));
            break;
        case BodyEnd::Close:
        case BodyEnd::HeadOnly:
            // Read until the close, it ended some other way.
            if (report.end != ReadEnd::Closed) {
                parts->push_back(Tr(how, {Tr(t::kCutUntilClose)}));
            }
            // For a body that runs until the close, a closed connection is the regular end, and
            // nothing is added.
            break;
        }
    } else if (unfinished != nullptr && !answers.stuck) {
        // Bytes of a head came and were readable so far, but its end did not.
        parts->push_back(Tr(how, {Tr(t::kCutHead)}));
    } else if (end > 0 && report.received > end) {
        // Fewer final answers than requests, yet bytes follow the last complete one that do not
        // form a further answer.
        parts->push_back(Tr(t::kAfterAnswersBefore) + Bytes(report.received - end) +
                         Tr(t::kAfterAnswersAfter));
    } else if (end == 0 && answers.read > 0 && AnswerList(answers).empty()) {
        // Nothing complete, no head to list, and still bytes were read.
        parts->push_back(Tr(t::kNotHttp));
    }
    // The same limit as in the list keeps thousands of odd answers from flooding the line.
    for (size_t i = 0; i < answers.messages.size() && i < kMostNamed; ++i) {
        // Most answers have none, and then their name is not worth building.
        if (answers.messages[i].oddities != 0) {
            AddOddities(parts, Who(answers, i, t::kTheAnswer, t::kNthAnswer),
                        answers.messages[i].oddities);
        }
    }
    // Getting stuck right behind the last complete answer is left out, as the branches above deal
    // with bytes from there on.
    if (answers.stuck && answers.stuckAt != answers.CompleteEnd()) {
        parts->push_back(GroupedNumber(answers.stuckAt) + Tr(t::kStuckBefore) + answers.why +
                         t::kClose);
    }
}

void AddRequestVerdicts(const CutReading& requests, std::vector<std::string>* parts) {
    // The loop below still runs after this, so requests that were read before the trouble get
    // their own remarks.
    if (!RequestsReadable(requests)) {
        parts->push_back(Tr(t::kRequestUnreadable) + requests.why + t::kClose);
    }
    for (size_t i = 0; i < requests.messages.size() && i < kMostNamed; ++i) {
        const CutMessage& request = requests.messages[i];
        const std::string who = Who(requests, i, t::kTheRequest, t::kNthRequest);
        // The text simply ran out before the empty line that ends a head. When the reader got
        // stuck instead, this would be the wrong reason to give.
        if (request.headEnd < 0 && !requests.stuck) {
            parts->push_back(who + Tr(t::kRequestNoEmptyLine));
        }
        // HTTP/1.1 requires Host, while 1.0 does not, hence the test of the minor version.
        if (request.headEnd >= 0 && request.versionMinor == 1 && !request.hasHost) {
            parts->push_back(who + Tr(t::kRequestNoHost));
        }
        if (request.bodyEnd == BodyEnd::ContentLength && request.headEnd >= 0) {
            // Counts everything after the head. That is the body only while the request is
            // unfinished, since nothing can follow it then; the branch for a finished one counts
            // from its end instead.
            const long long body = requests.read - request.headEnd;
            if (!request.complete) {
                // With Content-Length 10 and 4 bytes after the head, the phrase gives both 10 and
                // 4.
                parts->push_back(who + t::kRequestShortBefore + std::to_string(request.length) +
                                 Tr(t::kRequestShortMiddle) + Bytes(body));
            } else if (requests.stuck && requests.stuckAt == request.end) {
                // What follows its body is no request: most likely more body than it says.
                parts->push_back(who + t::kRequestShortBefore + std::to_string(request.length) +
                                 Tr(t::kRequestLongMiddle) + Bytes(requests.read - request.end) +
                                 Tr(t::kRequestLongAfter));
            }
        }
        // Added last and for every request the loop reaches, so the remarks on one request stay
        // together before the next one's begin.
        AddOddities(parts, who, request.oddities);
    }
}

} // namespace

std::vector<std::string> CutStatusParts(const ExchangeReport& report) {
    std::vector<std::string> parts;
    const std::string list = AnswerList(report.answers);
    if (!list.empty()) {
        parts.push_back(list);
    }
    // Runs even when the list is empty, as an answer cut within its head or bytes that are not
    // HTTP show up only here.
    AddAnswerVerdicts(report, &parts);
    if (report.raw) {
        AddRequestVerdicts(report.requests, &parts);
        if (report.keepReading) {
            parts.push_back(Tr(t::kKeptReading));
        }
    }
    return parts;
}

std::string ServerNameText(const ExchangeReport& report) {
    if (!report.raw || report.serverName.empty()) {
        return {};
    }
    std::string text = Tr(t::kServerName) + report.serverName;
    // Each problem returns at once, so the note below on where the name came from goes only with a
    // usable name.
    switch (report.serverNameProblem) {
    case ServerNameProblem::TooLong:
        return text + Tr(t::kServerNameUnusable) + Tr(t::kServerNameTooLong) + t::kClose;
    case ServerNameProblem::BadLabel:
        return text + Tr(t::kServerNameUnusable) + Tr(t::kServerNameBadLabel) + t::kClose;
    case ServerNameProblem::BadCharacter:
        return text + Tr(t::kServerNameUnusable) + Tr(t::kServerNameBadCharacter) + t::kClose;
    case ServerNameProblem::None:
        break;
    }
    if (report.hostFromRequest) {
        // A dropped dot is the more particular note and replaces the general one.
        text += Tr(report.serverNameDroppedDot ? t::kServerNameDotDropped : t::kServerNameFromHost);
    }
    return text;
}
