#include "answerdiff.h"

#include "answertext.h"
#include "controlbytes.h"
#include "hexlines.h"
#include "messagecut.h"
#include "utf8.h"

#include <git2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <mutex>
#include <tuple>
#include <utility>

namespace {

constexpr std::string_view kChangingHeaders[] = {
    "Date",       "Age",           "Expires",          "Last-Modified", "ETag",
    "Set-Cookie", "X-Request-Id",  "X-Correlation-Id", "Request-Id",    "Traceparent",
    "Tracestate", "Server-Timing", "X-Response-Time",  "X-Runtime",
};

constexpr size_t kHexBytesPerLine = hexlines::kBytesPerLine;
// A quarter of the bytes not text makes an answer binary.
constexpr size_t kBinaryShareDivisor = 4;
// Characters are compared only within runs of changed lines this short, and lines this long:
// two unlike binary answers change every line, and each pair costs a diff of its own.
constexpr int kMostPairedLines = 64;
constexpr size_t kMostCharsCompared = 4096;
// A block ends where a hash of its last lines says, so that a line put in or taken out moves
// the ends of its own block only. Blocks are a quarter of the line bound in number on average,
// and at most this many times their mean length.
constexpr size_t kBlocksPerBound = 4;
constexpr size_t kLongestBlockShare = 4;
constexpr size_t kShortestMeanBlock = 8;
constexpr size_t kBlockEndWindow = 16;

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A line ends at CR LF, LF or a lone CR, as the answer rule breaks lines; the end is included.
size_t LineEnd(std::string_view bytes, size_t from) {
    const size_t at = bytes.find_first_of("\r\n", from);
    if (at == std::string_view::npos) {
        return bytes.size();
    }
    return bytes.compare(at, 2, "\r\n") == 0 ? at + 2 : at + 1;
}

std::string_view Trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    return line;
}

bool IsChangingHeader(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
        name.remove_suffix(1);
    }
    return std::any_of(std::begin(kChangingHeaders), std::end(kChangingHeaders),
                       [name](std::string_view known) { return SameName(name, known); });
}

struct ByteRun {
    size_t from;
    size_t to;
};

// The heads of the messages as llhttp reads them, requests or answers by the first bytes, in
// order. A head cut short runs to its empty line or the end; bytes llhttp cannot read as a
// start line have none.
std::vector<ByteRun> Heads(std::string_view bytes) {
    MessageCut cut(bytes.starts_with("HTTP/") ? MessageCut::Kind::Answers
                                              : MessageCut::Kind::Requests);
    cut.Feed(bytes);
    cut.Finish();
    std::vector<ByteRun> heads;
    for (const CutMessage& message : cut.Reading().messages) {
        const auto from = static_cast<size_t>(message.begin);
        if (message.headEnd >= 0) {
            heads.push_back({from, static_cast<size_t>(message.headEnd)});
        } else if (!message.fields.empty()) {
            size_t to = from;
            while (to < bytes.size() &&
                   !Trimmed(bytes.substr(to, LineEnd(bytes, to) - to)).empty()) {
                to = LineEnd(bytes, to);
            }
            heads.push_back({from, to});
        }
    }
    return heads;
}

void EnsureLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { git_libgit2_init(); });
}

// The runs of lines that differ, by git's diff of the two texts (each line ending in '\n').
std::vector<CompareChange> DiffLines(std::string_view left, std::string_view right) {
    EnsureLibrary();
    git_diff_options options;
    git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
    options.flags = GIT_DIFF_FORCE_TEXT;
    options.context_lines = 0;
    options.interhunk_lines = 0;
    std::vector<CompareChange> changes;
    auto onHunk = [](const git_diff_delta*, const git_diff_hunk* hunk, void* payload) {
        // A run of no lines starts after the line git names.
        const auto first = [](int start, int lines) { return lines > 0 ? start - 1 : start; };
        static_cast<std::vector<CompareChange>*>(payload)->push_back(
            {{first(hunk->old_start, hunk->old_lines), hunk->old_lines},
             {first(hunk->new_start, hunk->new_lines), hunk->new_lines}});
        return 0;
    };
    git_diff_buffers(left.data(), left.size(), nullptr, right.data(), right.size(), nullptr,
                     &options, nullptr, nullptr, onHunk, nullptr, &changes);
    return changes;
}

