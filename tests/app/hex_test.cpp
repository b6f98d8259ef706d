// The hex view of the answer pane and the sent-request view, through the real window: the
// setting in the menu bar and the panes' menus, the lines copied, the selected bytes copied in
// the raw text language, going to an offset; and how typed offsets are read.
#include "answertext.h"
#include "casename.h"
#include "contextmenu.h"
#include "hexdumptool.h"
#include "hexpane.h"
#include "hexview.h"
#include "panesetting.h"
#include "quorvindlg.h"
#include "rawtext.h"
#include "textview.h"
#include "windowfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;

// The counter is an int because it has to reach 256 to end the loop; a one-byte counter would wrap
// around first. Byte n of the result holds the value n, zero byte and line breaks included.
std::string EveryByteValue() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// The head is 59 bytes and the body twice 256, so 571 bytes (0x23B) in all. The body therefore
// starts inside a 16-byte line, and the dump ends with a short line of 11 bytes.
const std::string kBinaryAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + EveryByteValue() +
    EveryByteValue();

class HexTest : public ShownWindowTest {
protected:
    void TearDown() override {
        ShownWindowTest::TearDown();
        // The setting is reached without a window, so its state carries over from one test to the
        // next. TearDown also runs after an ASSERT has left the test early, so the next test finds
        // hex off.
        PaneSetting::Hex().SetOn(false);
    }

    TextView* Response() { return Control<TextView>("responsePane"); }
    HexView* Hex() { return Response()->findChild<HexView*>(); }

    // The offset dialog the hex view opened, or null.
    QInputDialog* OffsetDialog() {
        // The cast gives null both when no modal widget is up and when it is some other dialog, so
        // the same call serves to wait for the dialog to open and to close.
        return qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    }
};

