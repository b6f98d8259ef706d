// The framework's dialogs: templates, command tables, texts, keys and the system menu.
#include "casename.h"
#include "controls.h"
#include "dialog.h"
#include "menu.h"
#include "resourcescript.h"
#include "textview.h"

#include "editpane.h"
#include "lineedit.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Controls, menu commands and templates are looked up by these numbers, so the controls of one
// template need different ones. The tests use 99 and 999 as numbers nobody has; keep them free.
constexpr int IDD_TEST = 7;
constexpr int IDC_NAME = 10;
constexpr int IDC_NOTES = 11;
constexpr int IDC_FIRST = 12;
constexpr int IDC_SECOND = 13;
constexpr int IDC_LOG = 14;

using namespace style;

// Positions and sizes are in dialog units inside a window of 250 by 140. The order matters: it is
// the Tab order and the order in which PlacedControls is compared with this table. No two
// rectangles meet, for example First covers 150 to 190 across and Second starts at 195, so the
// overlap test expects every pair to be apart. The label stands last and still has to name the
// field IDC_NAME.
constexpr ControlTemplate kControls[] = {
    {ControlKind::Edit, IDC_NAME, nullptr, 40, 5, 100, 14, Border | TabStop | AutoHScroll},
    {ControlKind::Edit, IDC_NOTES, nullptr, 5, 25, 200, 60,
     Border | TabStop | Multiline | VScroll | HScroll},
    {ControlKind::PushButton, IDC_FIRST, "First", 150, 5, 40, 14, TabStop},
    {ControlKind::PushButton, IDC_SECOND, "Second", 195, 5, 40, 14, TabStop},
    {ControlKind::Edit, IDC_LOG, nullptr, 5, 90, 200, 40,
     Border | TabStop | Multiline | ReadOnly | VScroll},
    {ControlKind::Static, IDC_STATIC, "&Name:", 5, 8, 30, 8, 0},
};

constexpr int IDD_PLAIN = 8;
constexpr int IDD_LARGE = 9;
constexpr int IDD_SIZABLE = 15;
constexpr int IDD_SIZABLE_FIXED_CONTROLS = 16;
constexpr int IDD_WITH_MENU = 17;
constexpr int IDR_TEST_MENU = 18;
constexpr int IDM_TOGGLE = 19;

// Menu items send commands as the buttons do: the same numbers reach the same handlers.
constexpr MenuItemTemplate kRunItems[] = {
    {IDC_FIRST, "&First", "Ctrl+1"},
    {0},
    {IDC_SECOND, "&Second", "Ctrl+2"},
};
// The last value makes the item checkable. No message map here has an entry for IDM_TOGGLE, which
// lets a test show that an item can change its check mark without any handler being called.
constexpr MenuItemTemplate kShowItems[] = {{IDM_TOGGLE, "&Toggle", nullptr, true}};
constexpr PopupTemplate kPopups[] = {{"&Run", kRunItems}, {"S&how", kShowItems}};
constexpr MenuTemplate kMenus[] = {{IDR_TEST_MENU, kPopups}};

// The second button keeps to the right edge, the notes and the log share the height evenly.
constexpr ControlAnchor kAnchors[] = {
    {IDC_SECOND, 1, 0, 1, 0},
    {IDC_NOTES, 0, 0, 1, 0.5},
    {IDC_LOG, 0, 0.5, 1, 1},
};
// The two numbers are the smallest window size in dialog units, below the template's 250 by 140 so
// that the window can also shrink. Each anchor gives the share of the window's growth that its
// left, top, right and bottom edges take. When the window grows by 100 by 61 pixels, Second moves
// 100 to the right, the notes grow by 30.5 in height, and the log starts 30.5 lower and ends 61
// lower.
constexpr DialogLayout kLayout{200, 100, kAnchors};

