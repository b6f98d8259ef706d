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
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

class WindowTest : public ShownWindowTest {
protected:
    std::vector<std::string> Fields() {
        std::vector<std::string> texts;
        for (int id : {"addressEdit", "portEdit", "parameterEdit", "bodyPane",
                       "responsePane"}) {
            std::string text;
            dialog.GetDlgItemText(id, text);
            texts.push_back(text);
        }
        return texts;
    }
};

TEST_F(WindowTest, BuiltFromItsTemplate) {
    QWidget* window = &dialog;
    EXPECT_EQ(window->windowTitle(), "Quorvin");
    // The template's size under the menu bar.
    ASSERT_NE(dialog.GetMenuBar(), nullptr);
    EXPECT_EQ(window->size(), dialog.MapDialogRect(QRect(0, 0, 557, 516)).size() +
                                  QSize(0, dialog.GetMenuBar()->height()));
    // Dialog units follow the 9-point font, so the window grows with the screen's DPI.
    const double pixels = QFontInfo(window->font()).pixelSize();
    EXPECT_NEAR(pixels, 9.0 * window->logicalDpiY() / 72.0, 1.5);
    EXPECT_GT(window->width(), 557 * pixels / 9.0 / 4.0 * 0.6);
    // Sizable both ways from the template size (fit_test has the rest).
    EXPECT_LT(window->minimumSize().height(), window->height());
    EXPECT_GT(window->maximumSize().height(), window->height());
    EXPECT_EQ(Control<QPushButton>("getButton")->text(), "GET");
    EXPECT_EQ(Control<QPushButton>("postButton")->text(), "POST");
    EXPECT_EQ(Control<QPushButton>("rawButton")->text(), "RAW");
    EXPECT_FALSE(Control<QPushButton>("getButton")->isDefault());
    EXPECT_FALSE(Control<QPushButton>("postButton")->isDefault());
    EXPECT_FALSE(Control<QPushButton>("rawButton")->isDefault());
    // RAW is POST's size, right of it.
    const QRect post = Control("postButton")->geometry();
    const QRect raw = Control("rawButton")->geometry();
    EXPECT_EQ(raw.size(), post.size());
    EXPECT_EQ(raw.top(), post.top());
    EXPECT_GT(raw.left(), post.right());
    EXPECT_LT(raw.right(), Control("tlsBox")->geometry().left());
    EXPECT_EQ(Control<LineEdit>("addressEdit")->accessibleName(), "Address");
    EXPECT_EQ(Control<LineEdit>("portEdit")->accessibleName(), "Port");
    EXPECT_EQ(Control<LineEdit>("parameterEdit")->accessibleName(), "Parameter");
    EXPECT_EQ(Fields(), (std::vector<std::string>{"", "80", "", "", ""}));
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_TRUE(window->windowIcon().availableSizes().contains(QSize(16, 16)));
    EXPECT_TRUE(window->windowIcon().availableSizes().contains(QSize(256, 256)));
}

