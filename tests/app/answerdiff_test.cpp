// Two answers compared as the answer pane shows them: what counts as a change, where it is
// marked, and the headers that may be left out.
#include "answerdiff.h"
#include "casename.h"
#include "invalidutf8.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>

#include <string>
#include <vector>

namespace {

std::string Piece(const std::string& text, TextRange range) {
    // The texts of these cases are ASCII: units and bytes agree.
    return text.substr(static_cast<size_t>(range.start), static_cast<size_t>(range.length));
}

std::vector<std::string> Pieces(const CompareSide& side) {
    std::vector<std::string> pieces;
    for (const TextRange& range : side.changedChars) {
        pieces.push_back(Piece(side.text, range));
    }
    return pieces;
}

const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";

struct CompareCase {
    const char* name;
    std::string left;
    std::string right;
    bool ignoreHeaders;
    bool hex;
    size_t changes;
    size_t changedLines;
    size_t changedBytes;
    // The characters marked within the changed lines, each side.
    std::vector<std::string> leftPieces;
    std::vector<std::string> rightPieces;
};

TEST(AnswerDiffTest, FindsEveryChangeAndOnlyThose) {
    const std::string date1 = "Date: Mon, 01 Jan 2024 10:00:00 GMT\r\n";
    const std::string date2 = "Date: Mon, 01 Jan 2024 10:00:07 GMT\r\n";
    const std::string binary1(256, '\0');
    std::string binary2 = binary1;
    binary2[100] = '\x01';
    const CompareCase cases[] = {
        {"identical", kHead + "\r\nok", kHead + "\r\nok", false, false, 0, 0, 0, {}, {}},
        {"one header changed",
         kHead + "ETag: \"a1\"\r\n\r\nok",
         kHead + "ETag: \"b1\"\r\n\r\nok",
         false,
         false,
         1,
         1,
         1,
         {"a"},
         {"b"}},
        {"CR LF against LF",
         kHead + "\r\nok",
         "HTTP/1.1 200 OK\nContent-Length: 2\r\n\r\nok",
         false,
         false,
         1,
         1,
         1,
         {"\\r"},
         {}},
        // U+200B, zero width space, shows as its escape.
        {"one invisible character",
         kHead + "\r\nok",
         kHead + "\r\no\xE2\x80\x8Bk",
         false,
         false,
         1,
         1,
         3,
         {},
         {"\\u{200B}"}},
        {"a zero byte against its text",
         kHead + "\r\n\\x00",
         kHead + "\r\n" + std::string(1, '\0'),
         false,
         false,
         1,
         1,
         4,
         {"\\x00"},
         {"\\x00"}},
        {"binary", binary1, binary2, false, true, 1, 1, 1, {"0"}, {"1"}},
        {"Date ignored",
         kHead + date1 + "\r\nok",
         kHead + date2 + "\r\nok",
         true,
         false,
         0,
         0,
         0,
         {},
         {}},
        {"Date not ignored",
         kHead + date1 + "\r\nok",
         kHead + date2 + "\r\nok",
         false,
         false,
         1,
         1,
         1,
         {"0"},
         {"7"}},
        {"a line added",
         kHead + "\r\nok",
         kHead + "X-New: 1\r\n\r\nok",
         false,
         false,
         1,
         1,
         10,
         {},
         {}},
        {"two empty answers", "", "", false, false, 0, 0, 0, {}, {}},
        {"one empty", "", kHead + "\r\nok", false, false, 1, 4, 40, {}, {}},
        // The line after the last line end is no line of the answer.
        {"a line end added at the end", "ok", "ok\r\n", false, false, 1, 1, 2, {}, {"\\r\\n"}},
        {"a line added after the last line end",
         kHead + "\r\nok\n",
         kHead + "\r\nok\nmore",
         false,
         false,
         1,
         1,
         4,
         {},
         {}},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AnswerComparison result =
            CompareAnswers(c.left, c.right, {.ignoreChangingHeaders = c.ignoreHeaders});
        EXPECT_EQ(result.hex, c.hex);
        EXPECT_EQ(result.changes.size(), c.changes);
        EXPECT_EQ(result.changedLines, c.changedLines);
        EXPECT_EQ(result.changedBytes, c.changedBytes);
        EXPECT_EQ(Pieces(result.left), c.leftPieces);
        EXPECT_EQ(Pieces(result.right), c.rightPieces);
    }
}

// The bytes that differ are those the changed characters show, not whole lines.
TEST(AnswerDiffTest, CountsTheBytesTheChangedCharactersShow) {
    const struct {
        const char* name;
        std::string left;
        std::string right;
        size_t bytes;
    } cases[] = {
        {"a character of three bytes", kHead + "\r\n\xEA\xB0\x80!", kHead + "\r\n\xEB\x82\x98!", 3},
        // The CR is a byte that differs too.
        {"two words on a line", "one two three\r\n", "one TWO three\n", 4},
        {"bytes outside UTF-8",
         "a\xFF\xFE"
         "b",
         "a\xFD"
         "b",
         2},
        {"a lone CR against CR LF", "a\rb", "a\r\nb", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompareAnswers(c.left, c.right).changedBytes, c.bytes);
    }
    std::string binary1;
    for (int byte = 0; byte < 64; ++byte) {
        binary1 += static_cast<char>(byte);
    }
    std::string binary2 = binary1;
    binary2[3] = '\x10';
    binary2[12] = '\x20';
    binary2[40] = '\x7F';
    const AnswerComparison result = CompareAnswers(binary1, binary2);
    EXPECT_TRUE(result.hex);
    EXPECT_EQ(result.changedLines, 2u);
    EXPECT_EQ(result.changedBytes, 3u);
}

TEST(AnswerDiffTest, LineEndsAndEscapesAreShown) {
    const AnswerComparison result = CompareAnswers("a\r\nb\n\x01", "a\r\nb\n\x01");
    EXPECT_EQ(result.left.text, "a\\r\\n\nb\\n\n\\x01");
    EXPECT_EQ(result.left.lineStarts, (std::vector<int>{0, 6, 10}));
    ASSERT_FALSE(result.left.escapes.empty());
    EXPECT_EQ(result.left.escapes.front().start, 1);
}

TEST(AnswerDiffTest, ChangesNameTheirLines) {
    const AnswerComparison result = CompareAnswers("1\n2\n3\n4\n", "1\n3\n4\nX\n");
    ASSERT_EQ(result.changes.size(), 2u);
    EXPECT_EQ(result.changes[0].left.first, 1);
    EXPECT_EQ(result.changes[0].left.count, 1);
    EXPECT_EQ(result.changes[0].right.count, 0);
    EXPECT_EQ(result.changes[1].left.count, 0);
    EXPECT_EQ(result.changes[1].right.first, 3);
    EXPECT_EQ(result.changes[1].right.count, 1);
}

// Hex is the hex view's lines, as `hexdump -C -v` prints them without its end offset.
TEST(AnswerDiffTest, WritesTheHexViewsLinesInHex) {
    const std::string bytes = "HTTP/1.1 200 OK\r\n" + std::string(8, '\0');
    const AnswerComparison result = CompareAnswers(bytes, bytes);
    EXPECT_TRUE(result.hex);
    EXPECT_EQ(result.left.text,
              "00000000  48 54 54 50 2f 31 2e 31  20 32 30 30 20 4f 4b 0d  |HTTP/1.1 200 OK.|\n"
              "00000010  0a 00 00 00 00 00 00 00  00                       |.........|");
    EXPECT_EQ(result.left.lineStarts, (std::vector<int>{0, 79}));
    EXPECT_TRUE(LooksBinary(std::string(10, '\0') + std::string(20, 'a')));
    EXPECT_FALSE(LooksBinary(std::string(5, '\0') + std::string(20, 'a')));
    EXPECT_FALSE(LooksBinary("한국어 텍스트\r\n\t"));
    EXPECT_TRUE(LooksBinary("\xFF\xFE\xFD"));
}

TEST(AnswerDiffTest, LeavesOutOnlyTheChangingHeadersOfHeads) {
    const std::string answer = "HTTP/1.1 100 Continue\r\nDate: x\r\n\r\n"
                               "HTTP/1.1 200 OK\r\ndate : y\r\nSet-Cookie: s=1\r\nServer: z\r\n\r\n"
                               "Date: in the body\r\n";
    EXPECT_EQ(WithoutChangingHeaders(answer), "HTTP/1.1 100 Continue\r\n\r\n"
                                              "HTTP/1.1 200 OK\r\nServer: z\r\n\r\n"
                                              "Date: in the body\r\n");
    for (std::string_view name :
         {"Date", "Age", "Expires", "Last-Modified", "ETag", "Set-Cookie", "X-Request-Id"}) {
        bool listed = false;
        for (std::string_view header : ChangingHeaders()) {
            listed = listed || header == name;
        }
        EXPECT_TRUE(listed) << name;
    }
}

// Bytes outside valid UTF-8 are compared as the answer pane shows them, \xHH each: an answer
// made of them is no text, and among text they are escapes, not characters.
class AnswerDiffInvalidUtf8Test : public ::testing::TestWithParam<InvalidUtf8Case> {};

TEST_P(AnswerDiffInvalidUtf8Test, ComparesThemAsThePaneShowsThem) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) {
        bytes += GetParam().bytes;
    }
    EXPECT_TRUE(LooksBinary(bytes));
    EXPECT_TRUE(CompareAnswers(bytes, bytes + "x").hex);

    const std::string text = "a line of text that is long enough to be text " + GetParam().bytes;
    const AnswerComparison mixed = CompareAnswers(text, text + "!");
    EXPECT_FALSE(mixed.hex);
    EXPECT_EQ(mixed.left.text, RenderAnswer(text, {.showLineEnds = true}).text);
    EXPECT_NE(mixed.left.text.find("\\x"), std::string::npos);
    ASSERT_EQ(mixed.changes.size(), 1u);
    EXPECT_EQ(mixed.changedBytes, 1u);
}