// Escapes are told from the same text found in the answer by a byte the rendered text never
// holds: a zero byte and the four characters "\x00" differ.
constexpr char kEscapeMark = '\x01';

// Whether the unit lies in one of the escapes (in order, not overlapping).
bool InEscape(const std::vector<TextRange>& escapes, int unit) {
    const auto after = std::partition_point(
        escapes.begin(), escapes.end(), [unit](TextRange e) { return e.start + e.length <= unit; });
    return after != escapes.end() && after->start <= unit;
}

// The text as the diff takes it: each line ending in '\n', each escape marked. The empty line
// the view shows after a last line end, or for no bytes at all, is no line of the answer.
std::string DiffInput(const CompareSide& side) {
    std::string input;
    input.reserve(side.text.size() + side.text.size() / 8 + 1);
    int units = 0;
    for (char c : side.text) {
        const int width = Utf16UnitsOfByte(static_cast<unsigned char>(c));
        if (width > 0 && c == '\\' && InEscape(side.escapes, units)) {
            input += kEscapeMark;
        }
        input += c;
        units += width;
    }
    if (!input.empty() && input.back() != '\n') {
        input += '\n';
    }
    return input;
}

// A line cut into what a reader sees as one character: a code point, or one whole escape.
struct Characters {
    std::string perLine;        // each one followed by '\n'
    std::vector<int> unitStart; // UTF-16 offset of each in the line, and the end
};

Characters CharactersOf(std::string_view line, int lineStart,
                        const std::vector<TextRange>& escapes) {
    Characters chars;
    int units = 0;
    bool inEscape = false;
    for (size_t at = 0; at < line.size(); ++at) {
        const auto byte = static_cast<unsigned char>(line[at]);
        const int width = Utf16UnitsOfByte(byte);
        if (width > 0) {
            const bool escaped = InEscape(escapes, lineStart + units);
            // Within an escape a new one begins at each backslash.
            if (!escaped || !inEscape || byte == '\\') {
                if (!chars.unitStart.empty()) {
                    chars.perLine += '\n';
                }
                chars.unitStart.push_back(units);
                if (escaped) {
                    chars.perLine += kEscapeMark;
                }
            }
            inEscape = escaped;
            units += width;
        }
        chars.perLine += line[at];
    }
    if (!chars.unitStart.empty()) {
        chars.perLine += '\n';
    }
    chars.unitStart.push_back(units);
    return chars;
}

std::string_view LineText(const CompareSide& side, const std::vector<size_t>& byteStarts,
                          int line) {
    const size_t from = byteStarts[static_cast<size_t>(line)];
    const size_t to = static_cast<size_t>(line) + 1 < byteStarts.size()
                          ? byteStarts[static_cast<size_t>(line) + 1] - 1
                          : side.text.size();
    return std::string_view(side.text).substr(from, to - from);
}

// Where each line of the text starts: in bytes, and in UTF-16 units into side.lineStarts.
std::vector<size_t> IndexLines(CompareSide& side) {
    std::vector<size_t> byteStarts{0};
    side.lineStarts = {0};
    int units = 0;
    for (size_t at = 0; at < side.text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(side.text[at]);
        units += Utf16UnitsOfByte(byte);
        if (byte == '\n') {
            byteStarts.push_back(at + 1);
            side.lineStarts.push_back(units);
        }
    }
    return byteStarts;
}

// One side as the line pairs need it: its text's lines and its answer's.
struct SideLines {
    CompareSide& side;
    const std::vector<size_t>& textStarts;
    std::string_view source;
    // Where each of the answer's lines starts, and its end.
    std::vector<size_t> sourceStarts;

    std::string_view SourceLine(int line) const {
        const auto at = static_cast<size_t>(line);
        return at + 1 < sourceStarts.size()
                   ? source.substr(sourceStarts[at], sourceStarts[at + 1] - sourceStarts[at])
                   : std::string_view();
    }
};

