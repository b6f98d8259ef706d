// The main window and the about box, driven through the real widgets.
#include "casename.h"
#include "messages.h"
#include "quorvindlg.h"
#include "textview.h"
#include "windowfixture.h"

#include "editpane.h"
#include "lineedit.h"
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks the window's layout, focus order, labels, accessibility and keys, then every listed way
// of closing the about box. Each test gets its own window, shown and active and with cleared
// settings, so the tests share no state. Message boxes are recorded by the base fixture's hook
// unless a test removes it, as the warning box test does to see a real one. Fields gives the texts
// as one list, which the about box tests take before and after to show that nothing was disturbed.
// Focused gives the focus as an object name, which the keyboard tests compare with the expected
// one.
class WindowTest : public ShownWindowTest {
protected:
    // The order is fixed: address, port, parameter, body, response. A new window gives "", "80",
    // "", "", "".
    std::vector<std::string> Fields() {
        std::vector<std::string> texts;
        for (const char* name : {"addressEdit", "portEdit", "parameterEdit"}) {
            texts.push_back(Control<LineEdit>(name)->text().toStdString());
        }
        for (const char* name : {"bodyPane", "responsePane"}) {
            texts.push_back(Control<TextView>(name)->Text().toStdString());
        }
        return texts;
    }

    // The name of the control that has the focus, or empty.
    static std::string Focused() {
        // Without a focused widget the empty name simply fails the comparison.
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus->objectName().toStdString() : std::string();
    }
};

TEST_F(WindowTest, AMainWindowWithAMenuBarPanesAndAStatusBar) {
    EXPECT_EQ(dialog.windowTitle(), "Quorvin");
    ASSERT_NE(dialog.menuBar(), nullptr);
    // A native menu bar may be drawn outside the window by the platform; this one has to stay
    // inside it.
    EXPECT_FALSE(dialog.menuBar()->isNativeMenuBar());
    ASSERT_NE(dialog.centralWidget(), nullptr);
    ASSERT_NE(dialog.centralWidget()->layout(), nullptr);
    EXPECT_EQ(Control<QPushButton>("getButton")->text(), "GET");
    EXPECT_EQ(Control<QPushButton>("postButton")->text(), "POST");
    EXPECT_EQ(Control<QPushButton>("rawButton")->text(), "RAW");
    for (const char* name : {"getButton", "postButton", "rawButton"}) {
        EXPECT_FALSE(Control<QPushButton>(name)->isDefault()) << name;
    }
    // RAW is POST's size, right of it, and TLS follows.
    const QRect post = Control("postButton")->geometry();
    // Geometry is relative to the parent, so these comparisons need the buttons and the TLS box to
    // share one.
    const QRect raw = Control("rawButton")->geometry();
    EXPECT_EQ(raw.size(), post.size());
    EXPECT_EQ(raw.top(), post.top());
    // QRect's right() is the last column inside: a button at 100 and 80 wide ends at 179, so RAW
    // may start at 180 without overlapping.
    EXPECT_GT(raw.left(), post.right());
    EXPECT_LT(raw.right(), Control("tlsBox")->geometry().left());
    EXPECT_EQ(Control<LineEdit>("addressEdit")->accessibleName(), "Address");
    EXPECT_EQ(Control<LineEdit>("portEdit")->accessibleName(), "Port");
    EXPECT_EQ(Control<LineEdit>("parameterEdit")->accessibleName(), "Parameter");
    EXPECT_EQ(Fields(), (std::vector<std::string>{"", "80", "", "", ""}));
    EXPECT_EQ(Focused(), "addressEdit");
}

// The status line sits in the status bar, across the window's whole width under the panes.
TEST_F(WindowTest, TheStatusLineRunsTheWholeWidthAtTheBottom) {
    auto* status = Control<LineEdit>("statusEdit");
    ASSERT_EQ(status->parentWidget(), dialog.statusBar());
    const QRect bar = dialog.statusBar()->geometry();
    EXPECT_EQ(bar.left(), 0);
    EXPECT_EQ(bar.width(), dialog.width());
    EXPECT_EQ(bar.bottom(), dialog.rect().bottom());
    // The line may leave up to a quarter of the bar to other things: in a window 800 wide it must
    // be wider than 600.
    EXPECT_GT(status->width(), dialog.width() * 3 / 4);
    const QRect response = Control("responsePane")->geometry();
    // The pane and the line have different parents, so both are mapped to the window first. With a
    // pane from 100 and 300 high, the mapped point is 400, and the line passes from 400 on, the
    // first row below the pane.
    EXPECT_GT(status->mapTo(&dialog, QPoint(0, 0)).y(),
              Control("responsePane")->mapTo(&dialog, QPoint(0, response.height())).y() - 1);
    EXPECT_TRUE(status->isReadOnly());
}

