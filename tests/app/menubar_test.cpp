// The main window's menu bar, driven through the real widgets: its menus and items, their keys
// from anywhere in the window, the views it opens and the settings it shares with the panes.
#include "answerpane.h"
#include "contextmenu.h"
#include "messages.h"
#include "panesetting.h"
#include "quorvindlg.h"
#include "windowfixture.h"

#include "lineedit.h"
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the menu bar against tables and by real key clicks and triggered actions. The rows of
// kMenus give the expected order, text, shortcut and checkability, and the first test walks them
// in step with the live actions. The other tests derive letters from the item texts, send keys to
// focused controls, or compare an item with the setting behind it. The tests share a fixture that
// shows the window. The view settings outlive a window, so they must be off again before the next
// test starts.
struct ItemRow {
    const char* name; // null for a separator
    const char* text;
    // Portable shortcut text; an empty string means the item must have no shortcut.
    const char* keys;
    bool checkable;
};

struct PopupRow {
    const char* title;
    std::vector<ItemRow> items;
};

// Order matters at both levels, separators included, because actions are matched by position.
// Texts are compared as UTF-8 with their & marks, so changing a letter in the window means
// changing it here too.
const PopupRow kMenus[] = {
    {"파일(&F)",
     {{"actionOpenRequest", "요청 열기(&O)...", "Ctrl+O", false},
      {"actionSaveRequest", "요청 저장(&S)...", "", false},
      {"actionInsertSent", "보낸 요청 넣기(&I)", "", false},
      {nullptr, nullptr, nullptr, false},
      {"actionSaveAnswer", "응답 저장(&A)...", "Ctrl+S", false},
      {"actionExportHistory", "기록 내보내기(&E)...", "", false},
      {nullptr, nullptr, nullptr, false},
      {"actionExit", "끝내기(&X)", "Ctrl+Q", false}}},
    {"보기(&V)",
     {{"actionViewRequest", "보낸 요청(&R)...", "", false},
      {"actionViewCertificate", "인증서(&C)...", "", false},
      {"actionViewHistory", "기록(&H)...", "Ctrl+H", false},
      {"actionViewArrivals", "수신 기록(&T)...", "", false},
      {nullptr, nullptr, nullptr, false},
      {"actionLineEnds", "줄 끝 표시(&L)", "", true},
      {"actionFixedFont", "고정폭 글꼴(&F)", "", true},
      {"actionEucKr", "EUC-KR로 보기(&E)", "", true},
      {"actionHex", "16진수(&X)", "", true}}},
    {"도움말(&H)", {{"actionAbout", "Quorvin 정보(&A)...", "", false}}},
};

class MenuBarTest : public ShownWindowTest {
protected:
    // The settings are reached through static accessors, not through the window, so one left on by
    // a failed test would carry over. Other tests rely on finding them off: the item table expects
    // nothing checked, and the settings test asserts it for each row.
    void TearDown() override {
        ShownWindowTest::TearDown();
        PaneSetting::LineEnds().SetOn(false);
        PaneSetting::FixedFont().SetOn(false);
        AnswerPane::EucKrSetting().SetOn(false);
        PaneSetting::Hex().SetOn(false);
    }

    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
    // returns void.
    QMenuBar* Bar() {
        QMenuBar* bar = dialog.menuBar();
        EXPECT_NE(bar, nullptr);
        return bar;
    }
};

