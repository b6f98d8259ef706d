// The main window on its screen: opened to fit, sized by hand, maximised; the views sized too.
// CTest runs these on the tests' large screen and again on a 1366x768 laptop screen and on a
// 2560x1440 screen of twice the DPI, scaled and unscaled (tests/guimain/screens).
#include "casename.h"
#include "comparedlg.h"
#include "controls.h"
#include "historydlg.h"
#include "menu.h"
#include "quorvindlg.h"
#include "resource.h"
#include "resourcescript.h"
#include "windowfixture.h"

#include "lineedit.h"
#include <QAbstractScrollArea>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Test output shows rectangles and sizes as numbers.
std::ostream& operator<<(std::ostream& out, const QRect& rect) {
    return out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

std::ostream& operator<<(std::ostream& out, const QSize& size) {
    return out << size.width() << "x" << size.height();
}

namespace {

// The panes' template heights, whose ratio they keep as they grow and shrink.
constexpr int kBodyHeight = 245;
constexpr int kResponseHeight = 223;
// What a control needs to stay usable, in lines and average characters of its font.
constexpr int kPaneLines = 4;
constexpr int kPaneChars = 40;
constexpr int kParameterChars = 40;
constexpr int kStatusChars = 20;

// The window's size and its controls' rectangles, in template order.
struct Placement {
    QSize window;
    std::vector<QRect> controls;
};

class FitTest : public ShownWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShownWindowTest::SetUp());
        window = dialog.Widget();
        room = window->screen()->availableGeometry();
        dialogTemplate = AfxFindDialogTemplate(IDD_QUORVIN_DIALOG);
        ASSERT_NE(dialogTemplate, nullptr);
        // The template's client area under the menu bar.
        ASSERT_NE(dialog.GetMenuBar(), nullptr);
        templateSize =
            dialog.MapDialogRect(QRect(0, 0, dialogTemplate->cx, dialogTemplate->cy)).size() +
            QSize(0, dialog.GetMenuBar()->height());
    }

    Placement Placed() const { return {window->size(), PlacedControls(dialog)}; }

    // Resizes the window as a user dragging its frame would, and waits until it has the size.
    void Resize(QSize size) {
        const QSize wanted = size.expandedTo(window->minimumSize());
        window->resize(wanted);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == wanted; }))
            << "asked " << wanted << ", have " << window->size();
    }

    size_t IndexOf(int id) const {
        for (size_t at = 0; at < dialogTemplate->controls.size(); ++at) {
            if (dialogTemplate->controls[at].id == id) {
                return at;
            }
        }
        ADD_FAILURE() << "no control " << id;
        return 0;
    }

    // Every control lies inside the client area under the menu bar and on the screen's
    // available area, none over another; the window's frame is on that area too.
    void ExpectOnScreen() const {
        SCOPED_TRACE(testing::Message() << "room " << room << ", window " << window->size());
        EXPECT_TRUE(room.contains(window->frameGeometry())) << window->frameGeometry();
        const QWidget* client = dialog.ClientArea();
        const QRect inside(QPoint(0, 0), client->size());
        const Placement placed = Placed();
        ASSERT_EQ(placed.controls.size(), dialogTemplate->controls.size());
        for (size_t i = 0; i < placed.controls.size(); ++i) {
            const QRect& rect = placed.controls[i];
            EXPECT_TRUE(inside.contains(rect)) << "control " << i << " at " << rect;
            const QRect global(client->mapToGlobal(rect.topLeft()), rect.size());
            EXPECT_TRUE(room.contains(global)) << "control " << i << " at " << global;
            for (size_t j = i + 1; j < placed.controls.size(); ++j) {
                EXPECT_FALSE(rect.intersects(placed.controls[j])) << "controls " << i << ", " << j;
            }
        }
    }

    // The panes show a few lines and a line's worth across; the fields show their text.
    void ExpectUsable() {
        for (int id : {IDC_EDIT_BODY, IDC_EDIT_RESPONSE}) {
            auto* pane = Control<QAbstractScrollArea>(id);
            const QFontMetrics metrics = pane->fontMetrics();
            EXPECT_GE(pane->viewport()->height(), kPaneLines * metrics.lineSpacing()) << id;
            EXPECT_GE(pane->viewport()->width(), kPaneChars * metrics.averageCharWidth()) << id;
        }
        for (auto [id, chars] : {std::pair{IDC_EDIT_PARAMETER, kParameterChars},
                                 std::pair{IDC_EDIT_STATUS, kStatusChars}}) {
            auto* field = Control<LineEdit>(id);
            EXPECT_GE(field->contentsRect().width(),
                      chars * field->fontMetrics().averageCharWidth())
                << id;
            EXPECT_GE(field->height(), field->minimumSizeHint().height()) << id;
        }
    }

    // From the template placement to this one: the top rows keep their place and height, the
    // parameter field, the status line and the panes take the width, the panes take the height.
    void ExpectFollowedTheFrame(const Placement& at, const Placement& now) {
        const int dw = now.window.width() - at.window.width();
        const int dh = now.window.height() - at.window.height();
        SCOPED_TRACE(testing::Message() << "from " << at.window << " to " << now.window);
        for (size_t i = 0; i < at.controls.size(); ++i) {
            const int id = dialogTemplate->controls[i].id;
            const QRect& was = at.controls[i];
            const QRect& is = now.controls[i];
            SCOPED_TRACE(testing::Message() << "control " << i << " from " << was << " to " << is);
            switch (id) {
            case IDC_EDIT_BODY:
            case IDC_EDIT_RESPONSE:
                EXPECT_EQ(is.left(), was.left());
                EXPECT_EQ(is.width(), was.width() + dw);
                break;
            case IDC_EDIT_PARAMETER:
            case IDC_EDIT_STATUS:
                EXPECT_EQ(is.topLeft(), was.topLeft());
                EXPECT_EQ(is.height(), was.height());
                EXPECT_EQ(is.width(), was.width() + dw);
                break;
            default:
                EXPECT_EQ(is, was);
            }
        }
        const QRect& bodyWas = at.controls[IndexOf(IDC_EDIT_BODY)];
        const QRect& body = now.controls[IndexOf(IDC_EDIT_BODY)];
        const QRect& responseWas = at.controls[IndexOf(IDC_EDIT_RESPONSE)];
        const QRect& response = now.controls[IndexOf(IDC_EDIT_RESPONSE)];
        EXPECT_EQ(body.top(), bodyWas.top());
        EXPECT_EQ(response.top() - body.bottom(), responseWas.top() - bodyWas.bottom());
        EXPECT_EQ(now.window.height() - response.bottom(),
                  at.window.height() - responseWas.bottom());
        // The height's change is shared as the template heights are, to the pixel.
        const int bodyGrowth = body.height() - bodyWas.height();
        const int responseGrowth = response.height() - responseWas.height();
        EXPECT_EQ(bodyGrowth + responseGrowth, dh);
        EXPECT_NEAR(bodyGrowth, dh * kBodyHeight / double(kBodyHeight + kResponseHeight), 1.0);
    }

    QWidget* window = nullptr;
    QRect room;
    const DialogTemplate* dialogTemplate = nullptr;
    QSize templateSize;
};

