// The hex view: its lines copied as `hexdump -C -v` prints them, a selection dragged in either
// column drawn in both, going to an offset, and its menu with the pane's items.
#include "contextmenu.h"
#include "hexdumptool.h"
#include "hexview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using hexlines::Side;

// Multiplying by 7, which is odd, makes each full block of 256 bytes hold every value once. Adding
// at / 256 shifts each later block by one, so neighbouring blocks differ: byte 1 is 7, while byte
// 256 is (1792 + 1) & 0xFF = 1. A view that drew or copied the wrong block would not match by
// chance.
std::string Bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t at = 0; at < size; ++at) {
        bytes[at] = static_cast<char>((at * 7 + at / 256) & 0xFF);
    }
    return bytes;
}

class HexViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        pane.resize(700, 300);
        view = new HexView(pane);
        view->setGeometry(pane.rect());
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    }

    void Show(const std::string& bytes) {
        // The view is handed the copy's bytes along with a shared pointer to that copy, so a
        // caller may pass a temporary, as the menu test does.
        auto kept = std::make_shared<const std::string>(bytes);
        view->SetBytes(*kept, kept);
    }

    // A point a quarter into the byte's first character in the column, half-way down its line.
    QPoint InCell(long long byte, Side side) const {
        // Staying in the left half of the character matters: the tests expect BoundaryAt() to give
        // the boundary before this byte, not the one after it.
        const QPointF corner = view->PointOf(byte, side);
        return QPointF(corner.x() + view->CharWidth() / 4, corner.y() + view->LineHeight() / 2.0)
            .toPoint();
    }

    // The share of the byte's cell in the column that is of the colour, its edges left out.
    double Share(const QImage& image, long long byte, Side side, QPalette::ColorRole role) const {
        const QPointF corner = view->PointOf(byte, side);
        // A byte takes two characters as a hex pair but one in the ASCII column.
        const int width = static_cast<int>(view->CharWidth() * (side == Side::Hex ? 2 : 1));
        const QColor color = view->palette().color(role);
        int count = 0;
        int all = 0;
        // The outermost pixels are skipped because the corner is cut to whole pixels below, so an
        // edge pixel may belong to a neighbouring cell. The cell must be over two pixels each way,
        // or the division at the end has nothing to divide by.
        for (int y = 1; y < view->LineHeight() - 1; ++y) {
            for (int x = 1; x < width - 1; ++x) {
                ++all;
                const QPoint at(static_cast<int>(corner.x()) + x, static_cast<int>(corner.y()) + y);
                // Only an exact match counts, so the blended pixels of a smoothed glyph's edges
                // belong to neither colour.
                count += image.pixelColor(at) == color ? 1 : 0;
            }
        }
        return double(count) / all;
    }

    QWidget pane;
    HexView* view = nullptr; // owned by the pane
};

TEST_F(HexViewTest, SelectAllAndCopyGiveTheLinesOfHexdump) {
    // No line at all, a line of one byte, one byte past a full line, and 312 full lines with 8
    // bytes left over.
    for (const size_t size : {size_t{0}, size_t{1}, size_t{17}, size_t{5000}}) {
        SCOPED_TRACE(size);
        const std::string bytes = Bytes(size);
        Show(bytes);
        const std::optional<std::string> expected = HexdumpToolLines(bytes);
        ASSERT_TRUE(expected.has_value()) << "hexdump -C -v could not be run";
        // Known text shows that copying an empty selection leaves the clipboard alone, and keeps
        // an earlier round's copy from passing for this one's.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(view->Text().toStdString(), *expected);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
                  size == 0 ? std::string("before") : *expected);
        EXPECT_EQ(view->SelectedBytes(), bytes);
    }
}

// Both ends are boundaries before the named byte, so the higher one is not selected: dragging from
// 70 back to 33 selects bytes 33 to 69.
struct DragCase {
    const char* name;
    long long from;
    Side fromSide;
    long long to;
    Side toSide;
};