// Several templates are pairs that differ in one respect, so that two dialogs can be compared:
// IDD_LARGE has the controls and size of IDD_TEST in an 18-point font, and IDD_WITH_MENU is
// IDD_SIZABLE with a menu. Keep the sizes and controls of a pair the same. ModalFrame gives a
// fixed window, ThickFrame one that can be sized.
constexpr DialogTemplate kDialogs[] = {
    {IDD_TEST, "Test dialog", 9, 250, 140,
     Popup | Caption | SysMenu | MinimizeBox | MaximizeBox | ModalFrame, kControls},
    {IDD_PLAIN, "Plain", 9, 100, 50, Popup | Caption | ModalFrame, {}},
    {IDD_LARGE, "Large", 18, 250, 140, Popup | Caption | ModalFrame, kControls},
    {IDD_SIZABLE, "Sizable", 9, 250, 140, Popup | Caption | SysMenu | ThickFrame, kControls,
     &kLayout},
    {IDD_SIZABLE_FIXED_CONTROLS, "Sizable", 9, 250, 140, Popup | Caption | ThickFrame, kControls},
    {IDD_WITH_MENU, "Menu", 9, 250, 140, Popup | Caption | SysMenu | ThickFrame, kControls,
     &kLayout, IDR_TEST_MENU},
};

constexpr int IDS_TWO = 20;
// The placeholders are out of order, one has no argument in the tests, and the percent sign after
// 100 is no placeholder at all, so one string covers each of these cases.
constexpr StringResource kStrings[] = {{IDS_TWO, "%2 then %1, 100% %3"}};

// The script is registered by its address, so it and the tables it refers to need static storage.
// An object local to a test would be gone while later dialogs still look things up in it.
constexpr ResourceScript kScript{kDialogs, kStrings, {}, {"1", "Tester"}, kMenus};

// The base handles both buttons; the derived class takes over the first one only.
class BaseDialog : public CDialog {
public:
    explicit BaseDialog(int templateId = IDD_TEST) : CDialog(templateId) {}
    const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
    // Static, so that a derived class can name this very table as its parent; the virtual
    // GetMessageMap would lead back to the most derived one. The parent is stored as a function
    // and not as a finished map, so the chain does not depend on which map is built first.
    static const MessageMap* ThisMessageMap() {
        // The map refers to this array after the function has returned, so the array has to be
        // static as well.
        static constexpr MessageMapEntry entries[] = {
            msgmap::OnCommand<IDC_FIRST, &BaseDialog::OnFirst>(),
            msgmap::OnCommand<IDC_SECOND, &BaseDialog::OnSecond>(),
        };
        static const MessageMap map{&CDialog::ThisMessageMap, entries};
        return &map;
    }
    void OnFirst() { calls.push_back("base first"); }
    void OnSecond() { calls.push_back("base second"); }
    std::vector<std::string> calls;
};

class DerivedDialog : public BaseDialog {
public:
    using BaseDialog::BaseDialog;
    // This override is what puts the derived table first. Without it the lookup would start at the
    // base's table, and the first button would reach OnFirst.
    const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
    static const MessageMap* ThisMessageMap() {
        static constexpr MessageMapEntry entries[] = {
            msgmap::OnCommand<IDC_FIRST, &DerivedDialog::OnFirstAgain>(),
        };
        static const MessageMap map{&BaseDialog::ThisMessageMap, entries};
        return &map;
    }
    void OnFirstAgain() { calls.push_back("derived first"); }
    // Reached as a virtual function and not through the command table. It notes the call and then
    // hands over to CDialog; leaving that out would record the cancel without carrying it out.
    void OnCancel() override {
        calls.push_back("cancel");
        CDialog::OnCancel();
    }
};

class DialogTest : public ::testing::Test {
protected:
    // The script has to be set before Create, which needs the template. The dialog is then shown
    // and waited for, because focus, key presses and visibility are not reliable on a window that
    // is not yet on the screen. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        AfxSetResourceScript(&kScript);
        ASSERT_TRUE(dialog.Create());
        dialog.Widget()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.Widget()));
    }
    template <typename Widget> Widget* Control(int id) { return FindControl<Widget>(dialog, id); }
    DerivedDialog dialog;
};

TEST_F(DialogTest, CommandTableFallsBackToTheBase) {
    QTest::mouseClick(Control<QPushButton>(IDC_FIRST), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(IDC_SECOND), Qt::LeftButton);
    // No table from DerivedDialog up to CDialog has 999, so the command is reported as not
    // handled. The second button shows the step before that: missing in the derived table, found
    // in the base's.
    EXPECT_FALSE(dialog.SendCommand(999));
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"derived first", "base second"}));
}

