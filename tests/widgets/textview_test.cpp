// The read-only text view: text and lines, selection and copying, hit tests that agree with
// what is drawn, and scrolling, long lines included.
#include "contextmenu.h"
#include "panesetting.h"
#include "textview.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A long line past many checkpoints, with tabs, Hangul and a character outside the BMP.
QString MixedText() {
    QString line;
    for (int i = 0; i < 400; ++i) {
        line += QStringLiteral("ab\t안녕 x%1 😀,").arg(i);
    }
    return QStringLiteral("HTTP/1.1 200 OK\nshort\n") + line + QStringLiteral("\n\tend");
}

const QString kLineEndsLabel = QStringLiteral("줄 끝 표시");

// Pixels in the marks' colour: clearly bluer than red, where text is grey or black.
int MarkPixels(const QImage& image, const QRectF& area) {
    int count = 0;
    const QRect cells = area.toAlignedRect().intersected(image.rect());
    for (int y = cells.top(); y <= cells.bottom(); ++y) {
        for (int x = cells.left(); x <= cells.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += pixel.blue() - pixel.red() > 60 ? 1 : 0;
        }
    }
    return count;
}

class TextViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        PaneSetting::LineEnds().SetLabel(kLineEndsLabel);
        view.resize(400, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    void TearDown() override {
        PaneSetting::LineEnds().SetOn(false);
        PaneSetting::FixedFont().SetOn(false);
    }

    // The cells of the characters from one position to another, on screen.
    QRectF Cells(int from, int to) {
        const QPointF start = view.PointOf(from);
        return QRectF(start, QPointF(view.PointOf(to).x(), start.y() + view.LineHeight()));
    }

    // Scrolls so that the position is in sight, then returns the middle of its cell.
    QPoint InsideCell(int position) {
        const int line = static_cast<int>(view.Text().left(position).count(u'\n'));
        view.verticalScrollBar()->setValue(line);
        QScrollBar* horizontal = view.horizontalScrollBar();
        horizontal->setValue(0);
        const qreal x = view.PointOf(position).x();
        horizontal->setValue(std::max(0, static_cast<int>(x) - 50));
        const QPointF corner = view.PointOf(position);
        const int next = position + (view.Text()[position].isHighSurrogate() ? 2 : 1);
        const qreal middle = (corner.x() + view.PointOf(next).x()) / 2;
        return QPoint(static_cast<int>(middle),
                      static_cast<int>(corner.y()) + view.fontMetrics().height() / 2);
    }

    // Positions that start a character: not the second half of a surrogate pair.
    std::vector<int> CharacterStarts(const QString& text, int step) {
        std::vector<int> starts;
        for (int i = 0; i < text.size(); i += step) {
            while (i < text.size() && text[i].isLowSurrogate()) {
                ++i;
            }
            starts.push_back(i);
        }
        return starts;
    }

    TextView view;
};

TEST_F(TextViewTest, KeepsTheTextAndCountsItsLines) {
    struct Case {
        QString text;
        int lines;
    };
    const Case cases[] = {{"", 1}, {"a", 1}, {"a\nb", 2}, {"a\n", 2}, {"\n\n", 3}};
    for (const Case& c : cases) {
        view.SetText(c.text);
        EXPECT_EQ(view.Text(), c.text);
        EXPECT_EQ(view.LineCount(), c.lines) << c.text.toStdString();
    }
}

TEST_F(TextViewTest, SelectAllAndCopyGiveTheTextExactly) {
    const QString text = MixedText();
    view.SetText(text);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    EXPECT_EQ(view.SelectedText(), text);
}

TEST_F(TextViewTest, HitTestsFindTheCharacterUnderEveryPoint) {
    const QString text = MixedText();
    view.SetText(text);
    for (int position : CharacterStarts(text, 37)) {
        if (position >= text.size() || text[position] == u'\n') {
            continue;
        }
        EXPECT_EQ(view.PositionAt(InsideCell(position)), position) << "position " << position;
    }
}

TEST_F(TextViewTest, DraggingSelectsTheTextBetween) {
    const QString text = MixedText();
    view.SetText(text);
    const int from = static_cast<int>(text.indexOf(QStringLiteral("x12 ")));
    const int to = static_cast<int>(text.indexOf(QStringLiteral("x13 ")));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, InsideCell(from));
    const QPoint end = InsideCell(to);
    QTest::mouseMove(view.viewport(), end);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, end);
    EXPECT_EQ(view.SelectedText(), text.mid(from, to - from));

    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {},
                       InsideCell(static_cast<int>(text.indexOf("OK"))));
    EXPECT_EQ(view.SelectedText(), "OK");
}