TEST_F(HexViewTest, ADragInEitherColumnSelectsTheSameBytesInBoth) {
    const std::string bytes = Bytes(200);
    const DragCase cases[] = {
        {"hex pairs, one line", 2, Side::Hex, 6, Side::Hex},
        {"ASCII, one line", 3, Side::Ascii, 12, Side::Ascii},
        {"hex pairs over the group's gap", 5, Side::Hex, 11, Side::Hex},
        {"ASCII over three lines", 14, Side::Ascii, 40, Side::Ascii},
        {"backwards, hex to ASCII", 70, Side::Hex, 33, Side::Ascii},
    };
    for (const DragCase& row : cases) {
        SCOPED_TRACE(row.name);
        Show(bytes);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, InCell(row.from, row.fromSide));
        QTest::mouseMove(view->viewport(), InCell(row.to, row.toSide));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, InCell(row.to, row.toSide));
        const long long first = std::min(row.from, row.to);
        const long long end = std::max(row.from, row.to);
        EXPECT_EQ(view->SelectionStart(), first);
        EXPECT_EQ(view->SelectionEnd(), end);
        EXPECT_EQ(view->SelectedBytes(), std::string_view(bytes).substr(first, end - first));
        const QImage image = view->viewport()->grab().toImage();
        // Six lines of 16 bytes reach past the furthest selection end, 70, so unselected bytes are
        // checked on both sides of each selection.
        for (long long byte = 0; byte < 96; ++byte) {
            const bool selected = byte >= first && byte < end;
            for (const Side side : {Side::Hex, Side::Ascii}) {
                SCOPED_TRACE(testing::Message()
                             << "byte " << byte << (side == Side::Hex ? " hex" : " ASCII"));
                // Selected: the selection's colour under the glyphs, which are not in the text's.
                const double highlight = Share(image, byte, side, QPalette::Highlight);
                if (selected) {
                    // The glyph covers part of the cell, so only a modest share of plain highlight
                    // is asked for.
                    EXPECT_GT(highlight, 0.2);
                    EXPECT_EQ(Share(image, byte, side, QPalette::Text), 0.0);
                } else {
                    EXPECT_EQ(highlight, 0.0);
                }
            }
        }
    }
}

TEST_F(HexViewTest, CopiesTheWholeLinesOfTheSelectedBytes) {
    const std::string bytes = Bytes(100);
    Show(bytes);
    view->Select(20, 35);
    const std::string dump = view->Text().toStdString();
    const auto line = [&](int number) {
        // The extra column is the line break. substr() stops at the end of the dump, so a last
        // line that is shorter still comes whole.
        return dump.substr(number * (hexlines::kLineColumns + 1), hexlines::kLineColumns + 1);
    };
    EXPECT_EQ(view->SelectedText().toStdString(), line(1) + line(2));
    // An empty selection gives no text, even at the start of a line.
    view->Select(32, 32);
    EXPECT_EQ(view->SelectedText().toStdString(), "");
    view->Select(96, 100);
    EXPECT_EQ(view->SelectedText().toStdString(), line(6));
}

TEST_F(HexViewTest, GoesToAnOffsetAndSelectsItsByte) {
    const std::string bytes = Bytes(1 << 20);
    Show(bytes);
    const int lastTop = view->verticalScrollBar()->maximum();
    ASSERT_GT(lastTop, 1000);
    const struct {
        long long offset;
        int top;
    } cases[] = {{0x1234, 0x123}, {0, 0}, {17, 1}, {(1 << 20) - 1, lastTop}, {0x80000, 0x8000}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.offset);
        ASSERT_TRUE(view->GoToOffset(row.offset));
        EXPECT_EQ(view->TopLine(), row.top);
        EXPECT_EQ(view->SelectionStart(), row.offset);
        EXPECT_EQ(view->SelectionEnd(), row.offset + 1);
        // The byte is in sight, in both columns.
        for (const Side side : {Side::Hex, Side::Ascii}) {
            EXPECT_TRUE(view->viewport()->rect().contains(InCell(row.offset, side)));
            EXPECT_EQ(view->BoundaryAt(InCell(row.offset, side)), row.offset);
        }
    }
    // The offset must name a byte, so the size itself is refused, although Select() takes it as an
    // end.
    EXPECT_FALSE(view->GoToOffset(1 << 20));
    EXPECT_FALSE(view->GoToOffset(-1));
}

TEST_F(HexViewTest, ItsMenuOffersItsOwnItemsAndThePanes) {
    Show(Bytes(40));
    int own = 0;
    int panes = 0;
    auto* ownItem = new QAction(QStringLiteral("own"), view);
    // The counters are captured by reference. The actions belong to the view and the pane, which
    // outlive this test's body, so nothing may trigger them after it returns.
    QObject::connect(ownItem, &QAction::triggered, [&own] { ++own; });
    view->addAction(ownItem);
    auto* paneItem = new QAction(QStringLiteral("pane's"), &pane);
    QObject::connect(paneItem, &QAction::triggered, [&panes] { ++panes; });
    pane.addAction(paneItem);
    ASSERT_TRUE(ChooseFromContextMenu(view->viewport(), QStringLiteral("own")));
    ASSERT_TRUE(ChooseFromContextMenu(view->viewport(), QStringLiteral("pane's")));
    // Checked after both choices, so an item that also set off the other's action would show as a
    // count of 2.
    EXPECT_EQ(own, 1);
    EXPECT_EQ(panes, 1);
}

} // namespace