INSTANTIATE_TEST_SUITE_P(Forms, AnswerDiffInvalidUtf8Test, ::testing::ValuesIn(InvalidUtf8Forms()),
                         CaseName());

struct HeadCase {
    const char* name;
    std::string bytes;
    std::string kept;
};

// The heads are where llhttp reads them: a folded header goes with its continuation, a head
// follows a message's end, and lines of a body stay whatever they look like.
TEST(AnswerDiffTest, LeavesOutChangingHeadersWhereTheHeadsAre) {
    const HeadCase cases[] = {
        {"folded", "HTTP/1.1 200 OK\r\nDate: Mon,\r\n 01 Jan\r\n\tmore\r\nServer: z\r\n\r\nok",
         "HTTP/1.1 200 OK\r\nServer: z\r\n\r\nok"},
        {"a head in the body",
         "HTTP/1.1 200 OK\r\nContent-Type: message/http\r\n\r\nAn example:\r\n\r\n"
         "HTTP/1.1 200 OK\r\nDate: in the body\r\n",
         "HTTP/1.1 200 OK\r\nContent-Type: message/http\r\n\r\nAn example:\r\n\r\n"
         "HTTP/1.1 200 OK\r\nDate: in the body\r\n"},
        {"a body that looks like a header",
         "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nETag: xy\n",
         "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nETag: xy\n"},
        {"two answers on one connection",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nDate: a\r\n\r\nok"
         "HTTP/1.1 204 No Content\r\nDate: b\r\nAge: 3\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"
         "HTTP/1.1 204 No Content\r\n\r\n"},
        {"a head cut short", "HTTP/1.1 200 OK\r\nServer: z\r\nSET-COOKIE: a=1\r\nDa",
         "HTTP/1.1 200 OK\r\nServer: z\r\nDa"},
        {"a request", "GET / HTTP/1.1\r\nHost: h\r\nX-Request-Id: 7\r\n\r\n",
         "GET / HTTP/1.1\r\nHost: h\r\n\r\n"},
        {"no head at all", "Date: not HTTP\r\n", "Date: not HTTP\r\n"},
    };
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WithoutChangingHeaders(c.bytes), c.kept);
    }
}