// The menu bar spans the top; the controls keep their template places in the client area under
// it, and the template size and minimum grow by the bar's height.
TEST(DialogMenuTest, MenuBarSitsAboveTheClientArea) {
    AfxSetResourceScript(&kScript);
    DerivedDialog plain(IDD_SIZABLE);
    DerivedDialog withMenu(IDD_WITH_MENU);
    ASSERT_TRUE(plain.Create());
    ASSERT_TRUE(withMenu.Create());
    EXPECT_EQ(plain.GetMenuBar(), nullptr);
    EXPECT_EQ(plain.GetMenuItem(IDC_FIRST), nullptr);
    EXPECT_EQ(plain.ClientArea()->geometry(), QRect(QPoint(0, 0), plain.Widget()->size()));

    QMenuBar* bar = withMenu.GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const int height = bar->height();
    EXPECT_GT(height, 0);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, withMenu.Widget()->width(), height));
    EXPECT_EQ(withMenu.Widget()->size(), plain.Widget()->size() + QSize(0, height));
    EXPECT_EQ(withMenu.Widget()->minimumSize(), plain.Widget()->minimumSize() + QSize(0, height));
    EXPECT_EQ(withMenu.ClientArea()->geometry().top(), height);
    // The two lists are equal although one window has a bar above its controls, so these
    // rectangles are measured within the client area and not from the window's top.
    const std::vector<QRect> atTemplate = PlacedControls(withMenu);
    EXPECT_EQ(atTemplate, PlacedControls(plain));

    // Larger, the anchored controls follow the client area as they follow a plain window.
    for (CDialog* dialog : {static_cast<CDialog*>(&plain), static_cast<CDialog*>(&withMenu)}) {
        QWidget* window = dialog->Widget();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const QSize wanted = window->size() + QSize(40, 60);
        window->resize(wanted);
        // A window system may apply a new size later, so the test waits for it before it reads any
        // geometry. Both windows grow by the same 40 by 60, which keeps them comparable.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == wanted; }));
    }
    EXPECT_EQ(bar->width(), withMenu.Widget()->width());
    EXPECT_EQ(withMenu.ClientArea()->height(), withMenu.Widget()->height() - height);
    EXPECT_EQ(PlacedControls(withMenu), PlacedControls(plain));
    // Guards the comparison before it: if the resize had moved nothing, the two lists would agree
    // without showing that the anchors work.
    EXPECT_NE(PlacedControls(withMenu), atTemplate);
}

TEST(DialogMenuTest, ItemsSendCommandsThroughTheTable) {
    AfxSetResourceScript(&kScript);
    DerivedDialog dialog(IDD_WITH_MENU);
    ASSERT_TRUE(dialog.Create());
    dialog.Widget()->show();
    // Waits for the window to be active, not merely exposed, because shortcuts and keyboard focus
    // depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Widget()));
    QMenuBar* bar = dialog.GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 2);
    EXPECT_EQ(bar->actions()[0]->text(), "&Run");
    EXPECT_EQ(bar->actions()[1]->text(), "S&how");
    QAction* first = dialog.GetMenuItem(IDC_FIRST);
    QAction* toggle = dialog.GetMenuItem(IDM_TOGGLE);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(toggle, nullptr);
    // Three actions for two commands: the entry {0} between them becomes a separator and counts as
    // an action.
    EXPECT_EQ(bar->actions()[0]->menu()->actions().size(), 3);
    EXPECT_TRUE(bar->actions()[0]->menu()->actions()[1]->isSeparator());
    EXPECT_EQ(first->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_FALSE(first->isCheckable());
    EXPECT_TRUE(toggle->isCheckable());

    first->trigger();
    // A key works from a control, and a menu item without a handler is no command.
    auto* name = FindControl<LineEdit>(dialog, IDC_NAME);
    name->setFocus();
    // The key is sent to the line edit and not to the menu. It must run the command, and the empty
    // text checked below shows that the field did not take it as input.
    QTest::keyClick(name, Qt::Key_2, Qt::ControlModifier);
    toggle->trigger();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(name->text(), "");
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"derived first", "base second"}));
}

QRect Units(const ControlTemplate& control) {
    return QRect(control.x, control.y, control.cx, control.cy);
}

