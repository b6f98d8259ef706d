// The editable pane: keys that type, move and select, undo steps, the program's own changes,
// pastes, an input method's text, a read-only pane, and texts of a megabyte on one line.
#include "editpane.h"
#include "panesetting.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

class EditPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        pane.resize(400, 200);
        pane.show();
        pane.setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    }

    void TearDown() override {
        PaneSetting::LineEnds().SetOn(false);
        PaneSetting::FixedFont().SetOn(false);
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&pane, key, modifiers);
    }

    // Each character as a keyboard types it, letters beyond ASCII included.
    void Type(const QString& text) {
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype length = text[at].isHighSurrogate() ? 2 : 1;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                            text.mid(at, length));
            QApplication::sendEvent(&pane, &press);
            at += length;
        }
    }

    EditPane pane;
};

TEST_F(EditPaneTest, TypingEnterAndDeletingMakeTheText) {
    QTest::keyClicks(&pane, "GET /");
    Key(Qt::Key_Return);
    QTest::keyClicks(&pane, "Hoxst");
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_End);
    Type(QStringLiteral(": 한글 😀"));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(pane.Text(), QStringLiteral("GET /\nHost: 한글 "));
    Key(Qt::Key_Home);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pane.Text(), QStringLiteral("GET /\n\tost: 한글 "));
    // Ctrl+Backspace takes the word before the caret, Ctrl+Delete the one after.
    Key(Qt::Key_End);
    Key(Qt::Key_Left);
    Key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(pane.Text(), QStringLiteral("GET /\n\tost:  "));
    pane.SetCaretPosition(0);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(pane.Text(), QStringLiteral("/\n\tost:  "));
}