// Holding the pointer below the view during a drag keeps scrolling and extending.
TEST_F(TextViewTest, DragHeldOutsideKeepsScrolling) {
    QStringList lines;
    for (int i = 0; i < 500; ++i) {
        lines << QString::number(i);
    }
    view.SetText(lines.join(u'\n'));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    const QPoint below(5, view.viewport()->height() + 20);
    QTest::mouseMove(view.viewport(), below);
    QScrollBar* vertical = view.verticalScrollBar();
    const int afterMove = vertical->value();
    for (int i = 0; i < 40 && vertical->value() < afterMove + 3; ++i) {
        QTest::qWait(50);
    }
    EXPECT_GE(vertical->value(), afterMove + 3);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, below);
    const int released = vertical->value();
    QTest::qWait(200);
    EXPECT_EQ(vertical->value(), released);
    EXPECT_EQ(view.SelectionStart(), 0);
    EXPECT_GT(view.SelectionEnd(), view.Text().indexOf(QString::number(released)));
}

TEST_F(TextViewTest, ScrollRangesCoverTheText) {
    QStringList lines;
    for (int i = 0; i < 1000; ++i) {
        lines << QString::number(i);
    }
    view.SetText(lines.join(u'\n'));
    QScrollBar* vertical = view.verticalScrollBar();
    EXPECT_EQ(vertical->maximum(), 1000 - vertical->pageStep());
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(vertical->value(), vertical->pageStep());
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(vertical->value(), vertical->maximum());
    EXPECT_EQ(view.PositionAt(QPoint(5, view.viewport()->height() - 10)),
              lines.join(u'\n').lastIndexOf(u'\n') + 1);
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(vertical->value(), 0);

    // One long line: the far end is reachable and lands inside the view.
    const QString longLine = QString(200000, u'x') + QStringLiteral("END");
    view.SetText(longLine);
    QTest::qWait(0);
    view.viewport()->repaint();
    QScrollBar* horizontal = view.horizontalScrollBar();
    EXPECT_GT(horizontal->maximum(), 0);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(horizontal->value(), horizontal->maximum());
    const QPointF endPoint = view.PointOf(static_cast<int>(longLine.size()));
    EXPECT_GT(endPoint.x(), 0);
    EXPECT_LE(endPoint.x(), view.viewport()->width());
}

TEST_F(TextViewTest, TabsAdvanceToTheNextStop) {
    view.SetText("\tb\t\tc");
    const qreal left = view.PointOf(0).x();
    EXPECT_DOUBLE_EQ(view.PointOf(1).x() - left, 80);
    EXPECT_DOUBLE_EQ(view.PointOf(4).x() - left, 240);
}

TEST_F(TextViewTest, DoubleClickNeverSplitsACharacter) {
    const QString text = QStringLiteral("a 😀 b");
    view.SetText(text);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, InsideCell(2));
    EXPECT_EQ(view.SelectedText(), QStringLiteral("😀"));
}

// A line first measured by a hit test during a drag still widens the scroll range once shown.
TEST_F(TextViewTest, LineMeasuredBeforeItIsShownStillWidensTheRange) {
    QStringList lines(100, QStringLiteral("ab"));
    lines[40] = QString(3000, u'W') + QStringLiteral("END");
    view.SetText(lines.join(u'\n'));
    view.viewport()->repaint();
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    const int row = 40 - view.verticalScrollBar()->value();
    view.PositionAt(QPoint(5, 4 + row * view.fontMetrics().lineSpacing() + 2));
    view.verticalScrollBar()->setValue(40);
    view.viewport()->repaint();
    QTest::keyClick(&view, Qt::Key_End);
    const QPointF end = view.PointOf(static_cast<int>(lines.join(u'\n').indexOf("END")) + 3);
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(end.x(), view.viewport()->width());
}