// How many of the line's bytes the changed runs of its text show.
size_t BytesShown(std::string_view line, const std::vector<TextRange>& changed, bool hex,
                  AnswerEncoding encoding) {
    if (hex) {
        std::vector<bool> seen(line.size(), false);
        const int count = static_cast<int>(line.size());
        for (const TextRange& range : changed) {
            for (int column = range.start; column < range.start + range.length; ++column) {
                const int byte = hexlines::PlaceAt(column, count);
                if (byte >= 0) {
                    seen[static_cast<size_t>(byte)] = true;
                }
            }
        }
        return static_cast<size_t>(std::count(seen.begin(), seen.end(), true));
    }
    // A run starts and ends where a character's text does: the bytes between are the
    // characters' as the renderer reads them, each rendered alone to count its units. The line
    // end's bytes show as "\r" and "\n", two units each.
    const std::string_view body = Trimmed(line);
    const AnswerRenderOptions options{.showLineEnds = true, .encoding = encoding};
    std::vector<std::pair<int, size_t>> starts; // units, offset
    int unit = 0;
    for (size_t at = 0; at < body.size();) {
        starts.emplace_back(unit, at);
        const size_t length = std::max<size_t>(ReadCharacter(body, at, encoding).length, 1);
        for (char c : RenderAnswer(body.substr(at, length), options).text) {
            unit += Utf16UnitsOfByte(static_cast<unsigned char>(c));
        }
        at += length;
    }
    const int bodyUnits = unit;
    const auto offsetAt = [&](int at) {
        if (at >= bodyUnits) {
            return body.size() + static_cast<size_t>(at - bodyUnits) / 2;
        }
        const auto found = std::lower_bound(
            starts.begin(), starts.end(), at,
            [](const std::pair<int, size_t>& start, int want) { return start.first < want; });
        return found != starts.end() ? found->second : body.size();
    };
    size_t bytes = 0;
    for (const TextRange& range : changed) {
        bytes += std::min(offsetAt(range.start + range.length), line.size()) -
                 std::min(offsetAt(range.start), line.size());
    }
    return bytes;
}

// Marks the changed characters of a pair of lines; how many bytes they show on each side, or
// the lines' whole bytes when they are too long to compare.
std::pair<size_t, size_t> CompareCharacters(SideLines& left, int leftLine, SideLines& right,
                                            int rightLine, bool hex, AnswerEncoding encoding) {
    const auto charactersOf = [](const SideLines& lines, int line) {
        return CharactersOf(LineText(lines.side, lines.textStarts, line),
                            lines.side.lineStarts[static_cast<size_t>(line)], lines.side.escapes);
    };
    const Characters a = charactersOf(left, leftLine);
    const Characters b = charactersOf(right, rightLine);
    if (a.unitStart.size() > kMostCharsCompared || b.unitStart.size() > kMostCharsCompared) {
        return {left.SourceLine(leftLine).size(), right.SourceLine(rightLine).size()};
    }
    // In units from the line's start.
    std::vector<TextRange> leftChanged;
    std::vector<TextRange> rightChanged;
    for (const CompareChange& change : DiffLines(a.perLine, b.perLine)) {
        const auto add = [](std::vector<TextRange>& ranges, const Characters& chars, LineRun run) {
            if (run.count > 0) {
                const int from = chars.unitStart[static_cast<size_t>(run.first)];
                ranges.push_back(
                    {from, chars.unitStart[static_cast<size_t>(run.first + run.count)] - from});
            }
        };
        add(leftChanged, a, change.left);
        add(rightChanged, b, change.right);
    }
    for (auto [lines, line, ranges] : {std::tuple{&left, leftLine, &leftChanged},
                                       std::tuple{&right, rightLine, &rightChanged}}) {
        const int lineStart = lines->side.lineStarts[static_cast<size_t>(line)];
        for (const TextRange& range : *ranges) {
            lines->side.changedChars.push_back({lineStart + range.start, range.length});
        }
    }
    return {BytesShown(left.SourceLine(leftLine), leftChanged, hex, encoding),
            BytesShown(right.SourceLine(rightLine), rightChanged, hex, encoding)};
}

// The answer's bytes of each line, in the order the text has them.
std::vector<size_t> SourceLineBytes(std::string_view bytes, bool hex) {
    std::vector<size_t> sizes;
    if (hex) {
        for (size_t at = 0; at < bytes.size(); at += kHexBytesPerLine) {
            sizes.push_back(std::min(kHexBytesPerLine, bytes.size() - at));
        }
        return sizes;
    }
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = LineEnd(bytes, at);
        sizes.push_back(end - at);
        at = end;
    }
    return sizes;
}