TEST_F(WindowTest, TabWalksTheControlsInTemplateOrder) {
    const std::vector<int> order = {"addressEdit", "portEdit",   "parameterEdit",
                                    "getButton",   "postButton", "rawButton",
                                    "tlsBox",    "bodyPane",   "responsePane"};
    dialog.GetDlgItem("addressEdit")->setFocus();
    std::vector<int> forward;
    for (size_t step = 0; step <= order.size(); ++step) {
        for (int id : order) {
            if (dialog.GetDlgItem(id) == QApplication::focusWidget()) {
                forward.push_back(id);
            }
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    std::vector<int> expected = order;
    expected.push_back("addressEdit"); // and round again
    EXPECT_EQ(forward, expected);

    // The last Tab went on to the port field; Shift+Tab walks back through the wrap.
    std::vector<int> backward;
    for (size_t step = 0; step < 3; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        for (int id : order) {
            if (dialog.GetDlgItem(id) == QApplication::focusWidget()) {
                backward.push_back(id);
            }
        }
    }
    EXPECT_EQ(backward, (std::vector<int>{"addressEdit", "responsePane", "bodyPane"}));
}

TEST_F(WindowTest, MessagesAppearInARealWarningBoxOverTheWindow) {
    SetMessageHook({});
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* owner = nullptr;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        owner = box->parentWidget();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(Send(1), 0); // the address is empty
    EXPECT_EQ(title, "Quorvin");
    EXPECT_EQ(text.toStdString(), kDataError);
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(owner, &dialog);
}

TEST_F(WindowTest, ResponsePaneRefusesInput) {
    auto* pane = Control<TextView>("responsePane");
    pane->setFocus();
    QTest::keyClicks(pane, "typed");
    QTest::keyClick(pane, Qt::Key_Return);
    EXPECT_TRUE(pane->Text().isEmpty());
    EXPECT_TRUE(&dialog->isVisible());
}

// The usual window commands, a separator and the about item last; the views are the menu bar's.
TEST_F(WindowTest, SystemMenuEndsWithTheAboutItem) {
    CMenu* menu = dialog.GetSystemMenu(false);
    ASSERT_NE(menu, nullptr);
    const std::vector<int> expected = {SC_RESTORE, SC_MOVE,  SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE,
                                       0,          SC_CLOSE, 0,       IDM_ABOUTBOX};
    std::vector<int> items;
    for (int at = 0; at < menu->GetMenuItemCount(); ++at) {
        items.push_back(menu->GetMenuItemID(at));
    }
    EXPECT_EQ(items, expected);
    const int count = menu->GetMenuItemCount();
    ASSERT_GE(count, 2);
    EXPECT_EQ(menu->GetMenuItemID(count - 2), 0); // the separator
    EXPECT_EQ(menu->GetMenuItemID(count - 1), IDM_ABOUTBOX);
    EXPECT_EQ(menu->GetMenuString(count - 1), "Quorvin 정보(&A)...");
    EXPECT_TRUE(menu->IsItemEnabled(IDM_ABOUTBOX));
}

// Screen readers read the panes and the status line by name.
TEST_F(WindowTest, PanesAndStatusLineHaveAccessibleNames) {
    const std::pair<int, const char*> names[] = {
        {"bodyPane", "본문"}, {"responsePane", "응답"}, {"statusEdit", "상태"}};
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dialog);
    ASSERT_NE(window, nullptr);
    // Every name in the window's tree, as an assistive tool walks it.
    QStringList tree;
    std::vector<QAccessibleInterface*> pending = {window};
    for (size_t at = 0; at < pending.size() && at < 1000; ++at) {
        for (int child = 0; child < pending[at]->childCount(); ++child) {
            if (QAccessibleInterface* node = pending[at]->child(child)) {
                tree << node->text(QAccessible::Name);
                pending.push_back(node);
            }
        }
    }
    for (auto [id, name] : names) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(Control(id));
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->text(QAccessible::Name).toStdString(), name);
        EXPECT_TRUE(tree.contains(QString::fromUtf8(name))) << name;
    }
}

struct AboutCloseCase {
    const char* name;
    std::function<void(QWidget* about)> close;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const AboutCloseCase& row, std::ostream* out) {
    *out << row.name;
}

class AboutBoxTest : public WindowTest, public ::testing::WithParamInterface<AboutCloseCase> {};

TEST_P(AboutBoxTest, OpensModallyFromTheMenuAndLeavesTheFieldsAlone) {
    QTest::keyClicks(Control<LineEdit>("addressEdit"), "example.test");
    QTest::keyClicks(Control<LineEdit>("parameterEdit"), "/q");
    QTest::keyClicks(Control<EditPane>("bodyPane"), "body");
    const std::vector<std::string> before = Fields();

    QString caption;
    QStringList texts;
    bool modal = false;
    bool closed = false;
    QTimer::singleShot(0, [&] {
        QWidget* about = QApplication::activeModalWidget();
        if (about == nullptr || about == &dialog) {
            return;
        }
        caption = about->windowTitle();
        modal = about->isModal();
        for (QLabel* label : about->findChildren<QLabel*>()) {
            texts << label->text();
        }
        for (QPushButton* button : about->findChildren<QPushButton*>()) {
            texts << button->text();
        }
        GetParam().close(about);
        closed = true;
    });
    QAction* aboutItem = MenuItem(IDM_ABOUTBOX);
    ASSERT_NE(aboutItem, nullptr);
    aboutItem->trigger(); // returns once the about box has ended

    EXPECT_TRUE(closed);
    EXPECT_TRUE(modal);
    EXPECT_EQ(caption, "Quorvin 정보");
    EXPECT_TRUE(texts.contains("Quorvin, 버전 1.0"));
    EXPECT_TRUE(texts.contains("확인"));
    EXPECT_EQ(Fields(), before);
    EXPECT_TRUE(&dialog->isVisible());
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

TEST_F(WindowTest, OtherSystemCommandsBehaveAsUsual) {
    EXPECT_TRUE(dialog.SendSysCommand(SC_MINIMIZE));
    EXPECT_TRUE(dialog.IsIconic());
    dialog.SendSysCommand(SC_RESTORE);
    EXPECT_FALSE(dialog.IsIconic());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTest, MinimisedWindowShowsTheIconCentred) {
    &dialog->showMinimized();
    ASSERT_TRUE(dialog.IsIconic());
    const qreal ratio = &dialog->devicePixelRatioF();
    QImage picture(&dialog->size() * ratio, QImage::Format_ARGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::magenta);
    // The window's own painting only: a minimised window shows none of its controls.
    &dialog->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground);

    const int icon = AfxGetSystemMetrics(SystemMetric::IconWidth);
    QPoint origin = CQuorvinDlg::IconOrigin(dialog.GetClientRect(), icon, icon) * ratio;
    QImage expected = dialog.m_hIcon.pixmap(QSize(icon, icon), ratio).toImage();
    ASSERT_FALSE(expected.isNull());
    // The icon's picture sits at the centre; the rest is the window background.
    int matching = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            QColor want = expected.pixelColor(x, y);
            QColor got = picture.pixelColor(origin.x() + x, origin.y() + y);
            if (want.alpha() == 255 && want == got) {
                ++matching;
            }
        }
    }
    EXPECT_GT(matching, expected.width() * expected.height() / 4);
    EXPECT_EQ(picture.pixelColor(2, 2), &dialog->palette().window().color());
}