// Text that Qt must shape as a whole, decomposed Hangul and Arabic, is measured as drawn.
TEST_F(TextViewTest, ShapedTextIsMeasuredAsDrawn) {
    const QString decomposed = QString::fromUtf16(u"\u1112\u1161\u11AB\u1100\u1173\u11AF");
    const QString precomposed = QStringLiteral("한글");
    for (const QString& word : {decomposed, QStringLiteral("مرحبا")}) {
        // Left-to-right text around it, so that position 0 is the left edge.
        const QString line = QStringLiteral("ok ") + word + QStringLiteral(" ok");
        view.SetText(line);
        const qreal drawn = QFontMetricsF(view.font()).horizontalAdvance(line);
        const int end = static_cast<int>(line.size());
        const qreal measured = view.PointOf(end).x() - view.PointOf(0).x();
        EXPECT_NEAR(measured, drawn, 1.5) << word.toStdString();
        // Clicking just right of the whole text lands at its end.
        const QPoint pastEnd(static_cast<int>(view.PointOf(end).x()) + 3, 8);
        EXPECT_EQ(view.PositionAt(pastEnd), end);
    }
    // A line separator inside such a line neither ends it nor hides what follows.
    const QString separated = QString::fromUtf16(u"e\u0301t\u2028") + QString(200, u'm');
    view.SetText(separated);
    EXPECT_GT(view.PointOf(static_cast<int>(separated.size())).x() - view.PointOf(0).x(),
              QFontMetricsF(view.font()).horizontalAdvance(QString(150, u'm')));

    view.SetText(decomposed);
    const qreal decomposedWidth = view.PointOf(6).x() - view.PointOf(0).x();
    view.SetText(precomposed);
    EXPECT_NEAR(decomposedWidth, view.PointOf(2).x() - view.PointOf(0).x(), 1.5);
}

// Screen readers get the text, the selection and where each character is.
TEST_F(TextViewTest, ScreenReadersReadTheTextAndItsSelection) {
    const QString text = MixedText();
    view.SetText(text);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().readOnly);
    QAccessibleTextInterface* reader = accessible->textInterface();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->characterCount(), text.size());
    EXPECT_EQ(reader->text(0, reader->characterCount()), text);

    const int ok = static_cast<int>(text.indexOf("OK"));
    view.Select(ok, ok + 2);
    int from = -1;
    int to = -1;
    reader->selection(0, &from, &to);
    EXPECT_EQ(reader->selectionCount(), 1);
    EXPECT_EQ(text.mid(from, to - from), "OK");

    const int far = static_cast<int>(text.indexOf("x300 "));
    reader->scrollToSubstring(far, far + 4);
    EXPECT_EQ(reader->offsetAtPoint(reader->characterRect(far).center()), far);
}

// The far end of a long line is drawn where the hit tests say it is.
TEST_F(TextViewTest, DrawsTheFarEndOfALongLine) {
    const QString longLine = QString(100000, u' ') + QStringLiteral("MMMMMMMM");
    view.SetText(longLine);
    view.viewport()->repaint();
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
    const QImage image = view.viewport()->grab().toImage();
    const QPointF start = view.PointOf(100000);
    const QPointF end = view.PointOf(100008);
    const QRgb background = view.palette().color(QPalette::Base).rgb();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == background) {
                continue;
            }
            const bool inCell = x >= start.x() - 1 && x <= end.x() + 1 && y >= start.y() &&
                                y < start.y() + view.fontMetrics().height();
            ++(inCell ? inside : outside);
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