// Where each block of the diff input's lines starts, and the line count at the end.
std::vector<int> BlockStarts(const std::vector<size_t>& lineHashes, size_t meanLines) {
    std::vector<int> starts{0};
    size_t window = 0;
    for (size_t line = 0; line < lineHashes.size(); ++line) {
        window = 0;
        for (size_t back = 0; back < kBlockEndWindow && back <= line; ++back) {
            window = window * 1000003 ^ lineHashes[line - back];
        }
        const auto length = line + 1 - static_cast<size_t>(starts.back());
        if (window % meanLines == 0 || length >= meanLines * kLongestBlockShare) {
            starts.push_back(static_cast<int>(line + 1));
        }
    }
    if (static_cast<size_t>(starts.back()) != lineHashes.size()) {
        starts.push_back(static_cast<int>(lineHashes.size()));
    }
    return starts;
}

std::vector<size_t> LineHashes(std::string_view input) {
    std::vector<size_t> hashes;
    for (size_t at = 0; at < input.size();) {
        const size_t end = input.find('\n', at);
        hashes.push_back(std::hash<std::string_view>()(input.substr(at, end - at)));
        at = end + 1;
    }
    return hashes;
}

// Each block as one line of the diff's input: its hash.
std::string BlockInput(const std::vector<size_t>& lineHashes, const std::vector<int>& starts) {
    std::string input;
    for (size_t block = 0; block + 1 < starts.size(); ++block) {
        size_t hash = 0;
        for (int line = starts[block]; line < starts[block + 1]; ++line) {
            hash = hash * 1000003 ^ lineHashes[static_cast<size_t>(line)];
        }
        char text[24];
        std::snprintf(text, sizeof text, "%016zx\n", hash);
        input += text;
    }
    return input;
}

// The runs of lines that differ, compared as blocks of lines.
std::vector<CompareChange> DiffBlocks(std::string_view left, std::string_view right,
                                      size_t mostLines) {
    const std::vector<size_t> leftHashes = LineHashes(left);
    const std::vector<size_t> rightHashes = LineHashes(right);
    const size_t meanLines =
        std::max(kShortestMeanBlock, std::max(leftHashes.size(), rightHashes.size()) *
                                         kBlocksPerBound / std::max<size_t>(mostLines, 1));
    const std::vector<int> leftStarts = BlockStarts(leftHashes, meanLines);
    const std::vector<int> rightStarts = BlockStarts(rightHashes, meanLines);
    std::vector<CompareChange> changes =
        DiffLines(BlockInput(leftHashes, leftStarts), BlockInput(rightHashes, rightStarts));
    for (CompareChange& change : changes) {
        for (auto [run, starts] :
             {std::pair{&change.left, &leftStarts}, std::pair{&change.right, &rightStarts}}) {
            const int first = (*starts)[static_cast<size_t>(run->first)];
            run->count = (*starts)[static_cast<size_t>(run->first + run->count)] - first;
            run->first = first;
        }
    }
    return changes;
}

CompareSide SideOf(std::string_view bytes, bool hex, AnswerEncoding encoding) {
    CompareSide side;
    if (hex) {
        side.text = hexlines::Dump(bytes);
        if (!side.text.empty()) {
            side.text.pop_back();
        }
        return side;
    }
    RenderedAnswer shown = RenderAnswer(bytes, {.showLineEnds = true, .encoding = encoding});
    side.text = std::move(shown.text);
    side.escapes = std::move(shown.escapes);
    return side;
}

} // namespace

std::span<const std::string_view> ChangingHeaders() {
    return kChangingHeaders;
}

std::string WithoutChangingHeaders(std::string_view answer) {
    std::string kept;
    kept.reserve(answer.size());
    const std::vector<ByteRun> heads = Heads(answer);
    auto head = heads.begin();
    // A folded header's continuation lines go with it.
    bool leftOut = false;
    for (size_t at = 0; at < answer.size();) {
        const size_t end = LineEnd(answer, at);
        const std::string_view line = answer.substr(at, end - at);
        while (head != heads.end() && head->to <= at) {
            ++head;
        }
        const bool inHead = head != heads.end() && head->from <= at;
        const bool continued = !line.empty() && (line.front() == ' ' || line.front() == '\t');
        leftOut = inHead && (continued ? leftOut : IsChangingHeader(Trimmed(line)));
        if (!leftOut) {
            kept += line;
        }
        at = end;
    }
    return kept;
}