TEST_F(WindowTest, TabWalksTheControlsAndReachesTheStatusLine) {
    const std::vector<std::string> order = {
        "addressEdit", "portEdit", "parameterEdit", "getButton",    "postButton",
        "rawButton",   "tlsBox",   "bodyPane",      "responsePane", "statusEdit"};
    Control("addressEdit")->setFocus();
    std::vector<std::string> forward;
    // Records the focus before each Tab and runs once more than there are controls, so the
    // eleventh entry shows the wrap. The body pane must let Tab move on instead of taking it as
    // text.
    for (size_t step = 0; step <= order.size(); ++step) {
        forward.push_back(Focused());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    std::vector<std::string> expected = order;
    expected.push_back("addressEdit"); // and round again
    EXPECT_EQ(forward, expected);

    // The last Tab went on to the port field; Shift+Tab walks back through the wrap.
    std::vector<std::string> backward;
    // Here the focus is read after the key, so the port field it starts from isn't in the list.
    for (size_t step = 0; step < 3; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward.push_back(Focused());
    }
    EXPECT_EQ(backward, (std::vector<std::string>{"addressEdit", "statusEdit", "responsePane"}));
}

// Each label names its field and takes the focus there with Alt and its letter.
TEST_F(WindowTest, EachLabelIsItsFieldsBuddyWithAMnemonic) {
    const std::pair<const char*, const char*> labels[] = {{"addressLabel", "addressEdit"},
                                                          {"portLabel", "portEdit"},
                                                          {"parameterLabel", "parameterEdit"}};
    // Starts away from all three fields: the address field has the focus in a new window, so a
    // dead mnemonic would otherwise pass there.
    Control("bodyPane")->setFocus();
    for (auto [labelName, fieldName] : labels) {
        SCOPED_TRACE(labelName);
        auto* label = Control<QLabel>(labelName);
        ASSERT_EQ(label->buddy(), Control(fieldName));
        const QString text = label->text();
        // The mnemonic is the character after the ampersand. Without one, indexOf gives -1 and the
        // first letter would be taken by mistake, hence the assertion.
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0);
        // Qt's key codes for letters equal the upper-case characters, so a 'p' has to become 'P'
        // to match Qt::Key_P.
        const QChar letter = text.at(amp + 1).toUpper();
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(letter.unicode()),
                        Qt::AltModifier);
        EXPECT_EQ(Focused(), fieldName);
        Control("bodyPane")->setFocus();
    }
}

TEST_F(WindowTest, MessagesAppearInARealWarningBoxOverTheWindow) {
    // Takes out the recording hook of SetUp so that a real box opens; TearDown clears the hook
    // anyway, so nothing needs putting back.
    SetMessageHook({});
    QString title;
    QString text;
    QString detail;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* owner = nullptr;
    // Must be armed before Send, because it fires from the events handled during Send, while the
    // box is open. It copies what the box shows and then presses OK. A failed assertion leaves
    // only the lambda, and the checks below then fail on the starting values.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        detail = box->informativeText();
        icon = box->icon();
        buttons = box->standardButtons();
        owner = box->parentWidget();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(Send(1), 0); // the address is empty
    EXPECT_EQ(text.toStdString(), kDataError);
    EXPECT_TRUE(detail.startsWith(QStringLiteral("주소가 비어 있습니다."))) << detail.toStdString();
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(owner, &dialog);
    EXPECT_FALSE(title.isEmpty());
}

TEST_F(WindowTest, ResponsePaneRefusesInput) {
    auto* pane = Control<TextView>("responsePane");
    pane->setFocus();
    QTest::keyClicks(pane, "typed");
    QTest::keyClick(pane, Qt::Key_Return);
    EXPECT_TRUE(pane->Text().isEmpty());
    // Return must not close the window either.
    EXPECT_TRUE(dialog.isVisible());
}

// The window manager owns the window's own menu; a right-click beside the controls opens none.
TEST_F(WindowTest, ARightClickOnTheBackgroundOpensNoMenu) {
    QWidget* background = dialog.centralWidget();
    const QPoint spot(1, 1);
    QContextMenuEvent click(QContextMenuEvent::Mouse, spot, background->mapToGlobal(spot));
    // Sent straight to the background; if ignored there, the event goes on to the parents, so the
    // window's own handling is covered too.
    QApplication::sendEvent(background, &click);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Screen readers read the window as a frame, the panes and the status line by name, and the
// view settings as items that can be checked.
TEST_F(WindowTest, ScreenReadersFindNamesRolesAndCheckableItems) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dialog);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window); // a frame on AT-SPI
    // Every name in the window's tree, as an assistive tool walks it.
    QStringList tree;
    std::vector<QAccessibleInterface*> pending = {window};
    // Walks breadth first while the list grows, so it goes by index: push_back may move the
    // elements. The bound ends the walk even if the tree leads back into itself.
    for (size_t at = 0; at < pending.size() && at < 1000; ++at) {
        for (int child = 0; child < pending[at]->childCount(); ++child) {
            if (QAccessibleInterface* node = pending[at]->child(child)) {
                tree << node->text(QAccessible::Name);
                pending.push_back(node);
            }
        }
    }
    const std::pair<const char*, const char*> names[] = {
        {"bodyPane", "본문"}, {"responsePane", "응답"}, {"statusEdit", "상태"}};
    // Each control is checked twice: its own interface has the name, and the walk from the window
    // reaches that name.
    for (auto [control, name] : names) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(Control(control));
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->text(QAccessible::Name).toStdString(), name);
        EXPECT_TRUE(tree.contains(QString::fromUtf8(name))) << name;
    }
    auto* view = dialog.findChild<QMenu*>(QStringLiteral("viewMenu"));
    ASSERT_NE(view, nullptr);
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(menu, nullptr);
    int checkable = 0;
    for (int child = 0; child < menu->childCount(); ++child) {
        QAccessibleInterface* item = menu->child(child);
        // A null child counts as not checkable.
        checkable += item != nullptr && item->state().checkable ? 1 : 0;
    }
    EXPECT_EQ(checkable, 4);
}