TEST_F(MenuBarTest, HoldsItsMenusAndItemsInOrder) {
    const QList<QAction*> titles = Bar()->actions();
    // Fatal, because the loop below indexes titles by the table's size.
    ASSERT_EQ(titles.size(), static_cast<qsizetype>(std::size(kMenus)));
    for (size_t at = 0; at < std::size(kMenus); ++at) {
        const PopupRow& popup = kMenus[at];
        SCOPED_TRACE(popup.title);
        EXPECT_EQ(titles[at]->text().toStdString(), popup.title);
        ASSERT_NE(titles[at]->menu(), nullptr);
        const QList<QAction*> items = titles[at]->menu()->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(popup.items.size()));
        for (size_t i = 0; i < popup.items.size(); ++i) {
            const ItemRow& row = popup.items[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(items[i]->isSeparator(), row.name == nullptr);
            if (row.name == nullptr) {
                continue;
            }
            EXPECT_EQ(items[i]->objectName().toStdString(), row.name);
            EXPECT_EQ(items[i]->text().toStdString(), row.text);
            // PortableText gives "Ctrl+S" whatever the language of the desktop, and an empty
            // string for an item without a shortcut, which is what the rows hold.
            EXPECT_EQ(items[i]->shortcut().toString(QKeySequence::PortableText).toStdString(),
                      row.keys);
            EXPECT_EQ(items[i]->isCheckable(), row.checkable);
            EXPECT_FALSE(items[i]->isChecked());
        }
    }
    // Nothing to save yet; everything else can be chosen.
    EXPECT_FALSE(MenuBarItem("actionSaveAnswer")->isEnabled());
    for (const char* id :
         {"actionOpenRequest", "actionSaveRequest", "actionInsertSent", "actionExit",
          "actionExportHistory", "actionViewRequest", "actionViewCertificate", "actionViewHistory",
          "actionViewArrivals", "actionAbout"}) {
        EXPECT_TRUE(MenuBarItem(id)->isEnabled()) << id;
    }
}

// Alt and a letter picks one item: no two items of a menu, nor two menus, share theirs.
TEST_F(MenuBarTest, EachMenusLettersAreItsOwn) {
    // Gives the upper-case character after the first &, so case can't hide a clash: in "파일(&F)"
    // the & is at index 3 and the result is F. Without an &, or with one at the very end, the
    // result is a null QChar.
    auto letter = [](const QString& text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text[at + 1].toUpper() : QChar();
    };
    QList<QChar> titleLetters;
    for (QAction* title : Bar()->actions()) {
        SCOPED_TRACE(title->text().toStdString());
        EXPECT_FALSE(titleLetters.contains(letter(title->text())));
        titleLetters << letter(title->text());
        // Starts afresh for each menu, because a letter only has to be unique among what is open
        // together: E is used in both the first and the second menu, and F is both a title's and
        // an item's letter.
        QList<QChar> letters;
        for (QAction* item : title->menu()->actions()) {
            if (item->isSeparator()) {
                continue;
            }
            const QChar key = letter(item->text());
            EXPECT_FALSE(key.isNull()) << item->text().toStdString();
            EXPECT_FALSE(letters.contains(key)) << item->text().toStdString();
            letters << key;
        }
    }
}

// The bar spans the window's top; the central widget under it holds the controls.
TEST_F(MenuBarTest, SitsAboveTheControls) {
    const QRect bar = Bar()->geometry();
    EXPECT_EQ(bar.topLeft(), QPoint(0, 0));
    EXPECT_EQ(bar.width(), dialog.width());
    EXPECT_GE(bar.height(), dialog.fontMetrics().height());
    // QRect::bottom() is top + height - 1: a bar 24 pixels high at 0 has its bottom at 23, and a
    // widget directly under it starts at 24.
    EXPECT_GE(dialog.centralWidget()->geometry().top(), bar.bottom());
    EXPECT_TRUE(dialog.centralWidget()->isAncestorOf(Control("addressEdit")));
}

// Alt and a menu's letter opens it, whichever control has focus.
TEST_F(MenuBarTest, AltAndTheLetterOpenEachMenu) {
    // The number is the menu's position in the bar, which the size check below makes valid as an
    // index.
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_F, 0}, {Qt::Key_V, 1}, {Qt::Key_H, 2}};
    const QList<QAction*> titles = Bar()->actions();
    ASSERT_EQ(titles.size(), 3);
    for (const char* start : {"addressEdit", "bodyPane", "responsePane"}) {
        for (auto [key, at] : keys) {
            SCOPED_TRACE(testing::Message() << "control " << start << ", menu " << at);
            QWidget* control = Control(start);
            // Focus is set again in each round, since the popup of the round before had taken the
            // keyboard.
            control->setFocus();
            QTest::keyClick(control, key, Qt::AltModifier);
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget(); }, 5000));
            EXPECT_EQ(QApplication::activePopupWidget(), titles[at]->menu());
            QApplication::activePopupWidget()->close();
            // Without this wait the next round could find the old popup still active and take it
            // for its own.
            ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 5000));
        }
    }
}