TEST_F(WindowTest, DragIconIsTheApplicationIcon) {
    QIcon icon;
    EXPECT_TRUE(dialog.SendQueryDragIcon(icon));
    EXPECT_EQ(icon.cacheKey(), dialog.m_hIcon.cacheKey());
}

// The program's resource script with one control left out of the main window's template.
class WithoutControl {
public:
    explicit WithoutControl(int id) : m_script(QuorvinResources()) {
        for (const DialogTemplate& dialog : m_script.dialogs) {
            m_dialogs.push_back(dialog);
        }
        for (DialogTemplate& dialog : m_dialogs) {
            if (dialog.id == IDD_QUORVIN_DIALOG) {
                for (const ControlTemplate& control : dialog.controls) {
                    if (control.id != id) {
                        m_controls.push_back(control);
                    }
                }
                dialog.controls = m_controls;
            }
        }
        m_script.dialogs = m_dialogs;
        AfxSetResourceScript(&m_script);
    }
    ~WithoutControl() { AfxSetResourceScript(&QuorvinResources()); }
    WithoutControl(const WithoutControl&) = delete;
    WithoutControl& operator=(const WithoutControl&) = delete;

private:
    ResourceScript m_script;
    std::vector<DialogTemplate> m_dialogs;
    std::vector<ControlTemplate> m_controls;
};

// Without its TLS box the window would send plain text where TLS was asked for: it is not made.
TEST(WindowBindingTest, EveryControlOfTheWindowMustBeThere) {
    for (int id :
         {"addressEdit", "portEdit", "parameterEdit", "getButton", "postButton",
          "rawButton", "tlsBox", "bodyPane", "responsePane", "statusEdit"}) {
        SCOPED_TRACE(id);
        WithoutControl script(id);
        CQuorvinDlg dialog;
        try {
            dialog.Create();
            ADD_FAILURE() << "made without control " << id;
        } catch (const MissingControl& missing) {
            EXPECT_EQ(missing.Id(), id);
        }
    }
}

TEST(WindowKeysTest, EnterNeverEndsTheWindowAndEscapeDoes) {
    AfxSetResourceScript(&QuorvinResources());
    std::vector<std::string> messages;
    SetMessageHook([&](const MessageRequest& request) {
        messages.push_back(request.text);
        return 1;
    });
    CQuorvinDlg dialog;
    bool stillOpen = false;
    std::string body;
    QTimer::singleShot(0, [&] {
        auto* address = qobject_cast<LineEdit*>(dialog.GetDlgItem("addressEdit"));
        auto* pane = qobject_cast<EditPane*>(dialog.GetDlgItem("bodyPane"));
        address->setFocus();
        QTest::keyClick(address, Qt::Key_Return);
        pane->setFocus();
        QTest::keyClicks(pane, "a");
        QTest::keyClick(pane, Qt::Key_Return);
        QTest::keyClicks(pane, "b");
        stillOpen = &dialog->isVisible();
        dialog.GetDlgItemText("bodyPane", body);
        QTest::keyClick(pane, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(body, "a\r\nb");
    EXPECT_TRUE(messages.empty());
    SetMessageHook({});
}

} // namespace
