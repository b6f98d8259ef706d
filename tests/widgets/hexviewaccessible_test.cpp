// What a screen reader gets of the hex view: pieces of its lines as HexView::Text() has them,
// even for an answer too long to write whole, the selected bytes as their hex pairs both ways,
// where each character is, the pane's name and the notices of changes.
#include "casename.h"
#include "hexview.h"
#include "panesetting.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A line with its break, as hexdump -C -v prints it; the hex view's tests hold it to the tool.
constexpr int kStride = 79;

std::string Bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t at = 0; at < size; ++at) {
        bytes[at] = static_cast<char>((at * 13 + at / 256) & 0xFF);
    }
    return bytes;
}

// Where the byte's hex pair and ASCII character stand in the dump, read off its line: the pairs
// are the words after the offset, the characters follow the first bar.
int PairOffset(const QString& dump, long long byte) {
    const int line = static_cast<int>(byte / 16) * kStride;
    int at = static_cast<int>(dump.indexOf(u' ', line));
    for (long long word = 0; word <= byte % 16; ++word) {
        while (dump[at] == u' ') {
            ++at;
        }
        if (word < byte % 16) {
            at = static_cast<int>(dump.indexOf(u' ', at));
        }
    }
    return at;
}

int AsciiOffset(const QString& dump, long long byte) {
    const int line = static_cast<int>(byte / 16) * kStride;
    return static_cast<int>(dump.indexOf(u'|', line)) + 1 + static_cast<int>(byte % 16);
}

class HexViewReaderFixture {
protected:
    HexViewReaderFixture() {
        pane.resize(700, 300);
        view = new HexView(pane);
        view->setGeometry(pane.rect());
        pane.show();
    }

    void Show(const std::string& bytes) {
        auto kept = std::make_shared<const std::string>(bytes);
        view->SetBytes(*kept, kept);
    }

    QAccessibleInterface* Accessible() const { return QAccessible::queryAccessibleInterface(view); }
    QAccessibleTextInterface* Reader() const { return Accessible()->textInterface(); }

    QWidget pane;
    HexView* view = nullptr; // owned by the pane
};

struct ReaderCase {
    const char* name;
    size_t size;
    // Text ranges, from the end of the text when negative (-1 is its end).
    std::vector<std::pair<int, int>> ranges;
    // Bytes selected, anchor then position.
    std::vector<std::pair<long long, long long>> selections;
};

void PrintTo(const ReaderCase& row, std::ostream* out) {
    *out << row.name;
}

class HexViewReaderTest : public HexViewReaderFixture,
                          public ::testing::TestWithParam<ReaderCase> {};

TEST_P(HexViewReaderTest, ReadsPiecesOfTheLinesAsTheViewsText) {
    const ReaderCase& row = GetParam();
    Show(Bytes(row.size));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QAccessibleTextInterface* reader = Reader();
    ASSERT_NE(reader, nullptr);
    const QString dump = view->Text();
    EXPECT_EQ(reader->characterCount(), dump.size());
    const int count = reader->characterCount();
    for (auto [from, to] : row.ranges) {
        from = from < 0 ? count + 1 + from : from;
        to = to < 0 ? count + 1 + to : to;
        SCOPED_TRACE(testing::Message() << "text " << from << " to " << to);
        const int start = std::clamp(from, 0, count);
        EXPECT_EQ(reader->text(from, to), dump.mid(start, std::clamp(to, start, count) - start));
    }
}