TEST_F(EditPaneTest, TypingIsOneUndoStepAndEachOtherChangeItsOwn) {
    QTest::keyClicks(&pane, "abc");
    Key(Qt::Key_Return);
    QTest::keyClicks(&pane, "def");
    pane.Edit({{0, 1, QStringLiteral("A")}});
    Key(Qt::Key_Backspace);
    EXPECT_EQ(pane.Text(), QStringLiteral("Abc\nde"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pane.Text(), QStringLiteral("Abc\ndef"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pane.Text(), QStringLiteral("abc\ndef"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pane.Text(), QString());
    EXPECT_FALSE(pane.IsUndoAvailable());
    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pane.Text(), QStringLiteral("abc\ndef"));
    EXPECT_EQ(pane.CaretPosition(), 7);
    pane.Redo();
    pane.Redo();
    EXPECT_EQ(pane.Text(), QStringLiteral("Abc\nde"));
    EXPECT_FALSE(pane.IsRedoAvailable());
    // A new text starts over.
    pane.SetText(QStringLiteral("x"));
    EXPECT_FALSE(pane.IsUndoAvailable());
    EXPECT_EQ(pane.CaretPosition(), 0);
}

// Typing after an undo starts a step of its own, even where the typing before the undone step
// ended.
TEST_F(EditPaneTest, TypingAfterAnUndoIsAStepOfItsOwn) {
    QTest::keyClicks(&pane, "abc");
    QGuiApplication::clipboard()->setText(QStringLiteral("XY"));
    Key(Qt::Key_V, Qt::ControlModifier);
    pane.Undo();
    QTest::keyClicks(&pane, "d");
    EXPECT_EQ(pane.Text(), QStringLiteral("abcd"));
    pane.Undo();
    EXPECT_EQ(pane.Text(), QStringLiteral("abc"));
    pane.Undo();
    EXPECT_EQ(pane.Text(), QString());
}

// The undo history holds at most so many bytes and so many steps: past either, the oldest go
// and the newest still undo, back to where the oldest kept began.
TEST_F(EditPaneTest, UndoKeepsTheNewestStepsWithinItsBounds) {
    // A replacement of the whole text counts both texts: a little under a quarter of the bound
    // a step here. The steps share the two texts rather than copy them.
    constexpr qsizetype kLength = EditPane::kMostUndoBytes / 16 - 1;
    const QString line = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef01234\n");
    const QString texts[] = {line.repeated(kLength / line.size()).leftJustified(kLength, u'a'),
                             line.repeated(kLength / line.size()).leftJustified(kLength, u'b')};
    pane.SetText(texts[0]);
    constexpr int kSteps = 7;
    for (int step = 1; step <= kSteps; ++step) {
        pane.Edit({{0, pane.Size(), texts[step % 2]}});
    }
    // Four fit; the three oldest went.
    int undone = 0;
    while (pane.IsUndoAvailable()) {
        pane.Undo();
        ++undone;
    }
    EXPECT_EQ(undone, 4);
    EXPECT_TRUE(pane.Text() == texts[(kSteps - 4) % 2]);
    for (int i = 0; i < undone; ++i) {
        pane.Redo();
    }
    EXPECT_TRUE(pane.Text() == texts[kSteps % 2]);

    pane.SetText(QString());
    for (int step = 0; step < EditPane::kMostUndoSteps + 3; ++step) {
        pane.Insert(QString::number(step % 10));
    }
    undone = 0;
    while (pane.IsUndoAvailable()) {
        pane.Undo();
        ++undone;
    }
    EXPECT_EQ(undone, EditPane::kMostUndoSteps);
    EXPECT_EQ(pane.Text(), QStringLiteral("012"));
}

// A run of deleting keys is one step while the caret stays where the last one left it, as
// in Qt's own edits; moving the caret, typing or deleting a selection starts another.
TEST_F(EditPaneTest, ARunOfDeletingKeysIsOneUndoStep) {
    QTest::keyClicks(&pane, "Host: example");
    for (int i = 0; i < 3; ++i) {
        Key(Qt::Key_Backspace);
    }
    pane.SetCaretPosition(4);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(pane.Text(), QStringLiteral("exam"));
    QTest::keyClicks(&pane, "X");
    pane.Select(1, 3);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Delete);
    EXPECT_EQ(pane.Text(), QStringLiteral("X"));
    const std::pair<QString, int> steps[] = {
        {QStringLiteral("Xam"), 1},
        {QStringLiteral("Xexam"), 3},
        {QStringLiteral("exam"), 0},
        {QStringLiteral("Host: exam"), 4},
        {QStringLiteral("Host: example"), 13},
    };
    for (const auto& [text, caret] : steps) {
        pane.Undo();
        EXPECT_EQ(pane.Text(), text);
        EXPECT_EQ(pane.CaretPosition(), caret) << text.toStdString();
    }
    pane.Undo();
    EXPECT_EQ(pane.Text(), QString());
    EXPECT_FALSE(pane.IsUndoAvailable());
    // Redone, the run comes back whole, and a key after it starts afresh.
    pane.Redo();
    pane.Redo();
    EXPECT_EQ(pane.Text(), QStringLiteral("Host: exam"));
    Key(Qt::Key_Backspace);
    pane.Undo();
    EXPECT_EQ(pane.Text(), QStringLiteral("Host: exam"));
}

struct MoveCase {
    const char* name;
    int from;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int anchor;
    int position;
};

// "one two\nab 😀x\nlast" in a fixed-width font: the emoji is a surrogate pair at 11 and 12.
TEST_F(EditPaneTest, KeysMoveAndSelect) {
    PaneSetting::FixedFont().SetOn(true);
    const MoveCase cases[] = {
        {"Right", 0, Qt::Key_Right, Qt::NoModifier, 1, 1},
        {"ShiftRight", 0, Qt::Key_Right, Qt::ShiftModifier, 0, 1},
        {"RightOverAPair", 11, Qt::Key_Right, Qt::NoModifier, 13, 13},
        {"LeftOverAPair", 13, Qt::Key_Left, Qt::NoModifier, 11, 11},
        {"LeftAtStart", 0, Qt::Key_Left, Qt::NoModifier, 0, 0},
        {"RightAtEnd", 19, Qt::Key_Right, Qt::NoModifier, 19, 19},
        {"WordRight", 0, Qt::Key_Right, Qt::ControlModifier, 4, 4},
        {"WordRightToTheLineBreak", 4, Qt::Key_Right, Qt::ControlModifier, 7, 7},
        {"WordLeft", 7, Qt::Key_Left, Qt::ControlModifier, 4, 4},
        {"ShiftWordLeft", 6, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, 6, 4},
        {"Home", 10, Qt::Key_Home, Qt::NoModifier, 8, 8},
        {"End", 8, Qt::Key_End, Qt::NoModifier, 14, 14},
        {"ShiftEnd", 9, Qt::Key_End, Qt::ShiftModifier, 9, 14},
        {"CtrlHome", 16, Qt::Key_Home, Qt::ControlModifier, 0, 0},
        {"CtrlEnd", 2, Qt::Key_End, Qt::ControlModifier, 19, 19},
        {"Down", 2, Qt::Key_Down, Qt::NoModifier, 10, 10},
        {"DownToAShorterLine", 13, Qt::Key_Down, Qt::NoModifier, 19, 19},
        {"UpFromTheFirstLine", 3, Qt::Key_Up, Qt::NoModifier, 0, 0},
        {"ShiftDown", 0, Qt::Key_Down, Qt::ShiftModifier, 0, 8},
        {"PageDown", 1, Qt::Key_PageDown, Qt::NoModifier, 16, 16},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        pane.SetText(QStringLiteral("one two\nab 😀x\nlast"));
        pane.SetCaretPosition(c.from);
        Key(c.key, c.modifiers);
        EXPECT_EQ(pane.SelectionStart(), std::min(c.anchor, c.position));
        EXPECT_EQ(pane.SelectionEnd(), std::max(c.anchor, c.position));
        EXPECT_EQ(pane.CaretPosition(), c.position);
    }
    // Right with a selection goes to its end, and typing replaces it.
    pane.Select(1, 5);
    Key(Qt::Key_Right);
    EXPECT_EQ(pane.CaretPosition(), 5);
    pane.Select(0, 3);
    QTest::keyClicks(&pane, "1");
    EXPECT_EQ(pane.Text(), QStringLiteral("1 two\nab 😀x\nlast"));
}

// Up and down keep the column they started from across a shorter line.
TEST_F(EditPaneTest, UpAndDownKeepTheirColumn) {
    pane.SetText(QStringLiteral("abcdefgh\nab\nabcdefgh"));
    pane.SetCaretPosition(6);
    Key(Qt::Key_Down);
    EXPECT_EQ(pane.CaretPosition(), 11);
    Key(Qt::Key_Down);
    EXPECT_EQ(pane.CaretPosition(), 18);
}

TEST_F(EditPaneTest, TheProgramsChangesKeepTheSelectionWithItsText) {
    pane.SetText(QStringLiteral("Content-Length: 1\n\nbody"));
    pane.Select(19, 23);
    pane.Edit({{16, 17, QStringLiteral("4")}, {17, 17, QStringLiteral("0")}});
    EXPECT_EQ(pane.Text(), QStringLiteral("Content-Length: 40\n\nbody"));
    EXPECT_EQ(pane.SelectedText(), QStringLiteral("body"));
    pane.Undo();
    EXPECT_EQ(pane.Text(), QStringLiteral("Content-Length: 1\n\nbody"));
    EXPECT_EQ(pane.SelectedText(), QStringLiteral("body"));
    // A read-only pane takes no keys but still the program's changes.
    pane.SetReadOnly(true);
    QTest::keyClicks(&pane, "x");
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pane.Text(), QStringLiteral("Content-Length: 1\n\nbody"));
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(pane.CaretPosition(), 0);
    pane.Edit({{0, 0, QStringLiteral(">")}});
    EXPECT_EQ(pane.Text(), QStringLiteral(">Content-Length: 1\n\nbody"));
}

