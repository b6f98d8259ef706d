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
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ItemRow {
    int id; // 0 for a separator
    const char* text;
    const char* keys;
    bool checkable;
};

struct PopupRow {
    const char* title;
    std::vector<ItemRow> items;
};

const PopupRow kMenus[] = {
    {"파일(&F)",
     {{"actionOpenRequest", "요청 열기(&O)...", "Ctrl+O", false},
      {"actionSaveRequest", "요청 저장(&S)...", "", false},
      {"actionInsertSent", "보낸 요청 넣기(&I)", "", false},
      {0, nullptr, nullptr, false},
      {"actionSaveAnswer", "응답 저장(&A)...", "Ctrl+S", false},
      {"actionExportHistory", "기록 내보내기(&E)...", "", false},
      {0, nullptr, nullptr, false},
      {"actionExit", "끝내기(&X)", "Ctrl+Q", false}}},
    {"보기(&V)",
     {{"actionViewRequest", "보낸 요청(&R)...", "", false},
      {"actionViewCertificate", "인증서(&C)...", "", false},
      {"actionViewHistory", "기록(&H)...", "Ctrl+H", false},
      {"actionViewArrivals", "수신 기록(&T)...", "", false},
      {0, nullptr, nullptr, false},
      {"actionLineEnds", "줄 끝 표시(&L)", "", true},
      {"actionFixedFont", "고정폭 글꼴(&F)", "", true},
      {"actionEucKr", "EUC-KR로 보기(&E)", "", true},
      {"actionHex", "16진수(&X)", "", true}}},
    {"도움말(&H)", {{"actionAbout", "Quorvin 정보(&A)...", "", false}}},
};

class MenuBarTest : public ShownWindowTest {
protected:
    void TearDown() override {
        ShownWindowTest::TearDown();
        PaneSetting::LineEnds().SetOn(false);
        PaneSetting::FixedFont().SetOn(false);
        AnswerPane::EucKrSetting().SetOn(false);
        PaneSetting::Hex().SetOn(false);
    }

    QMenuBar* Bar() {
        QMenuBar* bar = dialog.GetMenuBar();
        EXPECT_NE(bar, nullptr);
        return bar;
    }
};

TEST_F(MenuBarTest, HoldsItsMenusAndItemsInOrder) {
    const QList<QAction*> titles = Bar()->actions();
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
            EXPECT_EQ(items[i]->isSeparator(), row.id == 0);
            if (row.id == 0) {
                continue;
            }
            EXPECT_EQ(items[i]->data().toInt(), row.id);
            EXPECT_EQ(items[i]->text().toStdString(), row.text);
            EXPECT_EQ(items[i]->shortcut().toString(QKeySequence::PortableText).toStdString(),
                      row.keys);
            EXPECT_EQ(items[i]->isCheckable(), row.checkable);
            EXPECT_FALSE(items[i]->isChecked());
            EXPECT_EQ(dialog.GetMenuItem(row.id), items[i]);
        }
    }
    // Nothing to save yet; everything else can be chosen.
    EXPECT_FALSE(MenuBarItem("actionSaveAnswer")->isEnabled());
    for (int id : {"actionOpenRequest", "actionSaveRequest", "actionInsertSent", "actionExit",
                   "actionExportHistory", "actionViewRequest", "actionViewCertificate", "actionViewHistory",
                   "actionViewArrivals", "actionAbout"}) {
        EXPECT_TRUE(MenuBarItem(id)->isEnabled()) << id;
    }
}

