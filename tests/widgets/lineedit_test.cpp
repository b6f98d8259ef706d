// The single-line edit: a paste or a drop keeps its first line, whichever way it comes in;
// typing and text set by the program keep theirs.
#include "casename.h"
#include "contextmenu.h"
#include "droptext.h"
#include "lineedit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

void CommitFromInputMethod(QWidget* field, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

// Every way text comes into the field other than typing, the cursor at the end of the text.
struct Way {
    const char* name;
    std::function<void(LineEdit*, const QString&)> put;
};

const std::vector<Way>& Ways() {
    static const std::vector<Way> ways = {
        {"Ctrl+V",
         [](LineEdit* field, const QString& text) {
             QApplication::clipboard()->setText(text);
             QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
         }},
        {"Shift+Insert",
         [](LineEdit* field, const QString& text) {
             QApplication::clipboard()->setText(text);
             QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
         }},
        {"menu",
         [](LineEdit* field, const QString& text) {
             QApplication::clipboard()->setText(text);
             EXPECT_TRUE(
                 ChooseFromContextMenu(field, QCoreApplication::translate("QLineEdit", "&Paste")));
         }},
        {"drop", [](LineEdit* field, const QString& text) { DropText(field, text); }},
        {"input method", CommitFromInputMethod},
    };
    return ways;
}

class LineEditTest : public ::testing::Test {
protected:
    // A field and a read-only one, as a window holds them.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        field = new LineEdit(&window);
        status = new LineEdit(&window);
        status->setReadOnly(true);
        layout->addWidget(field);
        layout->addWidget(status);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
    }

    // Puts the text into the field after "x=" in each way; what the field then reads, each.
    std::vector<std::string> EachWay(const QString& text) {
        std::vector<std::string> results;
        for (const Way& way : Ways()) {
            field->setText(QStringLiteral("x="));
            field->end(false);
            way.put(field, text);
            results.push_back(way.name + std::string(": ") + field->text().toStdString());
        }
        return results;
    }

    static std::vector<std::string> EveryWay(const std::string& expected) {
        std::vector<std::string> results;
        for (const Way& way : Ways()) {
            results.push_back(way.name + std::string(": ") + expected);
        }
        return results;
    }

    // The field's handler records each line it is given and gives the answer.
    void HandleWith(bool answer) {
        field->SetPasteHandler([this, answer](const std::string& line) {
            seen.push_back(line);
            return answer;
        });
    }

    QWidget window;
    std::vector<std::string> seen; // by the handler
    LineEdit* field = nullptr;
    LineEdit* status = nullptr;
};

struct Shape {
    const char* name;
    const char* text;
    const char* kept;
};

constexpr Shape kShapes[] = {
    {"Lf", "/index.html\n", "/index.html"},
    {"CrLf", "/hello\r\nX-Injected: 1", "/hello"},
    {"Cr", "127.0.0.1\rrest", "127.0.0.1"},
    {"LfCr", "a\n\rb", "a"},
    {"ManyLines", "one\ntwo\nthree\n", "one"},
    {"TabsAndOtherCharactersStay",
     "a\tb \x0c"
     "c\xe2\x80\xa8"
     "d\x01\nnext",
     "a\tb \x0c"
     "c\xe2\x80\xa8"
     "d\x01"},
    {"LeadingNewlineGivesNothing", "\nhidden", ""},
    {"OneLineAsItIs", "http://example.test/a b", "http://example.test/a b"},
    {"Hangul", "데이터\r\n오류", "데이터"},
};

void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.name;
}

class PasteShapeTest : public LineEditTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(PasteShapeTest, KeepsTheFirstLineAtTheCursor) {
    const Shape& shape = GetParam();
    EXPECT_EQ(EachWay(QString::fromUtf8(shape.text)), EveryWay(std::string("x=") + shape.kept));
}

INSTANTIATE_TEST_SUITE_P(Shapes, PasteShapeTest, ::testing::ValuesIn(kShapes), CaseName());