// A Korean page in EUC-KR is text when the answer pane reads EUC-KR, and its characters the
// changes.
TEST(AnswerDiffTest, ReadsEucKrAsTheAnswerPaneDoes) {
    // "안녕하세요" and "안녕히 가세요" in EUC-KR, after lines of "한국어".
    std::string page = kHead + "\r\n";
    for (int i = 0; i < 8; ++i) {
        page += "\xC7\xD1\xB1\xB9\xBE\xEE\n";
    }
    const std::string left = page + "\xBE\xC8\xB3\xE7\xC7\xCF\xBC\xBC\xBF\xE4";
    const std::string right = page + "\xBE\xC8\xB3\xE7\xC8\xF7 \xB0\xA1\xBC\xBC\xBF\xE4";
    EXPECT_TRUE(CompareAnswers(left, right).hex);
    const AnswerComparison result =
        CompareAnswers(left, right, {.encoding = AnswerEncoding::Cp949});
    EXPECT_FALSE(result.hex);
    EXPECT_EQ(result.changes.size(), 1u);
    EXPECT_EQ(result.changedLines, 1u);
    EXPECT_TRUE(result.left.text.ends_with("한국어\\n\n안녕하세요"));
    EXPECT_TRUE(result.right.text.ends_with("안녕히 가세요"));
    EXPECT_TRUE(LooksBinary("\xBE\xC8\xB3\xE7"));
    EXPECT_FALSE(LooksBinary("\xBE\xC8\xB3\xE7", AnswerEncoding::Cp949));
    // A lead byte with no trail is not a character.
    EXPECT_TRUE(LooksBinary("\xBE\xBE\xBE", AnswerEncoding::Cp949));
}

} // namespace