TEST_P(HexViewReaderTest, TheSelectedBytesAreTheTextOfTheirPairsBothWays) {
    const ReaderCase& row = GetParam();
    Show(Bytes(row.size));
    QAccessibleTextInterface* reader = Reader();
    const QString dump = view->Text();
    for (const auto& [anchor, position] : row.selections) {
        SCOPED_TRACE(testing::Message() << "bytes " << anchor << " to " << position);
        const long long first = std::min(anchor, position);
        const long long end = std::max(anchor, position);
        view->Select(anchor, position);
        int from = -1;
        int to = -1;
        reader->selection(0, &from, &to);
        if (first == end) {
            EXPECT_EQ(reader->selectionCount(), 0);
            const int caret = first < static_cast<long long>(row.size)
                                  ? PairOffset(dump, first)
                                  : (row.size == 0 ? 0 : PairOffset(dump, first - 1) + 2);
            EXPECT_EQ(reader->cursorPosition(), caret);
            view->Select(0, static_cast<long long>(row.size));
            reader->setCursorPosition(caret);
            EXPECT_EQ(view->SelectionStart(), first);
            EXPECT_EQ(view->SelectionEnd(), first);
            continue;
        }
        EXPECT_EQ(reader->selectionCount(), 1);
        EXPECT_EQ(from, PairOffset(dump, first));
        EXPECT_EQ(to, PairOffset(dump, end - 1) + 2);
        EXPECT_EQ(reader->cursorPosition(), to);

        // Back from the text: the hex pairs' range either way round, and the ASCII column's.
        const struct {
            const char* what;
            int from;
            int to;
        } back[] = {{"pairs", from, to},
                    {"pairs backwards", to, from},
                    {"ASCII", AsciiOffset(dump, first), AsciiOffset(dump, end - 1) + 1},
                    {"inside the end pairs", from + 1, to - 1}};
        for (const auto& text : back) {
            SCOPED_TRACE(text.what);
            view->Select(0, 0);
            reader->setSelection(0, text.from, text.to);
            EXPECT_EQ(view->SelectionStart(), first);
            EXPECT_EQ(view->SelectionEnd(), end);
        }
        reader->removeSelection(0);
        EXPECT_EQ(reader->selectionCount(), 0);
    }
}

TEST_P(HexViewReaderTest, FindsTheCharacterAtAPointAfterScrollingToIt) {
    const ReaderCase& row = GetParam();
    // Narrower than a line, so that the ends of lines are scrolled to as well.
    view->setGeometry(0, 0, 250, 300);
    Show(Bytes(row.size));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QAccessibleTextInterface* reader = Reader();
    if (row.size == 0) {
        EXPECT_TRUE(reader->characterRect(0).isNull());
        EXPECT_EQ(reader->offsetAtPoint(view->viewport()->mapToGlobal(QPoint(20, 10))), -1);
        return;
    }
    const QString dump = view->Text();
    const long long last = static_cast<long long>(row.size) - 1;
    const QRect sight(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
    for (const int offset : {PairOffset(dump, last) + 1, AsciiOffset(dump, last), 3}) {
        SCOPED_TRACE(offset);
        reader->scrollToSubstring(offset, offset + 1);
        const QRect cell = reader->characterRect(offset);
        EXPECT_TRUE(sight.contains(cell)) << cell.x() << "," << cell.y();
        EXPECT_EQ(reader->offsetAtPoint(cell.center()), offset);
    }
}

const ReaderCase kCases[] = {
    {"Empty", 0, {{0, 0}, {0, 10}, {-3, 5}}, {{0, 0}}},
    {"OnePartialLine",
     5,
     {{0, -1}, {0, 1}, {10, 20}, {-3, -1}, {-5, 500}},
     {{1, 4}, {0, 5}, {4, 0}, {5, 5}, {2, 2}}},
    {"SixteenBytes",
     16,
     {{0, -1}, {7, 40}, {-2, -1}, {78, 79}},
     {{0, 16}, {7, 9}, {15, 16}, {16, 16}, {9, 3}}},
    {"OneMebibyte",
     size_t{1} << 20,
     {{-200, -3}, {-kStride - 2, -1}},
     {{(1 << 20) - 20, (1 << 20) - 3}, {(1 << 20) - 1, 1 << 20}, {1 << 20, 1 << 20}}},
};

INSTANTIATE_TEST_SUITE_P(Sizes, HexViewReaderTest, ::testing::ValuesIn(kCases), CaseName());

// What tells readers of new bytes and of each selection waits for Qt to see a reader listening,
// which it never does on the offscreen platform.
class HexViewReaderNameTest : public HexViewReaderFixture, public ::testing::Test {};

TEST_F(HexViewReaderNameTest, IsReadOnlyMultiLineTextNamedAfterItsPane) {
    QAccessibleInterface* accessible = Accessible();
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().readOnly);
    EXPECT_TRUE(accessible->state().multiLine);
    EXPECT_TRUE(accessible->state().selectableText);

    PaneSetting& hex = PaneSetting::Hex();
    const QString label = hex.Label();
    pane.setAccessibleName(QStringLiteral("응답"));
    hex.SetLabel({});
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("응답"));
    hex.SetLabel(QStringLiteral("16진수"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("응답 (16진수)"));
    view->setAccessibleName(QStringLiteral("own"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("own"));
    hex.SetLabel(label);
}

} // namespace