TEST_F(FitTest, OpensAtItsTemplateSizeOrTheLargestThatFits) {
    ExpectOnScreen();
    ExpectUsable();
    const QSize frame = window->frameGeometry().size();
    SCOPED_TRACE(testing::Message() << "room " << room << ", frame " << frame);
    // Each way the window has its template extent, or the room's less at most a frame that the
    // platform does not tell before the window is shown: a title bar and borders.
    const int unknownFrame = 3 * QFontMetrics(window->font()).height();
    EXPECT_TRUE(window->width() == templateSize.width() ||
                frame.width() >= room.width() - unknownFrame);
    EXPECT_TRUE(window->height() == templateSize.height() ||
                frame.height() >= room.height() - unknownFrame);
    EXPECT_LE(window->width(), templateSize.width());
    EXPECT_LE(window->height(), templateSize.height());
}

TEST_F(FitTest, AtTheTemplateSizeEveryControlHasItsTemplatePlace) {
    ASSERT_NO_FATAL_FAILURE(Resize(templateSize));
    const Placement placed = Placed();
    for (size_t i = 0; i < placed.controls.size(); ++i) {
        const ControlTemplate& control = dialogTemplate->controls[i];
        if (control.id == IDC_STATIC) {
            continue; // a label may grow to fit its text
        }
        EXPECT_EQ(placed.controls[i],
                  dialog.MapDialogRect(QRect(control.x, control.y, control.cx, control.cy)))
            << "control " << control.id;
    }
}

struct SizeCase {
    const char* name;
    int dw, dh; // pixels from the template size; the minimum stops what goes below it
};

void PrintTo(const SizeCase& row, std::ostream* out) {
    *out << row.name;
}

class FitSizeTest : public FitTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FitSizeTest, ControlsFollowTheFrame) {
    ASSERT_NO_FATAL_FAILURE(Resize(templateSize));
    const Placement atTemplate = Placed();
    const SizeCase& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Resize(templateSize + QSize(row.dw, row.dh)));
    ExpectFollowedTheFrame(atTemplate, Placed());
    ExpectUsable();
    const QRect inside(QPoint(0, 0), dialog.ClientArea()->size());
    for (const QRect& rect : Placed().controls) {
        EXPECT_TRUE(inside.contains(rect)) << rect;
    }
    // Back at the template size, every control is where it was.
    ASSERT_NO_FATAL_FAILURE(Resize(templateSize));
    EXPECT_EQ(Placed().controls, atTemplate.controls);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FitSizeTest,
                         ::testing::Values(SizeCase{"Wider", 300, 0}, SizeCase{"Taller", 0, 400},
                                           SizeCase{"Larger", 501, 333},
                                           SizeCase{"Narrower", -77, 0},
                                           SizeCase{"Shorter", 0, -251},
                                           SizeCase{"Smaller", -100, -300},
                                           SizeCase{"WiderAndShorter", 250, -199},
                                           SizeCase{"Minimum", -100000, -100000}),
                         CaseName());