// A byte kept as one unit is drawn, selected, hit and copied as the four characters it shows
// as, in a plain line and in one that Qt shapes whole.
TEST_F(TextViewTest, EscapedBytesShowAsTheirWrittenOutText) {
    MarkedText compact;
    compact.units = QStringLiteral("a.b\t.\\u{200B}\nمرحبا .!");
    for (auto [unit, byte] : {std::pair{1, 0x01}, std::pair{4, 0xFF}, std::pair{20, 0x7F}}) {
        compact.units[unit] = QChar(byte);
        compact.escapedBytes.Set(static_cast<size_t>(unit));
        compact.marks.Set(static_cast<size_t>(unit));
    }
    compact.marks.Set(5, 8);
    const QString text = QStringLiteral("a\\x01b\t\\xFF\\u{200B}\nمرحبا \\x7F!");
    const std::vector<TextRange> marks = {{1, 4}, {7, 12}, {26, 4}};

    TextView written;
    written.resize(view.size());
    written.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&written));
    written.SetText(text, marks);
    view.SetTextSource([&compact](bool) { return compact; });
    ASSERT_EQ(view.Size(), static_cast<int>(text.size()));
    const std::vector<TextRange> shownMarks = view.Marks();
    ASSERT_EQ(shownMarks.size(), marks.size());
    for (size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(shownMarks[i].start, marks[i].start);
        EXPECT_EQ(shownMarks[i].length, marks[i].length);
    }
    for (int position = 0; position <= view.Size(); ++position) {
        ASSERT_EQ(view.PointOf(position), written.PointOf(position)) << position;
        const QPoint inside = (view.PointOf(position) + QPointF(1, 2)).toPoint();
        ASSERT_EQ(view.PositionAt(inside), written.PositionAt(inside)) << position;
    }

    // Selections that start and end inside escapes, on both lines.
    for (auto [from, to] : {std::pair{2, 11}, std::pair{0, 30}, std::pair{27, 29}}) {
        view.Select(from, to);
        written.Select(from, to);
        EXPECT_EQ(view.SelectedText(), text.mid(from, to - from));
        view.viewport()->repaint();
        written.viewport()->repaint();
        EXPECT_EQ(view.viewport()->grab().toImage(), written.viewport()->grab().toImage())
            << from << " to " << to;
        view.Copy();
        EXPECT_EQ(QApplication::clipboard()->text(), text.mid(from, to - from));
    }

    // A double click on an escape's digits takes the word they make with the b after them.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {},
                       (view.PointOf(3) + QPointF(1, 2)).toPoint());
    EXPECT_EQ(view.SelectedText(), QStringLiteral("x01b"));

    // A screen reader reads the characters shown, pieces first, then all of them.
    QAccessibleTextInterface* reader =
        QAccessible::queryAccessibleInterface(&view)->textInterface();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->characterCount(), text.size());
    EXPECT_EQ(reader->text(2, 9), text.mid(2, 7));
    EXPECT_EQ(reader->text(0, reader->characterCount()), text);
    EXPECT_EQ(view.Text(), text);
    EXPECT_EQ(reader->text(27, 31), text.mid(27, 4));
}

// A run the program wrote is drawn apart from the same text sent by a server, and copies as text.
TEST_F(TextViewTest, MarkedRunsAreDrawnApartAndCopyAsText) {
    const QString text = QStringLiteral("\\x00 = \\x00");
    view.SetText(text, {{0, 4}});
    ASSERT_EQ(view.Marks().size(), 1u);
    EXPECT_EQ(view.Marks()[0].start, 0);
    EXPECT_EQ(view.Marks()[0].length, 4);
    view.viewport()->repaint();
    QImage image = view.viewport()->grab().toImage();
    EXPECT_GT(MarkPixels(image, Cells(0, 4)), 0);
    EXPECT_EQ(MarkPixels(image, Cells(7, 11)), 0);

    view.setFocus();
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    // In a line that Qt shapes whole, too.
    const QString shaped = QString::fromUtf16(u"e\u0301 \\u{202E}");
    view.SetText(shaped, {{3, 8}});
    view.viewport()->repaint();
    image = view.viewport()->grab().toImage();
    EXPECT_GT(MarkPixels(image, Cells(3, 11)), 0);
    EXPECT_EQ(MarkPixels(image, Cells(0, 2)), 0);

    view.SetText(text);
    EXPECT_TRUE(view.Marks().empty());
    view.viewport()->repaint();
    EXPECT_EQ(MarkPixels(view.viewport()->grab().toImage(), view.viewport()->rect()), 0);
}