// Nothing is cut without a word: text that would not fit goes in not at all, whichever way it
// comes, typed keys included, and the overflow handler hears of it; text that fits goes in
// whole, and a selection makes room.
TEST_F(LineEditTest, TextPastTheLimitGoesInNotAtAllAndSaysSo) {
    int told = 0;
    field->SetOverflowHandler([&told] { ++told; });
    field->setMaxLength(6);
    EXPECT_EQ(EachWay("abcd"), EveryWay("x=abcd"));
    EXPECT_EQ(told, 0);
    EXPECT_EQ(EachWay("abcde\nmore"), EveryWay("x="));
    EXPECT_EQ(told, static_cast<int>(Ways().size()));
    QTest::keyClicks(field, "abcde");
    EXPECT_EQ(field->text().toStdString(), "x=abcd");
    EXPECT_EQ(told, static_cast<int>(Ways().size()) + 1);
    field->setSelection(2, 4);
    QApplication::clipboard()->setText("wxyz");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text().toStdString(), "x=wxyz");
    EXPECT_FALSE(field->InsertAsPaste("!"));
    EXPECT_EQ(told, static_cast<int>(Ways().size()) + 2);
}

// The default limit holds a mebibyte of UTF-8, pasted whole.
TEST_F(LineEditTest, HoldsAMebibytePastedWhole) {
    EXPECT_EQ(field->maxLength(), LineEdit::kMaxLength);
    EXPECT_GE(LineEdit::kMaxLength, 1 << 20);
    int told = 0;
    field->SetOverflowHandler([&told] { ++told; });
    const QString mebibyte(1 << 20, QLatin1Char('a'));
    QApplication::clipboard()->setText(mebibyte);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text().size(), mebibyte.size());
    EXPECT_EQ(field->text(), mebibyte);
    EXPECT_EQ(told, 0);
}

TEST_F(LineEditTest, APasteReplacesTheSelectionAndUndoesAsOneStep) {
    field->setText(QStringLiteral("old"));
    field->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("new\nline"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text().toStdString(), "new");
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text().toStdString(), "old");
}

struct UndoStart {
    const char* name;
    std::function<void(LineEdit*)> ready; // the field holding "abc", cursor at the end
    std::vector<std::string> undone;      // the text, then after each Ctrl+Z
};

// Undo takes back a paste alone, as a line edit's own paste: neither the typing before it nor
// the typing after it goes with it. Each way that is a paste, from a field with text selected
// and from one just emptied, where no cursor move can mark the step.
TEST_F(LineEditTest, APasteIsAnUndoStepOfItsOwn) {
    const UndoStart starts[] = {
        {"selection",
         [](LineEdit* edit) { edit->setSelection(3, -2); },
         {"aXYde", "aXY", "abc", ""}},
        {"emptied",
         [](LineEdit* edit) {
             edit->selectAll();
             QTest::keyClick(edit, Qt::Key_Backspace);
         },
         {"XYde", "XY", "", "abc", ""}},
    };
    for (const UndoStart& start : starts) {
        for (const Way& way : Ways()) {
            if (std::string(way.name) == "input method" || std::string(way.name) == "drop") {
                continue; // typing, and a drop lands where it is dropped
            }
            SCOPED_TRACE(start.name + std::string(", ") + way.name);
            field->setText(QString());
            QTest::keyClicks(field, QStringLiteral("abc"));
            start.ready(field);
            way.put(field, QStringLiteral("XY\nZ"));
            QTest::keyClicks(field, QStringLiteral("de"));
            std::vector<std::string> undone{field->text().toStdString()};
            while (undone.size() < start.undone.size()) {
                QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
                undone.push_back(field->text().toStdString());
            }
            EXPECT_EQ(undone, start.undone);
        }
    }
}

TEST_F(LineEditTest, ALeadingNewlineStillReplacesTheSelection) {
    field->setText(QStringLiteral("old"));
    field->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("\nnew"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text().toStdString(), "");
}

TEST_F(LineEditTest, AReadOnlyFieldTakesNoPasteOrDrop) {
    status->setText(QStringLiteral("status"));
    status->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("pasted\nline"));
    QTest::keyClick(status, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(DropText(status, QStringLiteral("dropped\nline")), Qt::IgnoreAction);
    EXPECT_FALSE(ChooseFromContextMenu(status, QCoreApplication::translate("QLineEdit", "&Paste")));
    EXPECT_EQ(status->text().toStdString(), "status");
}