TEST_F(HexTest, OneSettingInTheMenuBarAndInThePanesMenus) {
    // Guards the Korean literals below: if the compiler stored them in another encoding than
    // UTF-8, fromUtf8 would put replacement characters in and the round trip would not give the
    // same bytes.
    EXPECT_EQ(QString::fromUtf8("16진수").toStdString(), "16진수");
    QAction* item = MenuBarItem("actionHex");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(), "16진수(&X)");
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    ASSERT_NE(Hex(), nullptr);
    EXPECT_FALSE(Hex()->isVisible());

    item->trigger();
    EXPECT_TRUE(PaneSetting::Hex().On());
    EXPECT_TRUE(Hex()->isVisible());
    // A child's geometry is in its parent's coordinates, so equality with the pane's rect means
    // that the hex view covers the text pane exactly.
    EXPECT_EQ(Hex()->geometry(), Response()->rect());
    // Off again from the hex view's own menu, where the pane's items stand too.
    ASSERT_TRUE(ChooseFromContextMenu(Hex()->viewport(), QString::fromUtf8("16진수")));
    EXPECT_FALSE(PaneSetting::Hex().On());
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(Hex()->isVisible());
    // And on from the text pane's menu.
    ASSERT_TRUE(ChooseFromContextMenu(Response()->viewport(), QString::fromUtf8("16진수")));
    EXPECT_TRUE(item->isChecked());

    // The sent-request view opened meanwhile shows its request in hex, and offers the setting.
    ASSERT_NO_FATAL_FAILURE(Get(kAnswer));
    MenuBarItem("actionViewRequest")->trigger();
    auto* view = dialog.findChild<QDialog*>(QStringLiteral("requestView"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    auto* request = view->findChild<TextView*>(QStringLiteral("pane"));
    ASSERT_NE(request, nullptr);
    auto* requestHex = request->findChild<HexView*>();
    ASSERT_NE(requestHex, nullptr);
    EXPECT_FALSE(requestHex->isHidden());
    EXPECT_EQ(std::string(requestHex->Bytes()), dialog.m_strRequest);
    ASSERT_TRUE(ChooseFromContextMenu(requestHex->viewport(), QString::fromUtf8("16진수")));
    // The choice was made in the request view's menu, yet the main window's item loses its check
    // mark: the panes share the setting and keep no state of their own.
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(requestHex->isHidden());
    EXPECT_EQ(request->Text().toStdString(), RenderAnswerText(dialog.m_strRequest));
    view->close();
}

// Shown in hex while the setting is on, and as text again after, as if it had never been off.
TEST_F(HexTest, TheAnswerAsHexdumpLinesCopiedWhole) {
    // Rendered directly from the bytes, apart from any pane, so that it can tell at the end of
    // each pass whether the trip through hex changed the text.
    const std::string shownAsText = RenderAnswerText(kBinaryAnswer);
    for (const bool onBefore : {true, false}) {
        SCOPED_TRACE(onBefore ? "on before the answer" : "on after it");
        // In the first pass the answer arrives while hex is showing, in the second it arrives as
        // text and the view has to pick up bytes that are already there. Both must give the same
        // dump.
        PaneSetting::Hex().SetOn(onBefore);
        ASSERT_NO_FATAL_FAILURE(Get(kBinaryAnswer));
        PaneSetting::Hex().SetOn(true);
        ASSERT_EQ(std::string(Hex()->Bytes()), kBinaryAnswer);
        const std::optional<std::string> expected = HexdumpToolLines(kBinaryAnswer);
        ASSERT_TRUE(expected.has_value()) << "hexdump -C -v could not be run";
        Response()->setFocus();
        // The focus was asked for on the text pane but has to land on the hex view covering it, or
        // the Ctrl+A and Ctrl+C below would not be what a user's keys do.
        ASSERT_TRUE(Hex()->hasFocus());
        QTest::keyClick(Hex(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Hex(), Qt::Key_C, Qt::ControlModifier);
        // Compared inside EXPECT_TRUE, so a mismatch does not print two whole dumps.
        EXPECT_TRUE(QApplication::clipboard()->text().toStdString() == *expected);
        PaneSetting::Hex().SetOn(false);
        EXPECT_TRUE(Response()->hasFocus());
        EXPECT_EQ(Pane(), shownAsText);
    }
    // The next request empties both faces.
    Fill("", "80");
    Click("getButton");
    EXPECT_EQ(Hex()->Bytes().size(), 0U);
}

struct EscapedCase {
    const char* name;
    std::string body;
    // The selection is half-open: from is its first byte and to the one after its last. In
    // CrLfInTheMiddle, 1 to 7 of "abc\r\ndef" is "bc\r\nde".
    long long from;
    long long to; // from the start of the body
};

// GoogleTest finds this overload by its argument's type and uses it to show the parameter;
// otherwise it would print the bytes of the struct.
void PrintTo(const EscapedCase& row, std::ostream* out) {
    *out << row.name;
}

class EscapedCopyTest : public HexTest, public ::testing::WithParamInterface<EscapedCase> {};

// The selected bytes, dragged out in the ASCII column, copied as raw text: reading the text
// back gives those bytes.
TEST_P(EscapedCopyTest, RoundTripsThroughTheRawReading) {
    // Offsets in the view count from the start of the answer, so the 19 bytes of the head are
    // added to the row's own. Utf8, 0 to 8 in the body, is dragged from byte 19 to byte 27.
    const EscapedCase& row = GetParam();
    const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
    ASSERT_NO_FATAL_FAILURE(Get(head + row.body));
    PaneSetting::Hex().SetOn(true);
    HexView* hex = Hex();
    const long long from = static_cast<long long>(head.size()) + row.from;
    const long long to = static_cast<long long>(head.size()) + row.to;
    // Aims at the left quarter of a character cell, halfway down its line. The release in the cell
    // of byte to must leave that byte out. Where to is the body's length, PointOf is asked for the
    // place just past the last byte.
    const auto inCell = [hex](long long byte) {
        const QPointF corner = hex->PointOf(byte, hexlines::Side::Ascii);
        return QPointF(corner.x() + hex->CharWidth() / 4, corner.y() + hex->LineHeight() / 2.0)
            .toPoint();
    };
    QTest::mousePress(hex->viewport(), Qt::LeftButton, {}, inCell(from));
    QTest::mouseMove(hex->viewport(), inCell(to));
    QTest::mouseRelease(hex->viewport(), Qt::LeftButton, {}, inCell(to));
    const std::string selected = row.body.substr(row.from, row.to - row.from);
    ASSERT_EQ(std::string(hex->SelectedBytes()), selected);
    ASSERT_TRUE(ChooseFromContextMenu(hex->viewport(), QString::fromUtf8("이스케이프로 복사")));
    const std::string copied = QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(copied, WriteRawText(selected));
    EXPECT_TRUE(ReadRawText(copied) == selected);
}

// HalfACharacter takes 95 88 EB 85, the tail of one character and the start of the next, so
// neither can be written as a character and both must survive as bytes.
INSTANTIATE_TEST_SUITE_P(
    Bytes, EscapedCopyTest,
    ::testing::Values(EscapedCase{"Text", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", 0, 27},
                      EscapedCase{"CrLfInTheMiddle", "abc\r\ndef", 1, 7},
                      EscapedCase{"Utf8", "\xEC\x95\x88\xEB\x85\x95 x", 0, 8},
                      // A cut through a character, a backslash before what reads as an escape.
                      EscapedCase{"HalfACharacter", "\xEC\x95\x88\xEB\x85\x95", 1, 5},
                      EscapedCase{"BackslashBeforeEscape", "a\\x41 \\u{41}", 0, 12},
                      EscapedCase{"BareLineBreaks", "a\nb\rc\r\r\n", 0, 8},
                      EscapedCase{"EveryByteValue", EveryByteValue(), 0, 256}),
    CaseName());

TEST_F(HexTest, CtrlGGoesToAnOffsetTypedInHexOrDecimal) {
    ASSERT_NO_FATAL_FAILURE(Get(kBinaryAnswer + std::string(0x8000, 'x')));
    PaneSetting::Hex().SetOn(true);
    HexView* hex = Hex();
    const struct {
        const char* typed;
        long long offset;
    } cases[] = {{"0x1230", 0x1230},
                 {"4660", 4660},
                 {"00002000", 0x2000},
                 {"1,024", 1024},
                 {"7f00", 0x7f00}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.typed);
        hex->setFocus();
        QTest::keyClick(hex, Qt::Key_G, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([this] { return OffsetDialog() != nullptr; }, 5000));
        QInputDialog* ask = OffsetDialog();
        EXPECT_EQ(ask->labelText().toStdString(),
                  "오프셋 (10진수, 또는 0x나 0으로 시작하는 16진수):");
        EXPECT_EQ(ask->okButtonText().toStdString(), "이동");
        EXPECT_EQ(ask->cancelButtonText().toStdString(), "취소");
        ask->setTextValue(QString::fromLatin1(row.typed));
        ask->accept();
        EXPECT_EQ(hex->TopLine(), row.offset / 16);
        EXPECT_EQ(hex->SelectionStart(), row.offset);
        EXPECT_EQ(hex->SelectionEnd(), row.offset + 1);
        // Without this wait the next round could find the old dialog still up and type into it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return OffsetDialog() == nullptr; }, 5000));
    }
    // OK is offered only for an offset within the answer.
    hex->setFocus();
    QTest::keyClick(hex, Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return OffsetDialog() != nullptr; }, 5000));
    QInputDialog* ask = OffsetDialog();
    QPushButton* ok = ask->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // The first three cannot be read as offsets; the last is a valid number but lies far beyond
    // the answer's 33339 bytes. The 16 typed afterwards shows that the button is judged again
    // after each change.
    for (const char* typed : {"", "zz", "0x", "99999999"}) {
        ask->setTextValue(QString::fromLatin1(typed));
        EXPECT_FALSE(ok->isEnabled()) << typed;
    }
    ask->setTextValue(QStringLiteral("16"));
    EXPECT_TRUE(ok->isEnabled());
    ask->reject();
}