// Past a bound the compare goes coarser and says so; a cancel ends it with nothing to show.
TEST(AnswerDiffTest, GoesCoarserPastItsBoundsAndStopsWhenCancelled) {
    std::string left = "HTTP/1.1 200 OK\r\n\r\n";
    for (int line = 0; line < 400; ++line) {
        left += "line " + std::to_string(line) + "\n";
    }
    std::string right = left;
    right.replace(right.find("line 200"), 8, "line X00");
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const std::atomic<bool> cancelled{true};
    const struct {
        const char* name;
        CompareBounds bounds;
        CompareLevel level;
        bool cancelled;
        bool charsMarked;
    } cases[] = {
        {"within", {}, CompareLevel::Characters, false, true},
        {"past the deadline", {.deadline = past}, CompareLevel::Lines, false, false},
        {"more lines than the bound", {.mostLines = 64}, CompareLevel::Blocks, false, false},
        {"cancelled", {.cancel = &cancelled}, CompareLevel::Characters, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AnswerComparison found = CompareAnswers(left, right, {}, c.bounds);
        EXPECT_EQ(found.cancelled, c.cancelled);
        if (c.cancelled) {
            continue;
        }
        EXPECT_EQ(found.level, c.level);
        EXPECT_EQ(!found.left.changedChars.empty(), c.charsMarked);
        ASSERT_FALSE(found.changes.empty());
        // Every level finds the changed line, 202 counting the head, and not all the others.
        const CompareChange& change = found.changes.front();
        EXPECT_LE(change.left.first, 202);
        EXPECT_GT(change.left.first + change.left.count, 202);
        EXPECT_LT(change.left.count, 200);
        EXPECT_EQ(found.changedBytes, c.charsMarked ? 1u : found.left.changedBytes);
    }
}

// A line put in near the top moves only its own block's ends, not every block after it.
TEST(AnswerDiffTest, BlocksFollowALinePutIn) {
    std::mt19937 random(7);
    std::string left;
    for (int line = 0; line < 5000; ++line) {
        left += std::to_string(random() % 10) + "\n";
    }
    std::string right = left;
    right.insert(20, "new\n");
    const AnswerComparison found = CompareAnswers(left, right, {}, {.mostLines = 256});
    EXPECT_EQ(found.level, CompareLevel::Blocks);
    EXPECT_LT(found.changedLines, 400u);
}