TEST_F(EditPaneTest, PastesBreakLinesAsTyped) {
    QGuiApplication::clipboard()->setText(QStringLiteral("a\r\nb\rc\u2028d\u2029e\nf"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pane.Text(), QStringLiteral("a\nb\nc\nd\ne\nf"));
    pane.Select(0, 3);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\nb"));
    Key(Qt::Key_End, Qt::ControlModifier);
    pane.Paste();
    EXPECT_EQ(pane.Text(), QStringLiteral("\nc\nd\ne\nfa\nb"));
    pane.Undo();
    EXPECT_EQ(pane.Text(), QStringLiteral("\nc\nd\ne\nf"));
}

TEST_F(EditPaneTest, AnInputMethodComposesAndCommits) {
    EXPECT_TRUE(pane.inputMethodQuery(Qt::ImEnabled).toBool());
    QInputMethodEvent composing(QStringLiteral("ㅎ"), {});
    QApplication::sendEvent(&pane, &composing);
    EXPECT_EQ(pane.Text(), QString());
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("한"));
    QApplication::sendEvent(&pane, &committed);
    QInputMethodEvent next;
    next.setCommitString(QStringLiteral("글"));
    QApplication::sendEvent(&pane, &next);
    EXPECT_EQ(pane.Text(), QStringLiteral("한글"));
    EXPECT_EQ(pane.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("한글"));
    EXPECT_EQ(pane.inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    pane.Undo();
    EXPECT_EQ(pane.Text(), QString());
    pane.SetReadOnly(true);
    EXPECT_FALSE(pane.inputMethodQuery(Qt::ImEnabled).toBool());
}

// An input method's window stands by the caret: it is told whenever the caret moves, by keys,
// the mouse or a scroll.
TEST_F(EditPaneTest, TheInputMethodFollowsTheCaret) {
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    ASSERT_EQ(QGuiApplication::focusObject(), &pane);
    QString lines;
    for (int i = 0; i < 100; ++i) {
        lines += QStringLiteral("line\n");
    }
    pane.SetText(lines);
    QSignalSpy told(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged);
    const std::vector<std::pair<const char*, std::function<void()>>> moves = {
        {"typed", [this] { QTest::keyClicks(&pane, "a"); }},
        {"arrow", [this] { Key(Qt::Key_Right); }},
        {"click",
         [this] {
             QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, {30, 30});
         }},
        {"scroll", [this] { pane.verticalScrollBar()->setValue(20); }},
    };
    for (const auto& [name, move] : moves) {
        SCOPED_TRACE(name);
        const qsizetype before = told.count();
        move();
        EXPECT_GT(told.count(), before);
    }
}