struct OffsetCase {
    const char* name;
    const char* text;
    // Holds nothing where the text has to be refused.
    std::optional<long long> offset;
};

void PrintTo(const OffsetCase& row, std::ostream* out) {
    *out << row.name;
}

class ParseOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(ParseOffsetTest, ReadsHexOrDecimal) {
    EXPECT_EQ(ParseOffset(GetParam().text), GetParam().offset);
}

// A leading zero means hex, so "010" is 16, while "1234" stays decimal. Commas are taken only in
// proper groups of three after a first group of one to three digits. Fifteen hex digits fit a
// signed 64-bit number; sixteen f's would overflow it and are refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseOffsetTest,
    ::testing::Values(
        OffsetCase{"Decimal", "1234", 1234}, OffsetCase{"Zero", "0", 0},
        OffsetCase{"GroupedDecimal", "1,048,575", 1048575},
        OffsetCase{"MisplacedComma", "10,48", std::nullopt},
        OffsetCase{"TrailingComma", "12,", std::nullopt},
        OffsetCase{"LongFirstGroup", "1234,567", std::nullopt},
        OffsetCase{"LongerFirstGroup", "12345,678", std::nullopt},
        OffsetCase{"LongMiddleGroup", "1,2345,678", std::nullopt},
        OffsetCase{"ShortMiddleGroup", "1,23,456", std::nullopt},
        OffsetCase{"TwoCommas", "1,,234", std::nullopt},
        OffsetCase{"LeadingComma", ",123", std::nullopt},
        OffsetCase{"ThreeDigitFirstGroup", "123,456", 123456},
        OffsetCase{"HexPrefix", "0x4D2", 0x4d2}, OffsetCase{"HexPrefixUpper", "0X4d2", 0x4d2},
        OffsetCase{"OffsetColumn", "000004d2", 0x4d2}, OffsetCase{"LeadingZeroIsHex", "010", 0x10},
        OffsetCase{"HexLetters", "ff", 0xff}, OffsetCase{"SpacesAround", "  42 ", 42},
        OffsetCase{"Empty", "", std::nullopt}, OffsetCase{"Blank", "   ", std::nullopt},
        OffsetCase{"PrefixAlone", "0x", std::nullopt}, OffsetCase{"NotADigit", "12g", std::nullopt},
        OffsetCase{"Negative", "-5", std::nullopt}, OffsetCase{"SpaceInside", "1 2", std::nullopt},
        OffsetCase{"FifteenHexDigits", "0xfffffffffffffff", 0xfffffffffffffffLL},
        OffsetCase{"SixteenHexDigits", "0xffffffffffffffff", std::nullopt}),
    CaseName());

} // namespace