TEST_F(DialogTest, EveryControlLiesInsideTheWindow) {
    const QRect window(QPoint(0, 0), dialog.Widget()->size());
    ASSERT_EQ(PlacedControls(dialog).size(), std::size(kControls));
    for (const QRect& rect : PlacedControls(dialog)) {
        EXPECT_TRUE(window.contains(rect))
            << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
    }
    EXPECT_EQ(dialog.Widget()->font().pointSize(), 9);
    // Equal minimum and maximum are how the fixed size of a ModalFrame window shows itself in Qt.
    EXPECT_EQ(dialog.Widget()->minimumSize(), dialog.Widget()->maximumSize());
    EXPECT_EQ(dialog.Widget()->windowTitle(), "Test dialog");
}

TEST_F(DialogTest, ControlsOverlapOnlyWhereTheTemplateOverlapsThem) {
    const std::vector<QRect> placed = PlacedControls(dialog);
    ASSERT_EQ(placed.size(), std::size(kControls));
    for (size_t i = 0; i < placed.size(); ++i) {
        for (size_t j = i + 1; j < placed.size(); ++j) {
            // Compares the pixels with the template instead of simply demanding no overlap, so the
            // test stays right if a template puts one control over another. QRect needs a shared
            // pixel to intersect, so edges that merely touch do not count. Six controls give 15
            // pairs.
            EXPECT_EQ(placed[i].intersects(placed[j]),
                      Units(kControls[i]).intersects(Units(kControls[j])))
                << "controls " << i << " and " << j;
        }
    }
}

// One scale per axis, pixels per dialog unit, taken from the window: every control's position
// and size keep their template ratio to it, within the rounding of each value.
TEST_F(DialogTest, PositionsKeepTheirTemplateRatios) {
    // 250 and 140 are the size of IDD_TEST in dialog units and have to follow the template. The
    // scale is taken from the finished window, so the loop below checks that the controls agree
    // with the window, while the two font checks show that the scale itself is sensible.
    const double sx = dialog.Widget()->width() / 250.0;
    const double sy = dialog.Widget()->height() / 140.0;
    // A unit is about a quarter of the font's average character width across and an eighth
    // of its height down; Qt's own average, not the dialog's reckoning of it.
    const QFontMetrics metrics(dialog.Widget()->font());
    EXPECT_NEAR(sx, metrics.averageCharWidth() / 4.0, metrics.averageCharWidth() / 4.0 * 0.2);
    EXPECT_NEAR(sy, metrics.height() / 8.0, metrics.height() / 8.0 * 0.1);
    for (const ControlTemplate& control : kControls) {
        if (control.id == IDC_STATIC) {
            continue; // a label may grow to fit its text
        }
        const QRect rect = dialog.GetDlgItem(control.id)->geometry();
        SCOPED_TRACE(control.id);
        EXPECT_NEAR(rect.x(), control.x * sx, 2.0);
        EXPECT_NEAR(rect.y(), control.y * sy, 2.0);
        EXPECT_NEAR(rect.width(), control.cx * sx, 2.0);
        EXPECT_NEAR(rect.height(), control.cy * sy, 2.0);
    }
}

TEST_F(DialogTest, LayoutScalesWithTheFont) {
    CDialog large(IDD_LARGE);
    ASSERT_TRUE(large.Create());
    // The ratio is measured from the fonts as loaded, since hinting and rounding to pixels can
    // keep 18 points from being exactly twice 9.
    const double font = static_cast<double>(QFontMetrics(large.Widget()->font()).height()) /
                        QFontMetrics(dialog.Widget()->font()).height();
    ASSERT_GT(font, 1.5) << "an 18-point font against a 9-point one";
    const std::vector<QRect> small = PlacedControls(dialog);
    const std::vector<QRect> big = PlacedControls(large);
    ASSERT_EQ(big.size(), small.size());
    EXPECT_NEAR(large.Widget()->height(), dialog.Widget()->height() * font,
                dialog.Widget()->height() * 0.05);
    EXPECT_GT(large.Widget()->width(), dialog.Widget()->width() * 1.5);
    for (size_t i = 0; i < big.size(); ++i) {
        if (kControls[i].id == IDC_STATIC) {
            continue;
        }
        SCOPED_TRACE(i);
        // The fixed 2 pixels are for the low controls, where rounding weighs more than ten percent
        // of the height.
        EXPECT_NEAR(big[i].height(), small[i].height() * font, small[i].height() * 0.1 + 2);
        EXPECT_GT(big[i].width(), small[i].width() * 1.5);
    }
}