TEST_F(FitTest, TheMinimumLeavesTheTopRowWhole) {
    ASSERT_NO_FATAL_FAILURE(Resize(QSize(1, 1)));
    EXPECT_EQ(window->size(), window->minimumSize());
    // The status line starts after the TLS box; at the minimum it has kept some of its width.
    const QRect tls = Control(IDC_CHECK_TLS)->geometry();
    const QRect status = Control(IDC_EDIT_STATUS)->geometry();
    EXPECT_GT(status.left(), tls.right());
    ExpectUsable();
}

TEST_F(FitTest, MaximiseFillsTheAvailableAreaTheSameWay) {
    const QSize normal = window->size();
    ASSERT_NO_FATAL_FAILURE(Resize(templateSize));
    const Placement atTemplate = Placed();
    ASSERT_NO_FATAL_FAILURE(Resize(normal));
    EXPECT_TRUE(MenuItem(SC_SIZE)->isEnabled());

    dialog.SendSysCommand(SC_MAXIMIZE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() != normal; }));
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->frameGeometry(), room);
    ExpectOnScreen();
    ExpectFollowedTheFrame(atTemplate, Placed());
    dialog.TrackSystemMenu(window->mapToGlobal(QPoint(0, 0)));
    EXPECT_FALSE(MenuItem(SC_SIZE)->isEnabled());
    EXPECT_TRUE(MenuItem(SC_RESTORE)->isEnabled());
    dialog.GetSystemMenu(false)->Menu()->hide();

    dialog.SendSysCommand(SC_RESTORE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == normal; }));
    ExpectOnScreen();
}

TEST_F(FitTest, ANewWindowOpensAtTheSameSizeWhateverTheLastWasSizedTo) {
    CQuorvinDlg before;
    ASSERT_TRUE(before.Create());
    ASSERT_NO_FATAL_FAILURE(Resize(window->size() + QSize(123, -45)));
    CQuorvinDlg after;
    ASSERT_TRUE(after.Create());
    EXPECT_EQ(after.Widget()->size(), before.Widget()->size());
}

// The sent-request and certificate views are sizable too, their one pane following the frame.
TEST_F(FitTest, TheViewsPaneFollowsItsFrame) {
    const std::string request = "GET / HTTP/1.1\r\n\r\n";
    const std::vector<TlsCertificate> chain;
    CRequestViewDlg requestView(request, &dialog);
    CCertificateDlg certificateView(chain, &dialog);
    const std::pair<CDialog*, int> views[] = {{&requestView, IDC_EDIT_REQUEST},
                                              {&certificateView, IDC_EDIT_CERTS}};
    for (auto [view, paneId] : views) {
        SCOPED_TRACE(paneId);
        ASSERT_TRUE(view->Create());
        QWidget* viewWindow = view->Widget();
        QWidget* pane = view->GetDlgItem(paneId);
        ASSERT_NE(pane, nullptr);
        EXPECT_LT(viewWindow->minimumHeight(), viewWindow->height());
        viewWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewWindow));
        const QRect before = pane->geometry();
        const QSize size = viewWindow->size();
        viewWindow->resize(size + QSize(200, 100));
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewWindow->size() == size + QSize(200, 100); }));
        const QRect after = pane->geometry();
        EXPECT_EQ(after.topLeft(), before.topLeft());
        EXPECT_EQ(after.size(), before.size() + QSize(200, 100));
    }
}

// The history window, and a compare window over it, open within the screen, their frames' room
// kept, on every screen the tests run on.
TEST_F(FitTest, TheHistoryAndCompareWindowsOpenWithinTheScreen) {
    ExchangeRecord record;
    record.request = "GET / HTTP/1.1\r\n\r\n";
    dialog.History().Add(record);
    dialog.History().Add(record);
    dialog.OnViewHistory();
    CHistoryDlg* history = dialog.HistoryWindow();
    ASSERT_NE(history, nullptr);
    history->findChild<QTreeView*>("historyList")->selectAll();
    history->findChild<QPushButton*>("compareButton")->click();
    ASSERT_NE(history->CompareWindow(), nullptr);
    QWidget* const windows[] = {history, history->CompareWindow()};
    for (QWidget* shown : windows) {
        SCOPED_TRACE(shown->objectName().toStdString());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        EXPECT_TRUE(room.contains(shown->geometry())) << shown->geometry() << " in " << room;
    }
}

} // namespace