bool LooksBinary(std::string_view bytes, AnswerEncoding encoding) {
    size_t notText = 0;
    for (size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        const size_t length = byte < 0x80 ? 1 : ReadCharacter(bytes, at, encoding).length;
        if (length == 0 || (IsControlByte(byte) && byte != '\t' && !IsLineBreakByte(byte))) {
            ++notText;
            ++at;
        } else {
            at += length;
        }
    }
    return notText * kBinaryShareDivisor > bytes.size();
}

AnswerComparison CompareAnswers(std::string_view left, std::string_view right,
                                CompareOptions options, const CompareBounds& bounds) {
    const auto stopped = [&bounds] {
        return bounds.cancel != nullptr && bounds.cancel->load(std::memory_order_relaxed);
    };
    std::string leftKept;
    std::string rightKept;
    if (options.ignoreChangingHeaders) {
        leftKept = WithoutChangingHeaders(left);
        rightKept = WithoutChangingHeaders(right);
        left = leftKept;
        right = rightKept;
    }
    AnswerComparison comparison;
    comparison.hex = LooksBinary(left, options.encoding) || LooksBinary(right, options.encoding);
    comparison.left = SideOf(left, comparison.hex, options.encoding);
    comparison.right = SideOf(right, comparison.hex, options.encoding);
    const std::vector<size_t> leftStarts = IndexLines(comparison.left);
    const std::vector<size_t> rightStarts = IndexLines(comparison.right);
    if (stopped()) {
        comparison.cancelled = true;
        return comparison;
    }
    // The empty line after a last line end is none of the diff's.
    if (std::max(leftStarts.size(), rightStarts.size()) - 1 > bounds.mostLines) {
        comparison.level = CompareLevel::Blocks;
        comparison.changes =
            DiffBlocks(DiffInput(comparison.left), DiffInput(comparison.right), bounds.mostLines);
    } else {
        comparison.changes = DiffLines(DiffInput(comparison.left), DiffInput(comparison.right));
    }
    if (stopped()) {
        comparison.cancelled = true;
        return comparison;
    }

    const auto linesOf = [hex = comparison.hex](CompareSide& side,
                                                const std::vector<size_t>& textStarts,
                                                std::string_view bytes) {
        SideLines lines{side, textStarts, bytes, {0}};
        for (const size_t size : SourceLineBytes(bytes, hex)) {
            lines.sourceStarts.push_back(lines.sourceStarts.back() + size);
        }
        return lines;
    };
    SideLines leftLines = linesOf(comparison.left, leftStarts, left);
    SideLines rightLines = linesOf(comparison.right, rightStarts, right);
    for (const CompareChange& change : comparison.changes) {
        comparison.changedLines +=
            static_cast<size_t>(std::max(change.left.count, change.right.count));
    }
    // Lines with a counterpart count the bytes their changed characters show, the others all
    // their bytes.
    const auto count = [&](const CompareChange& change) {
        const bool pairs = comparison.level == CompareLevel::Characters &&
                           change.left.count <= kMostPairedLines &&
                           change.right.count <= kMostPairedLines;
        const int paired = pairs ? std::min(change.left.count, change.right.count) : 0;
        size_t a = 0;
        size_t b = 0;
        for (int i = 0; i < paired; ++i) {
            const auto [onLeft, onRight] =
                CompareCharacters(leftLines, change.left.first + i, rightLines,
                                  change.right.first + i, comparison.hex, options.encoding);
            a += onLeft;
            b += onRight;
        }
        for (int line = change.left.first + paired; line < change.left.first + change.left.count;
             ++line) {
            a += leftLines.SourceLine(line).size();
        }
        for (int line = change.right.first + paired; line < change.right.first + change.right.count;
             ++line) {
            b += rightLines.SourceLine(line).size();
        }
        comparison.left.changedBytes += a;
        comparison.right.changedBytes += b;
        comparison.changedBytes += std::max(a, b);
    };
    for (auto change = comparison.changes.begin(); change != comparison.changes.end(); ++change) {
        if (stopped()) {
            comparison.cancelled = true;
            return comparison;
        }
        // Past the deadline the changes already counted count again as whole lines.
        if (comparison.level == CompareLevel::Characters &&
            std::chrono::steady_clock::now() > bounds.deadline) {
            comparison.level = CompareLevel::Lines;
            for (CompareSide* side : {&comparison.left, &comparison.right}) {
                side->changedChars.clear();
                side->changedBytes = 0;
            }
            comparison.changedBytes = 0;
            std::for_each(comparison.changes.begin(), change, count);
        }
        count(*change);
    }
    return comparison;
}