TEST_F(DialogTest, TabFollowsTheTemplateOrderThroughEveryControl) {
    std::vector<int> order;
    const int ids[] = {IDC_NAME, IDC_NOTES, IDC_FIRST, IDC_SECOND, IDC_LOG};
    Control<LineEdit>(IDC_NAME)->setFocus();
    // The focus is noted before Tab is pressed, so six rounds record the five stops and the return
    // to the first. A stop on a widget outside the list would add nothing and leave the order too
    // short.
    for (int step = 0; step < 6; ++step) {
        QWidget* focused = QApplication::focusWidget();
        for (int id : ids) {
            if (dialog.GetDlgItem(id) == focused) {
                order.push_back(id);
            }
        }
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(order,
              (std::vector<int>{IDC_NAME, IDC_NOTES, IDC_FIRST, IDC_SECOND, IDC_LOG, IDC_NAME}));
    // The last Tab left the focus on the notes; Shift+Tab walks back and wraps around.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.GetDlgItem(IDC_NAME));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.GetDlgItem(IDC_LOG));
}

TEST_F(DialogTest, CtrlTabTypesATabIntoAPane) {
    auto* notes = Control<EditPane>(IDC_NOTES);
    notes->setFocus();
    QTest::keyClicks(notes, "a");
    // Tab alone moves the focus to the next control, so Ctrl+Tab is the way to type one. The focus
    // check at the end shows that it did not also move on.
    QTest::keyClick(notes, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClicks(notes, "b");
    EXPECT_EQ(notes->Text(), "a\tb");
    EXPECT_EQ(QApplication::focusWidget(), notes);
}

TEST_F(DialogTest, MultiLineTextSpeaksCrLf) {
    auto* notes = Control<EditPane>(IDC_NOTES);
    notes->setFocus();
    QTest::keyClicks(notes, "one");
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, "two");
    std::string text;
    // The result is the length in bytes: 3 + 2 + 3 = 8, with the line break counted as CR LF
    // although the pane itself holds a single LF. The two Korean syllables below take three bytes
    // each in UTF-8, hence 6.
    EXPECT_EQ(dialog.GetDlgItemText(IDC_NOTES, text), 8);
    EXPECT_EQ(text, "one\r\ntwo");
    dialog.SetDlgItemText(IDC_LOG, "a\r\nb");
    // The way in is the reverse: CR LF is turned into the single LF the view keeps.
    EXPECT_EQ(Control<TextView>(IDC_LOG)->Text(), "a\nb");
    dialog.SetDlgItemText(IDC_NAME, "이름");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_NAME, text), 6);
    EXPECT_EQ(text, "이름");
}

TEST_F(DialogTest, EnterInAFieldDoesNothingAndOnAButtonClicksIt) {
    auto* name = Control<LineEdit>(IDC_NAME);
    name->setFocus();
    // Both Enter keys are tried because Qt reports them as different keys. Neither may close the
    // dialog or press a button on the field's behalf.
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(name, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(dialog.Widget()->isVisible());
    EXPECT_TRUE(dialog.calls.empty());

    auto* second = Control<QPushButton>(IDC_SECOND);
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Return);
    QTest::keyClick(second, Qt::Key_Space);
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"base second", "base second"}));
    EXPECT_TRUE(dialog.Widget()->isVisible());
}

TEST_F(DialogTest, EnterInThePaneBreaksTheLine) {
    auto* notes = Control<EditPane>(IDC_NOTES);
    notes->setFocus();
    QTest::keyClick(notes, Qt::Key_Return);
    EXPECT_EQ(notes->Text(), "\n");
    EXPECT_TRUE(dialog.Widget()->isVisible());
}

TEST_F(DialogTest, LabelsNameTheirFields) {
    // The template's text is "&Name:"; the mnemonic sign and the colon are not part of the name
    // given to the field.
    EXPECT_EQ(Control<LineEdit>(IDC_NAME)->accessibleName(), "Name");
}