// Alt and a letter picks one item: no two items of a menu, nor two menus, share theirs.
TEST_F(MenuBarTest, EachMenusLettersAreItsOwn) {
    auto letter = [](const QString& text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text[at + 1].toUpper() : QChar();
    };
    QList<QChar> titleLetters;
    for (QAction* title : Bar()->actions()) {
        SCOPED_TRACE(title->text().toStdString());
        EXPECT_FALSE(titleLetters.contains(letter(title->text())));
        titleLetters << letter(title->text());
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

// The bar spans the window's top; the client area under it holds the controls, and the window's
// template size and minimum have grown by the bar's height.
TEST_F(MenuBarTest, SitsAboveTheClientArea) {
    QWidget* window = &dialog;
    const QRect bar = Bar()->geometry();
    EXPECT_EQ(bar.topLeft(), QPoint(0, 0));
    EXPECT_EQ(bar.width(), window->width());
    EXPECT_GE(bar.height(), window->fontMetrics().height());
    EXPECT_EQ(dialog.ClientArea()->geometry(),
              QRect(0, bar.height(), window->width(), window->height() - bar.height()));
    EXPECT_EQ(Control("addressEdit")->parentWidget(), dialog.ClientArea());
    const QSize menu(0, bar.height());
    EXPECT_EQ(window->size(), dialog.MapDialogRect(QRect(0, 0, 557, 516)).size() + menu);
    EXPECT_EQ(window->minimumSize(), dialog.MapDialogRect(QRect(0, 0, 486, 160)).size() + menu);
}

// Alt and a menu's letter opens it, whichever control has focus.
TEST_F(MenuBarTest, AltAndTheLetterOpenEachMenu) {
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_F, 0}, {Qt::Key_V, 1}, {Qt::Key_H, 2}};
    const QList<QAction*> titles = Bar()->actions();
    ASSERT_EQ(titles.size(), 3);
    for (int start : {"addressEdit", "bodyPane", "responsePane"}) {
        for (auto [key, at] : keys) {
            SCOPED_TRACE(testing::Message() << "control " << start << ", menu " << at);
            QWidget* control = Control(start);
            control->setFocus();
            QTest::keyClick(control, key, Qt::AltModifier);
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget(); }, 5000));
            EXPECT_EQ(QApplication::activePopupWidget(), titles[at]->menu());
            QApplication::activePopupWidget()->close();
            ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 5000));
        }
    }
    // Alt+Space still opens the window menu, not the bar.
    QTest::keyClick(Control("addressEdit"), Qt::Key_Space, Qt::AltModifier);
    QMenu* windowMenu = dialog.GetSystemMenu(false)->Menu();
    EXPECT_TRUE(windowMenu->isVisible());
    windowMenu->hide();
}

struct SettingRow {
    int item;
    PaneSetting& (*setting)();
    int paneLabel;
    int pane;
};

// Each setting item is the setting of the panes' menus: choosing either checks both.
TEST_F(MenuBarTest, SettingsStayInStepWithThePanesMenus) {
    const SettingRow rows[] = {
        {"actionLineEnds", &PaneSetting::LineEnds, IDS_SHOW_LINE_ENDS, "bodyPane"},
        {"actionLineEnds", &PaneSetting::LineEnds, IDS_SHOW_LINE_ENDS, "responsePane"},
        {"actionFixedFont", &PaneSetting::FixedFont, IDS_FIXED_FONT, "bodyPane"},
        {"actionFixedFont", &PaneSetting::FixedFont, IDS_FIXED_FONT, "responsePane"},
        {"actionEucKr", &AnswerPane::EucKrSetting, IDS_SHOW_EUC_KR, "responsePane"},
        {"actionHex", &PaneSetting::Hex, IDS_SHOW_HEX, "responsePane"},
    };
    ASSERT_NO_FATAL_FAILURE(Get(kAnswer));
    for (const SettingRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "item " << row.item << ", pane " << row.pane);
        QAction* item = MenuBarItem(row.item);
        ASSERT_NE(item, nullptr);
        PaneSetting& setting = row.setting();
        auto* viewport = Control<QAbstractScrollArea>(row.pane)->viewport();
        const QString label = QString::fromStdString(AfxLoadString(row.paneLabel));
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
    EXPECT_EQ(Pane(), "HTTP/1.1 200 OK\nContent-Length: 2\n\nok");
}

// The two views and the about box open modally over the window from the menu bar.
TEST_F(MenuBarTest, ViewsAndAboutOpenOverTheWindow) {
    const std::pair<int, const char*> items[] = {{"actionViewRequest", "보낸 요청 - 0바이트"},
                                                 {"actionViewCertificate", "인증서"},
                                                 {"actionAbout", "Quorvin 정보"}};
    for (auto [id, caption] : items) {
        SCOPED_TRACE(caption);
        QString shown;
        bool modal = false;
        QTimer::singleShot(0, [&] {
            QWidget* view = QApplication::activeModalWidget();
            if (view == nullptr || view == &dialog) {
                return;
            }
            shown = view->windowTitle();
            modal = view->isModal();
            QTest::keyClick(view, Qt::Key_Escape);
        });
        MenuBarItem(id)->trigger(); // returns once the view has ended
        EXPECT_EQ(shown.toStdString(), caption);
        EXPECT_TRUE(modal);
        EXPECT_TRUE(&dialog->isVisible());
    }
    EXPECT_TRUE(boxes.empty());
}

// Ctrl+Q from any control ends the program as Esc does.
TEST(MenuBarKeysTest, CtrlQEndsTheWindow) {
    AfxSetResourceScript(&QuorvinResources());
    for (int id : {"addressEdit", "bodyPane", "responsePane"}) {
        SCOPED_TRACE(id);
        CQuorvinDlg dialog;
        bool pressed = false;
        QTimer::singleShot(0, [&] {
            QWidget* control = dialog.GetDlgItem(id);
            ASSERT_NE(control, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            control->setFocus();
            QTest::keyClick(control, Qt::Key_Q, Qt::ControlModifier);
            pressed = true;
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(pressed);
    }
}

} // namespace