struct SettingRow {
    const char* item;
    // A pointer to the accessor, so that the setting is fetched when its row runs.
    PaneSetting& (*setting)();
    // The label in the pane's menu, which lacks the bracketed letter of the menu bar's item.
    const char* paneLabel;
    const char* pane;
};

// Each setting item is the setting of the panes' menus: choosing either checks both.
TEST_F(MenuBarTest, SettingsStayInStepWithThePanesMenus) {
    const SettingRow rows[] = {
        {"actionLineEnds", &PaneSetting::LineEnds, "줄 끝 표시", "bodyPane"},
        {"actionLineEnds", &PaneSetting::LineEnds, "줄 끝 표시", "responsePane"},
        {"actionFixedFont", &PaneSetting::FixedFont, "고정폭 글꼴", "bodyPane"},
        {"actionFixedFont", &PaneSetting::FixedFont, "고정폭 글꼴", "responsePane"},
        {"actionEucKr", &AnswerPane::EucKrSetting, "EUC-KR로 보기", "responsePane"},
        {"actionHex", &PaneSetting::Hex, "16진수", "responsePane"},
    };
    // The response pane needs an answer to show; its text is compared at the end.
    ASSERT_NO_FATAL_FAILURE(Get(kAnswer));
    for (const SettingRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "item " << row.item << ", pane " << row.pane);
        QAction* item = MenuBarItem(row.item);
        ASSERT_NE(item, nullptr);
        PaneSetting& setting = row.setting();
        auto* viewport = Control<QAbstractScrollArea>(row.pane)->viewport();
        const QString label = QString::fromUtf8(row.paneLabel);
        // Holds for each row because the one before switched an even number of times: on by the
        // item, off and on by the pane, off by the item. Two settings appear in two rows, so a
        // missed switch would show up here.
        ASSERT_FALSE(setting.On());

        item->trigger();
        EXPECT_TRUE(setting.On());
        EXPECT_TRUE(item->isChecked());
        // The pane's toggle was checked: choosing it turns the setting off, the item with it.
        ASSERT_TRUE(ChooseFromContextMenu(viewport, label));
        EXPECT_FALSE(setting.On());
        EXPECT_FALSE(item->isChecked());
        ASSERT_TRUE(ChooseFromContextMenu(viewport, label));
        EXPECT_TRUE(setting.On());
        EXPECT_TRUE(item->isChecked());
        item->trigger();
        EXPECT_FALSE(setting.On());
        EXPECT_FALSE(item->isChecked());
    }
    // With all settings off again, the answer reads as plain text, with no trace of the switching.
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
}

// The two views and the about box open modally over the window from the menu bar.
TEST_F(MenuBarTest, ViewsAndAboutOpenOverTheWindow) {
    // The first caption counts 0 bytes because this test sends no request.
    const std::pair<const char*, const char*> items[] = {
        {"actionViewRequest", "보낸 요청 - 0바이트"},
        {"actionViewCertificate", "인증서"},
        {"actionAbout", "Quorvin 정보"}};
    for (auto [name, caption] : items) {
        SCOPED_TRACE(caption);
        MenuBarItem(name)->trigger();
        // trigger() has already returned while the view is open, so the views must be shown
        // without a nested event loop; a blocking one would hang the test here.
        QWidget* view = QApplication::activeModalWidget();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view, &dialog);
        EXPECT_EQ(view->windowTitle().toStdString(), caption);
        EXPECT_TRUE(view->isModal());
        // Becomes null only when the view is destroyed, so Esc has to delete it and not just hide
        // it. The wait below lets a deferred deletion run.
        QPointer<QWidget> gone(view);
        QTest::keyClick(view, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }));
        EXPECT_TRUE(dialog.isVisible());
    }
    EXPECT_TRUE(boxes.empty());
}

// Ctrl+Q from any control ends the program as Esc does.
TEST_F(MenuBarTest, CtrlQEndsTheWindow) {
    for (const char* name : {"addressEdit", "bodyPane", "responsePane"}) {
        SCOPED_TRACE(name);
        // The round before hid the window, and keyboard focus needs it shown and active again.
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QWidget* control = Control(name);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_FALSE(dialog.isVisible());
    }
}

} // namespace