TEST(DialogModalTest, EscapeAndTheCloseBoxEndTheDialog) {
    AfxSetResourceScript(&kScript);
    for (bool closeBox : {false, true}) {
        DerivedDialog dialog;
        // Queued before DoModal, because that call does not return until the dialog ends. The
        // timer fires inside its event loop, when the window exists, and the captured reference is
        // good because the dialog outlives the call.
        QTimer::singleShot(0, [&dialog, closeBox] {
            QWidget* window = dialog.Widget();
            if (closeBox) {
                window->close();
            } else {
                // No widget has the focus if the window has not become active, so the key then
                // goes to the window itself.
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                                Qt::Key_Escape);
            }
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // Exactly one entry: closing the window by either way must not run OnCancel a second time.
        // Afterwards the window is gone, though the dialog object is still there to be asked.
        EXPECT_EQ(dialog.calls, std::vector<std::string>{"cancel"});
        EXPECT_EQ(dialog.Widget(), nullptr);
    }
}

TEST_F(DialogTest, SystemMenuHoldsTheUsualCommands) {
    CMenu* menu = dialog.GetSystemMenu(false);
    ASSERT_NE(menu, nullptr);
    std::vector<int> ids;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        ids.push_back(menu->GetMenuItemID(i));
    }
    EXPECT_EQ(ids, (std::vector<int>{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0,
                                     SC_CLOSE}));
    // The call returns while the menu is open, so the item states can be read here. The menu has
    // to be hidden again by hand.
    dialog.TrackSystemMenu(dialog.Widget()->mapToGlobal(QPoint(0, 0)));
    EXPECT_TRUE(menu->Menu()->isVisible());
    // Without a sizing frame the window cannot be sized, but its maximise box maximises it.
    EXPECT_FALSE(menu->IsItemEnabled(SC_RESTORE));
    EXPECT_FALSE(menu->IsItemEnabled(SC_SIZE));
    EXPECT_TRUE(menu->IsItemEnabled(SC_MAXIMIZE));
    EXPECT_TRUE(menu->IsItemEnabled(SC_MOVE));
    EXPECT_TRUE(menu->IsItemEnabled(SC_MINIMIZE));
    EXPECT_TRUE(menu->IsItemEnabled(SC_CLOSE));
    menu->Menu()->hide();
}

TEST_F(DialogTest, AltSpaceAndRightClickOpenTheSystemMenu) {
    CMenu* menu = dialog.GetSystemMenu(false);
    QTest::keyClick(Control<LineEdit>(IDC_NAME), Qt::Key_Space, Qt::AltModifier);
    EXPECT_TRUE(menu->Menu()->isVisible());
    menu->Menu()->hide();
    EXPECT_EQ(Control<LineEdit>(IDC_NAME)->text(), "");

    // Three pixels in from the lower right corner is bare background: the log ends at 205 of 250
    // units across and 130 of 140 down. On an edit control the click would belong to that control.
    QPoint background(dialog.Widget()->width() - 3, dialog.Widget()->height() - 3);
    QContextMenuEvent event(QContextMenuEvent::Mouse, background,
                            dialog.Widget()->mapToGlobal(background));
    QApplication::sendEvent(dialog.Widget(), &event);
    EXPECT_TRUE(menu->Menu()->isVisible());
    menu->Menu()->hide();
}

TEST(DialogStyleTest, NoSystemMenuWithoutTheStyle) {
    AfxSetResourceScript(&kScript);
    CDialog plain(IDD_PLAIN);
    ASSERT_TRUE(plain.Create());
    EXPECT_EQ(plain.GetSystemMenu(false), nullptr);
}

TEST_F(DialogTest, MaximiseLiftsTheFixedSizeAndRestoreGivesItBack) {
    const QSize normal = dialog.Widget()->size();
    dialog.SendSysCommand(SC_MAXIMIZE);
    EXPECT_TRUE(dialog.Widget()->isMaximized());
    // The window's maximum equals its normal size until now, which would keep it from filling the
    // screen. It has to be lifted for the time it is maximised, and restoring must bring back both
    // limits.
    EXPECT_GT(dialog.Widget()->maximumWidth(), normal.width());
    dialog.SendSysCommand(SC_RESTORE);
    EXPECT_FALSE(dialog.Widget()->isMaximized());
    EXPECT_EQ(dialog.Widget()->minimumSize(), normal);
    EXPECT_EQ(dialog.Widget()->maximumSize(), normal);
}