// A screen reader reads the caret where it is, at either end of a selection.
TEST_F(EditPaneTest, AScreenReaderFindsTheCaret) {
    pane.SetText(QStringLiteral("abcdef"));
    pane.SetCaretPosition(4);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    QAccessibleTextInterface* reader =
        QAccessible::queryAccessibleInterface(&pane)->textInterface();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->cursorPosition(), 2);
    reader->setCursorPosition(5);
    EXPECT_EQ(pane.CaretPosition(), 5);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&pane)->state().multiLine);
}

// The window makes the pane read-only while a request runs; a composition under way then ends
// and is no longer drawn, then or once the pane takes keys again.
TEST_F(EditPaneTest, GoingReadOnlyEndsAComposition) {
    QInputMethodEvent composing(QStringLiteral("ab"), {});
    QApplication::sendEvent(&pane, &composing);
    const auto inkAtTheStart = [this] {
        const QImage image = pane.viewport()->grab().toImage();
        const QPointF at = pane.PointOf(0);
        int dark = 0;
        for (int y = qRound(at.y()); y < qRound(at.y()) + pane.LineHeight(); ++y) {
            for (int x = qRound(at.x()) + 2; x < qRound(at.x()) + 12; ++x) {
                dark += image.pixelColor(x, y).lightness() < 128 ? 1 : 0;
            }
        }
        return dark;
    };
    ASSERT_GT(inkAtTheStart(), 0);
    pane.SetReadOnly(true);
    EXPECT_EQ(inkAtTheStart(), 0);
    pane.SetReadOnly(false);
    pane.clearFocus();
    EXPECT_EQ(inkAtTheStart(), 0);
    EXPECT_EQ(pane.Text(), QString());
}

// The window's shortcuts still come through the pane, and the keys it edits with do not.
TEST_F(EditPaneTest, ShortcutsPassButEditingKeysStay) {
    int fired = 0;
    QShortcut alt(QKeySequence(Qt::ALT | Qt::Key_F), &pane);
    QShortcut controlEnter(QKeySequence(Qt::CTRL | Qt::Key_Return), &pane);
    QShortcut controlA(QKeySequence(Qt::CTRL | Qt::Key_A), &pane);
    for (QShortcut* shortcut : {&alt, &controlEnter, &controlA}) {
        QObject::connect(shortcut, &QShortcut::activated, [&fired] { ++fired; });
    }
    QTest::keyClicks(&pane, "ab");
    Key(Qt::Key_F, Qt::AltModifier);
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(fired, 2);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(pane.SelectedText(), QStringLiteral("ab"));
    EXPECT_EQ(pane.Text(), QStringLiteral("ab"));
}

// A megabyte on one line, and a line break in the middle of it.
TEST_F(EditPaneTest, ALongLineEditsWhole) {
    const QString line(1 << 20, u'x');
    pane.SetText(line);
    Key(Qt::Key_End);
    QTest::keyClicks(&pane, "yz");
    EXPECT_EQ(pane.Size(), (1 << 20) + 2);
    EXPECT_GT(pane.horizontalScrollBar()->value(), 0);
    pane.SetCaretPosition(1 << 19);
    Key(Qt::Key_Return);
    EXPECT_EQ(pane.LineCount(), 2);
    EXPECT_EQ(pane.Text(), line.left(1 << 19) + u'\n' + line.mid(1 << 19) + QStringLiteral("yz"));
    Key(Qt::Key_Up);
    EXPECT_EQ(pane.CaretPosition(), 0);
}