// One way to close the about box; close gets the open box and must lead to its deletion, which the
// test waits for.
struct AboutCloseCase {
    const char* name;
    std::function<void(QWidget* about)> close;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const AboutCloseCase& row, std::ostream* out) {
    *out << row.name;
}

// Uses WithParamInterface, since WindowTest already brings in testing::Test and TestWithParam
// would add a second copy of it.
class AboutBoxTest : public WindowTest, public ::testing::WithParamInterface<AboutCloseCase> {};

TEST_P(AboutBoxTest, OpensModallyFromTheHelpMenuAndLeavesTheFieldsAlone) {
    // Fills the fields first, so that a box that cleared them would be noticed.
    QTest::keyClicks(Control<LineEdit>("addressEdit"), "example.test");
    QTest::keyClicks(Control<LineEdit>("parameterEdit"), "/q");
    QTest::keyClicks(Control<EditPane>("bodyPane"), "body");
    const std::vector<std::string> before = Fields();

    // The trigger has to return with the box still open, as the next lines inspect it from here.
    MenuBarItem("actionAbout")->trigger();
    QWidget* about = QApplication::activeModalWidget();
    ASSERT_NE(about, nullptr);
    ASSERT_NE(about, &dialog);
    EXPECT_TRUE(about->isModal());
    EXPECT_EQ(about->windowTitle(), "Quorvin 정보");
    QStringList texts;
    for (QLabel* label : about->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains("Quorvin, 버전 1.0"));
    EXPECT_TRUE(texts.contains("HTTP 요청 시험 도구"));
    // The OkButton case clicks the first button found and relies on there being one.
    ASSERT_NE(about->findChild<QPushButton*>(), nullptr);

    // Becomes null only when the box is destroyed, so a box merely hidden fails. The wait runs
    // events, which a deferred deletion needs.
    QPointer<QWidget> gone(about);
    GetParam().close(about);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Fields(), before);
    EXPECT_TRUE(dialog.isVisible());
    // The about box must not come through the message hook.
    EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Closing, AboutBoxTest,
    ::testing::Values(
        AboutCloseCase{"OkButton",
                       [](QWidget* about) {
                           QTest::mouseClick(about->findChild<QPushButton*>(), Qt::LeftButton);
                       }},
        AboutCloseCase{"Enter", [](QWidget* about) { QTest::keyClick(about, Qt::Key_Return); }},
        AboutCloseCase{"Escape", [](QWidget* about) { QTest::keyClick(about, Qt::Key_Escape); }},
        AboutCloseCase{"CloseBox", [](QWidget* about) { about->close(); }}),
    CaseName());

// Return does nothing visible in the address field and breaks the line in the body pane. With the
// address empty, a request started by Return would have left a data error, so the empty messages
// show that none was.
TEST_F(WindowTest, EnterNeverEndsTheWindowAndEscapeDoes) {
    auto* address = Control<LineEdit>("addressEdit");
    auto* pane = Control<EditPane>("bodyPane");
    address->setFocus();
    QTest::keyClick(address, Qt::Key_Return);
    pane->setFocus();
    QTest::keyClicks(pane, "a");
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClicks(pane, "b");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(pane->Text().toStdString(), "a\nb");
    QTest::keyClick(pane, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(messages.empty());
}

// Enter on a focused button presses it, as Space does.
TEST_F(WindowTest, EnterPressesTheFocusedButton) {
    Control("getButton")->setFocus();
    QTest::keyClick(Control("getButton"), Qt::Key_Return);
    // Covers a press that starts a request as well, so that none is running when the messages are
    // counted.
    ASSERT_TRUE(WaitUntilIdle(dialog));
    ASSERT_EQ(messages.size(), 1u); // no address: the click was taken
    EXPECT_EQ(messages[0], kDataError);
}

} // namespace