// A drag from another widget proposes a move; the source then deletes what it sent, lines the
// field left out included, unless the drop takes it as a copy.
TEST_F(LineEditTest, ADropThatLeavesLinesOutIsACopy) {
    const Qt::DropActions either = Qt::CopyAction | Qt::MoveAction;
    field->clear();
    ASSERT_EQ(DropText(field, QStringLiteral("one"), either, Qt::ShiftModifier), Qt::MoveAction);
    EXPECT_EQ(DropText(field, QStringLiteral("two\nthree"), either, Qt::ShiftModifier),
              Qt::CopyAction);
    EXPECT_EQ(field->text().toStdString(), "onetwo");
    HandleWith(true);
    EXPECT_EQ(DropText(field, QStringLiteral("taken"), either, Qt::ShiftModifier), Qt::MoveAction);
    EXPECT_EQ(DropText(field, QStringLiteral("taken\nleft"), either, Qt::ShiftModifier),
              Qt::CopyAction);
    // Only a move offered: it stays one.
    EXPECT_EQ(DropText(field, QStringLiteral("taken\nleft"), Qt::MoveAction), Qt::MoveAction);
}

// A drop that puts nothing in, too long for the field or taken by the handler, leaves the
// selection and the cursor as they were.
TEST_F(LineEditTest, ADropThatPutsNothingInLeavesTheSelection) {
    field->setMaxLength(7);
    field->SetOverflowHandler([] {});
    const std::vector<std::pair<const char*, QString>> drops = {
        {"too long", QStringLiteral("abc")},
        {"taken", QStringLiteral("x")},
    };
    for (const auto& [name, text] : drops) {
        SCOPED_TRACE(name);
        field->setText(QStringLiteral("hello"));
        field->setSelection(4, -3);
        HandleWith(true);
        DropText(field, text);
        EXPECT_EQ(field->text().toStdString(), "hello");
        EXPECT_EQ(field->selectedText().toStdString(), "ell");
        EXPECT_EQ(field->cursorPosition(), 1);
    }
}

TEST_F(LineEditTest, TextSetByTheProgramKeepsItsLineBreaks) {
    field->setText(QStringLiteral("a\r\nb"));
    EXPECT_EQ(field->text().toStdString(), "a\r\nb");
}

// What each way leaves after "x=" when the handler takes the line: an input method's commit is
// typing as far as the field knows, so it inserts.
std::vector<std::string> TakenByTheHandler(const std::string& line) {
    std::vector<std::string> results;
    for (const Way& way : Ways()) {
        const bool typed = std::string(way.name) == "input method";
        results.push_back(way.name + std::string(": x=") + (typed ? line : ""));
    }
    return results;
}

TEST_F(LineEditTest, AHandlerThatTakesTheFirstLineLeavesTheFieldAlone) {
    HandleWith(true);
    EXPECT_EQ(EachWay(QStringLiteral("taken\nsecond")), TakenByTheHandler("taken"));
    EXPECT_EQ(seen, std::vector<std::string>(Ways().size() - 1, "taken"));
}

TEST_F(LineEditTest, AHandlerThatDeclinesLeavesThePasteToTheField) {
    HandleWith(false);
    EXPECT_EQ(EachWay(QStringLiteral("데이터\r\nsecond")), EveryWay("x=데이터"));
    EXPECT_EQ(seen, std::vector<std::string>(Ways().size() - 1, "데이터"));
}

TEST_F(LineEditTest, TypingAndAnEmptyFirstLineNeverReachTheHandler) {
    HandleWith(true);
    QTest::keyClicks(field, QStringLiteral("http://typed.test:81/"));
    QApplication::clipboard()->setText(QStringLiteral("\nhttp://pasted.test/"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    DropText(field, QStringLiteral("\r\nhttp://dropped.test/"));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(field->text().toStdString(), "http://typed.test:81/");
}

} // namespace