// Lines that Qt shapes whole, with marks, a selection and lines that end before the view's
// left edge, show the same scrolled by some pixels as they do in a view wider by as many.
TEST_F(TextViewTest, ShapedLinesShowTheSameScrolledAsInAWiderView) {
    QString text;
    std::vector<TextRange> marks;
    for (int line = 0; line < 12; ++line) {
        const int repeats = line % 3 == 0 ? 1 : 12 + line;
        for (int i = 0; i < repeats; ++i) {
            marks.push_back({static_cast<int>(text.size()) + 3, 4});
            text += QStringLiteral("مرح\\xFFe\u0301 ab");
        }
        text += QLatin1Char('\n');
    }
    constexpr int kShift = 300;
    TextView wide;
    for (TextView* pane : {&view, &wide}) {
        pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pane->SetText(text, marks);
        pane->Select(10, 100);
    }
    wide.resize(view.width() + kShift, view.height());
    wide.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wide));
    ASSERT_GE(view.horizontalScrollBar()->maximum(), kShift);
    view.horizontalScrollBar()->setValue(kShift);
    view.viewport()->repaint();
    wide.viewport()->repaint();
    const QImage scrolled = view.viewport()->grab().toImage();
    const QImage whole = wide.viewport()->grab().toImage();
    ASSERT_EQ(whole.width(), scrolled.width() + kShift);
    EXPECT_TRUE(whole.copy(kShift, 0, scrolled.width(), scrolled.height()) == scrolled);
    // Some of it is drawn, marks included.
    EXPECT_GT(MarkPixels(scrolled, scrolled.rect()), 0);
}

// The context menu's toggle changes the setting for every view, and views whose text comes
// from a source show it again in the new form.
TEST_F(TextViewTest, LineEndToggleRemakesEveryViewsText) {
    auto source = [](bool shown) {
        return shown ? WithMarks(QStringLiteral("a\\n\nb"), {{1, 2}})
                     : WithMarks(QStringLiteral("a\nb"), {});
    };
    view.SetTextSource(source);
    EXPECT_EQ(view.Text(), "a\nb");
    EXPECT_FALSE(PaneSetting::LineEnds().On());
    ASSERT_TRUE(ChooseFromContextMenu(view.viewport(), kLineEndsLabel));
    EXPECT_TRUE(PaneSetting::LineEnds().On());
    EXPECT_EQ(view.Text(), "a\\n\nb");
    ASSERT_EQ(view.Marks().size(), 1u);

    TextView other;
    other.SetTextSource(source);
    EXPECT_EQ(other.Text(), "a\\n\nb");
    TextView plain;
    plain.SetText("as set");
    ASSERT_TRUE(ChooseFromContextMenu(other.viewport(), kLineEndsLabel));
    EXPECT_FALSE(PaneSetting::LineEnds().On());
    EXPECT_EQ(view.Text(), "a\nb");
    EXPECT_TRUE(view.Marks().empty());
    EXPECT_EQ(other.Text(), "a\nb");

    // Text set directly is not made again.
    view.SetText("set by hand");
    ASSERT_TRUE(ChooseFromContextMenu(view.viewport(), kLineEndsLabel));
    EXPECT_EQ(view.Text(), "set by hand");
    EXPECT_EQ(plain.Text(), "as set");
}

// Items the program gives the view follow its own in the menu, and take their keys while it
// has focus.
TEST_F(TextViewTest, MenuEndsWithTheViewsActions) {
    QAction action(QStringLiteral("extra"), &view);
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    action.setShortcutContext(Qt::WidgetShortcut);
    int triggered = 0;
    QObject::connect(&action, &QAction::triggered, [&triggered] { ++triggered; });
    view.addAction(&action);
    ASSERT_TRUE(ChooseFromContextMenu(view.viewport(), QStringLiteral("extra")));
    EXPECT_EQ(triggered, 1);
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(triggered, 2);
}

// A view with a font of its own keeps its size and gets that font back, not the window's.
TEST_F(TextViewTest, FixedFontKeepsAViewsOwnFont) {
    QFont own(QStringLiteral("DejaVu Serif"));
    own.setPointSizeF(14.5);
    view.setFont(own);
    const QFont before = view.font();
    PaneSetting::FixedFont().SetOn(true);
    EXPECT_EQ(view.font().pointSizeF(), 14.5);
    EXPECT_EQ(QFontMetricsF(view.font()).horizontalAdvance(u'i'),
              QFontMetricsF(view.font()).horizontalAdvance(u'W'));
    EXPECT_EQ(view.LineHeight(), qCeil(QFontMetricsF(view.font()).lineSpacing()));
    TextView later;
    EXPECT_EQ(QFontMetricsF(later.font()).horizontalAdvance(u'i'),
              QFontMetricsF(later.font()).horizontalAdvance(u'W'));
    PaneSetting::FixedFont().SetOn(false);
    EXPECT_EQ(view.font(), before);
    EXPECT_NE(QFontMetricsF(later.font()).horizontalAdvance(u'i'),
              QFontMetricsF(later.font()).horizontalAdvance(u'W'));
}

} // namespace