// Right-to-left letters are reordered as usual, and the caret still walks the line in the order
// the characters were typed.
TEST_F(EditPaneTest, RightToLeftRunsReorderAndTheCaretWalksInOrder) {
    const QString text = QStringLiteral("A: \u05D0\u05D1 12 -> x");
    pane.SetText(text);
    // The number after the letters goes with them, left of them: between 1 and 2 is left of
    // between alef and bet. In the order the characters came it would be right of it.
    EXPECT_LT(pane.PointOf(7).x(), pane.PointOf(4).x());
    for (int expected = 1; expected <= text.size(); ++expected) {
        Key(Qt::Key_Right);
        EXPECT_EQ(pane.CaretPosition(), expected);
    }
}

// While line ends are shown every line but the last ends in a mark; the text stays as it is.
TEST_F(EditPaneTest, LineEndsAreMarkedWhileShown) {
    pane.SetText(QStringLiteral("a\nb"));
    const auto markPixels = [this] {
        const QImage image = pane.viewport()->grab().toImage();
        const QPointF end = pane.PointOf(1);
        int count = 0;
        for (int x = qRound(end.x()) + 2; x < qRound(end.x()) + 20; ++x) {
            const QColor pixel = image.pixelColor(x, qRound(end.y()) + pane.LineHeight() / 2);
            count += pixel.blue() - pixel.red() > 60 ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(markPixels(), 0);
    PaneSetting::LineEnds().SetOn(true);
    EXPECT_GT(markPixels(), 0);
    EXPECT_EQ(pane.Text(), QStringLiteral("a\nb"));
}

} // namespace

namespace {

// The caret is drawn where the next character goes while the pane has the focus, and goes and
// comes back as the desktop's cursor flash says.
TEST_F(EditPaneTest, TheCaretShowsAndBlinks) {
    QTest::keyClicks(&pane, "ab");
    ASSERT_TRUE(pane.hasFocus());
    const auto caretPixels = [this] {
        const QImage image = pane.viewport()->grab().toImage();
        const QPointF at = pane.PointOf(pane.CaretPosition());
        int dark = 0;
        for (int y = qRound(at.y()) + 2; y < qRound(at.y()) + pane.LineHeight() - 2; ++y) {
            dark += image.pixelColor(qRound(at.x()), y).lightness() < 100 ? 1 : 0;
        }
        return dark;
    };
    EXPECT_GT(caretPixels(), 0);
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return caretPixels() == 0; }, flash * 2));
    }
}

} // namespace

namespace {

// A pane of one line, as the dialogs' fields are: a fixed size, set before it shows.
class EditPaneFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        field.SetSingleLine(true);
        field.resize(200, 60);
        field.show();
        field.setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    }

    EditPane field;
};

// The fields keep their size when the fixed-width setting or the window changes their font; the
// line still stands in the middle, neither cut off below nor left high.
TEST_F(EditPaneFieldTest, TheLineStaysInTheMiddleWhenTheFontChanges) {
    field.SetText(QStringLiteral("abc"));
    for (const int points : {24, 6}) {
        SCOPED_TRACE(points);
        QFont font = field.font();
        font.setPointSize(points);
        field.setFont(font);
        const qreal middle = field.PointOf(0).y() + field.LineHeight() / 2.0;
        EXPECT_NEAR(middle, field.viewport()->height() / 2.0, 1.0);
    }
}

// Typing and deleting where the caret is in sight leave the view where it is: only a caret that
// would leave it scrolls.
TEST_F(EditPaneFieldTest, EditingInSightDoesNotScroll) {
    field.SetText(QString(2000, u'x'));
    field.SetCaretPosition(1000);
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(&field, Qt::Key_Left);
    }
    const int scrolled = field.horizontalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    QTest::keyClicks(&field, "y");
    EXPECT_EQ(field.horizontalScrollBar()->value(), scrolled);
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.horizontalScrollBar()->value(), scrolled);
    field.Undo();
    EXPECT_EQ(field.horizontalScrollBar()->value(), scrolled);
}

// A field leaves the keys that move up and down to the window, its shortcuts on them included.
TEST_F(EditPaneFieldTest, TheWindowsShortcutsOnUpAndDownFire) {
    field.SetText(QStringLiteral("abc"));
    field.SetCaretPosition(1);
    int fired = 0;
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown}) {
        SCOPED_TRACE(key);
        QShortcut shortcut(QKeySequence(key), &field);
        QObject::connect(&shortcut, &QShortcut::activated, [&fired] { ++fired; });
        const int before = fired;
        QTest::keyClick(&field, key);
        EXPECT_EQ(fired, before + 1);
    }
    EXPECT_EQ(field.CaretPosition(), 1);
}

// A field reads as one line.
TEST_F(EditPaneFieldTest, AScreenReaderReadsOneLine) {
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(&field)->state().multiLine);
}

} // namespace