TEST(DialogSizeTest, AnchoredControlsFollowTheFrameAndTheRestStay) {
    AfxSetResourceScript(&kScript);
    CDialog dialog(IDD_SIZABLE);
    ASSERT_TRUE(dialog.Create());
    QWidget* window = dialog.Widget();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The expected size comes from the dialog's own conversion of units to pixels, so the test
    // does not depend on the font of the machine.
    const QSize normal = dialog.MapDialogRect(QRect(0, 0, 250, 140)).size();
    ASSERT_EQ(window->size(), normal);
    EXPECT_EQ(window->minimumSize(), dialog.MapDialogRect(QRect(0, 0, 200, 100)).size());
    EXPECT_GT(window->maximumHeight(), normal.height());
    dialog.TrackSystemMenu(QPoint(0, 0));
    EXPECT_TRUE(dialog.GetSystemMenu(false)->IsItemEnabled(SC_SIZE));
    dialog.GetSystemMenu(false)->Menu()->hide();

    const std::vector<QRect> before = PlacedControls(dialog);
    // Turns a control's number into its place in the lists, which follow the order of kControls. A
    // number that is not in the table gives an index past the end, so pass only controls of that
    // table.
    auto at = [&](int id) {
        for (size_t i = 0; i < std::size(kControls); ++i) {
            if (kControls[i].id == id) {
                return i;
            }
        }
        return std::size(kControls);
    };
    // The height grows by an odd number on purpose. Half of 61 is 30.5, so the shared edge has to
    // be rounded, and the notes may gain 30 or 31 pixels.
    window->resize(normal + QSize(100, 61));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == normal + QSize(100, 61); }));
    const std::vector<QRect> after = PlacedControls(dialog);
    EXPECT_EQ(after[at(IDC_NAME)], before[at(IDC_NAME)]);
    EXPECT_EQ(after[at(IDC_FIRST)], before[at(IDC_FIRST)]);
    EXPECT_EQ(after[at(IDC_SECOND)], before[at(IDC_SECOND)].translated(100, 0));
    const QRect notes = after[at(IDC_NOTES)];
    const QRect log = after[at(IDC_LOG)];
    EXPECT_EQ(notes.topLeft(), before[at(IDC_NOTES)].topLeft());
    EXPECT_EQ(notes.width(), before[at(IDC_NOTES)].width() + 100);
    EXPECT_NEAR(notes.height() - before[at(IDC_NOTES)].height(), 30.5, 0.5);
    // Whichever way the half pixel went, the gap between notes and log must not change, so both
    // edges have to be rounded alike.
    EXPECT_EQ(log.top() - notes.bottom(),
              before[at(IDC_LOG)].top() - before[at(IDC_NOTES)].bottom());
    EXPECT_EQ(window->height() - log.bottom(), normal.height() - before[at(IDC_LOG)].bottom());

    window->resize(normal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == normal; }));
    // Back at the old size the places must be the old ones to the pixel. Rounding errors that
    // added up from one resize to the next would show here.
    EXPECT_EQ(PlacedControls(dialog), before);
}

TEST(DialogSizeTest, WithoutALayoutTheTemplateSizeIsTheLeast) {
    AfxSetResourceScript(&kScript);
    CDialog dialog(IDD_SIZABLE_FIXED_CONTROLS);
    ASSERT_TRUE(dialog.Create());
    const QSize normal = dialog.MapDialogRect(QRect(0, 0, 250, 140)).size();
    EXPECT_EQ(dialog.Widget()->size(), normal);
    EXPECT_EQ(dialog.Widget()->minimumSize(), normal);
    EXPECT_GT(dialog.Widget()->maximumWidth(), normal.width());
    const std::vector<QRect> before = PlacedControls(dialog);
    dialog.Widget()->resize(normal + QSize(40, 40));
    EXPECT_EQ(PlacedControls(dialog), before);
}

// A dialog whose code binds a control the template does not give it, as DoDataExchange does.
template <typename Control> class BindingDialog : public CDialog {
public:
    explicit BindingDialog(int id) : CDialog(IDD_TEST), m_id(id) {}

protected:
    // Runs while Create is making the dialog, which is why an exception from DDX_Control comes out
    // of Create. The control's class is taken from the type of m_control, so the template argument
    // decides what is asked for.
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, m_id, m_control);
    }

private:
    int m_id;
    Control* m_control = nullptr;
};

// Each row makes a different instance of the BindingDialog template, and std::function gives them
// one common type. The dialog is a temporary inside the call, so it is destroyed even when Create
// throws.
struct MissingControlCase {
    const char* name;
    std::function<bool()> create;
    int id;
    friend void PrintTo(const MissingControlCase& c, std::ostream* out) { *out << c.name; }
};

class DataExchangeTest : public ::testing::TestWithParam<MissingControlCase> {
protected:
    void SetUp() override { AfxSetResourceScript(&kScript); }
};

// Making the dialog stops at once and names the control, whether its number is missing or
// its control is of another class.
TEST_P(DataExchangeTest, AMissingControlFailsTheDialogAtCreation) {
    // Caught by hand because the exception's number and text are checked too. Returning normally
    // is a failure in itself, noted right after the call.
    try {
        GetParam().create();
        ADD_FAILURE() << "the dialog was made without its control";
    } catch (const MissingControl& missing) {
        EXPECT_EQ(missing.Id(), GetParam().id);
        EXPECT_NE(std::string(missing.what()).find(std::to_string(GetParam().id)),
                  std::string::npos)
            << missing.what();
    }
}

// 99 is in no template. IDC_NAME does exist but is a line edit, so asking for it as a QPushButton
// has to fail just as a missing number does.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataExchangeTest,
    ::testing::Values(
        MissingControlCase{"NoSuchNumber", [] { return BindingDialog<LineEdit>(99).Create(); }, 99},
        MissingControlCase{"AnotherClass",
                           [] { return BindingDialog<QPushButton>(IDC_NAME).Create(); }, IDC_NAME}),
    CaseName());

TEST_F(DialogTest, BoundControlsAreTheTemplatesOwn) {
    BindingDialog<LineEdit> bound(IDC_NAME);
    // The counterpart of the cases above: the right number with the right class must neither throw
    // nor make Create fail.
    EXPECT_NO_THROW(EXPECT_TRUE(bound.Create()));
}

// Each placeholder takes its argument as it is; one without an argument stays as written.
TEST(StringTableTest, FormatFillsNumberedPlaceholders) {
    AfxSetResourceScript(&kScript);
    // The text is filled in one pass: %2 gives "b" and %1 gives "a%1", whose own %1 is not looked
    // at again. An unknown string number gives an empty text and no error.
    EXPECT_EQ(AfxFormatString(IDS_TWO, {"a%1", "b"}), "b then a%1, 100% %3");
    EXPECT_EQ(AfxFormatString(IDS_TWO, {}), "%2 then %1, 100% %3");
    EXPECT_EQ(AfxFormatString(999, {"a"}), "");
}

TEST_F(DialogTest, SystemCommandsReachTheWindow) {
    dialog.SendSysCommand(SC_MINIMIZE);
    EXPECT_TRUE(dialog.IsIconic());
    EXPECT_TRUE(dialog.GetSystemMenu(false) != nullptr);
    // The states are read with the menu opened anew after the window was minimised: Restore is now
    // possible and Minimise is not, the reverse of the normal window.
    dialog.TrackSystemMenu(QPoint(0, 0));
    EXPECT_TRUE(dialog.GetSystemMenu(false)->IsItemEnabled(SC_RESTORE));
    EXPECT_FALSE(dialog.GetSystemMenu(false)->IsItemEnabled(SC_MINIMIZE));
    dialog.GetSystemMenu(false)->Menu()->hide();
    dialog.SendSysCommand(SC_RESTORE);
    EXPECT_FALSE(dialog.IsIconic());
    // Closing from the system menu takes the same path as Escape, through OnCancel. The single
    // entry also shows that minimising and restoring called no handler that records.
    dialog.SendSysCommand(SC_CLOSE);
    EXPECT_EQ(dialog.calls, std::vector<std::string>{"cancel"});
}

} // namespace
