// The main window on its screen: opened to fit, sized by hand, maximised; the views sized too.
// CTest runs these on the tests' large screen and again on an 800x600 screen, a 1366x768 laptop
// screen, and 1600x1200 and 2560x1440 screens of twice the DPI, scaled and unscaled
// (tests/guimain/screens).
#include "casename.h"
#include "comparedlg.h"
#include "historydlg.h"
#include "paneviewdlg.h"
#include "quorvindlg.h"
#include "windowfixture.h"

#include "lineedit.h"
#include <QAbstractScrollArea>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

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

// The panes share extra height as 245:223.
constexpr int kBodyShare = 245;
constexpr int kResponseShare = 223;
// What a control needs to stay usable, in lines and average characters of its font.
constexpr int kPaneLines = 4;
constexpr int kPaneChars = 40;
constexpr int kParameterChars = 30;
constexpr int kStatusChars = 40;

const char* const kRows[] = {"addressEdit", "portEdit",  "parameterEdit", "getButton",
                             "postButton",  "rawButton", "tlsBox"};

class FitTest : public ShownWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShownWindowTest::SetUp());
        room = dialog.screen()->availableGeometry();
    }

    // Resizes the window as a user dragging its frame would, and waits until it has the size.
    void Resize(QSize size) {
        const QSize wanted = size.expandedTo(dialog.minimumSizeHint());
        dialog.resize(wanted);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.size() == wanted; }))
            << "asked " << wanted << ", have " << dialog.size();
    }

    QRect Place(const char* name) {
        QWidget* control = Control(name);
        return QRect(control->mapTo(&dialog, QPoint(0, 0)), control->size());
    }

    // The window's frame lies on the screen's available area, every control inside the window.
    void ExpectOnScreen() {
        SCOPED_TRACE(testing::Message() << "room " << room << ", window " << dialog.size());
        EXPECT_TRUE(room.contains(dialog.frameGeometry())) << dialog.frameGeometry();
        const QRect inside = dialog.rect();
        for (const char* name : kRows) {
            EXPECT_TRUE(inside.contains(Place(name))) << name << " at " << Place(name);
        }
        for (const char* name : {"bodyPane", "responsePane", "statusEdit"}) {
            EXPECT_TRUE(inside.contains(Place(name))) << name << " at " << Place(name);
        }
    }

    // The panes show a few lines and a line's worth across; the fields show their text.
    void ExpectUsable() {
        for (const char* name : {"bodyPane", "responsePane"}) {
            auto* pane = Control<QAbstractScrollArea>(name);
            const QFontMetrics metrics = pane->fontMetrics();
            EXPECT_GE(pane->viewport()->height(), kPaneLines * metrics.lineSpacing()) << name;
            EXPECT_GE(pane->viewport()->width(), kPaneChars * metrics.averageCharWidth()) << name;
        }
        for (auto [name, chars] :
             {std::pair{"parameterEdit", kParameterChars}, std::pair{"statusEdit", kStatusChars}}) {
            auto* field = Control<LineEdit>(name);
            EXPECT_GE(field->contentsRect().width(),
                      chars * field->fontMetrics().averageCharWidth())
                << name;
            EXPECT_GE(field->height(), field->minimumSizeHint().height()) << name;
        }
    }

    QRect room;
};

TEST_F(FitTest, OpensOnTheScreenAndUsable) {
    ExpectOnScreen();
    ExpectUsable();
}

// The smallest the window goes, frame and all, fits an 800x600 screen at 96 dpi, and twice
// that at 192 dpi.
TEST_F(FitTest, TheLeastSizeFitsASmallScreen) {
    const double scale = dialog.logicalDpiY() / 96.0 * dialog.devicePixelRatioF();
    const QSize small(static_cast<int>(800 * scale), static_cast<int>(600 * scale));
    const QSize frame = dialog.frameGeometry().size() - dialog.size();
    const QSize least = dialog.minimumSizeHint().expandedTo(dialog.minimumSize()) + frame;
    EXPECT_LE(least.width() * dialog.devicePixelRatioF(), small.width()) << least;
    EXPECT_LE(least.height() * dialog.devicePixelRatioF(), small.height()) << least;
    ASSERT_NO_FATAL_FAILURE(Resize(QSize(1, 1)));
    ExpectOnScreen();
    ExpectUsable();
}

struct SizeCase {
    const char* name;
    int dw, dh; // pixels from the size it opened at; the least size stops what goes below it
};

void PrintTo(const SizeCase& row, std::ostream* out) {
    *out << row.name;
}

class FitSizeTest : public FitTest, public ::testing::WithParamInterface<SizeCase> {};

// The address rows keep their height, the panes take the height between them as 245:223, and
// the parameter field, the status line and the panes take the width.
TEST_P(FitSizeTest, ControlsFollowTheFrame) {
    const SizeCase& row = GetParam();
    Control<QSplitter>("paneSplitter")->setSizes({kBodyShare * 100, kResponseShare * 100});
    QCoreApplication::processEvents();
    const QSize opened = dialog.size();
    const QRect body = Place("bodyPane");
    const QRect response = Place("responsePane");
    const QRect parameter = Place("parameterEdit");
    const QRect status = Place("statusEdit");
    std::vector<QRect> rows;
    for (const char* name : kRows) {
        rows.push_back(Place(name));
    }
    ASSERT_NO_FATAL_FAILURE(Resize(opened + QSize(row.dw, row.dh)));
    const int dw = dialog.width() - opened.width();
    const int dh = dialog.height() - opened.height();
    SCOPED_TRACE(testing::Message() << "from " << opened << " to " << dialog.size());
    for (size_t at = 0; at < std::size(kRows); ++at) {
        EXPECT_EQ(Place(kRows[at]).height(), rows[at].height()) << kRows[at];
        EXPECT_EQ(Place(kRows[at]).top(), rows[at].top()) << kRows[at];
    }
    EXPECT_EQ(Place("parameterEdit").width(), parameter.width() + dw);
    EXPECT_EQ(Place("bodyPane").width(), body.width() + dw);
    EXPECT_EQ(Place("responsePane").width(), response.width() + dw);
    EXPECT_EQ(Place("statusEdit").height(), status.height());
    const int bodyGrowth = Place("bodyPane").height() - body.height();
    const int responseGrowth = Place("responsePane").height() - response.height();
    EXPECT_EQ(bodyGrowth + responseGrowth, dh);
    EXPECT_NEAR(bodyGrowth, dh * kBodyShare / double(kBodyShare + kResponseShare), 2.0);
    ExpectUsable();
}

INSTANTIATE_TEST_SUITE_P(Sizes, FitSizeTest,
                         ::testing::Values(SizeCase{"Wider", 300, 0}, SizeCase{"Taller", 0, 400},
                                           SizeCase{"Larger", 501, 333},
                                           SizeCase{"Narrower", -77, 0},
                                           SizeCase{"Shorter", 0, -151},
                                           SizeCase{"WiderAndShorter", 250, -99}),
                         CaseName());

TEST_F(FitTest, MaximiseFillsTheAvailableArea) {
    const QSize normal = dialog.size();
    dialog.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isMaximized() && dialog.size() != normal; }));
    EXPECT_EQ(dialog.frameGeometry(), room);
    ExpectOnScreen();
    ExpectUsable();
    dialog.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.size() == normal; }));
    ExpectOnScreen();
}

// The sent-request and certificate views are sizable too, their one pane following the frame.
TEST_F(FitTest, TheViewsPaneFollowsItsFrame) {
    const std::string request = "GET / HTTP/1.1\r\n\r\n";
    const std::vector<TlsCertificate> chain;
    auto* requestView = new CRequestViewDlg(request, &dialog);
    auto* certificateView = new CCertificateDlg(chain, &dialog);
    for (CPaneViewDlg* view :
         {static_cast<CPaneViewDlg*>(requestView), static_cast<CPaneViewDlg*>(certificateView)}) {
        SCOPED_TRACE(view->objectName().toStdString());
        QWidget* pane = &view->Pane();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        EXPECT_LT(view->minimumSizeHint().height(), view->height());
        const QRect before = pane->geometry();
        const QSize size = view->size();
        view->resize(size + QSize(200, 100));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->size() == size + QSize(200, 100); }));
        const QRect after = pane->geometry();
        EXPECT_EQ(after.topLeft(), before.topLeft());
        EXPECT_EQ(after.size(), before.size() + QSize(200, 100));
        view->close();
    }
}

// The history and compare windows open within the screen too, on each screen the fit runs on.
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
        EXPECT_TRUE(room.contains(shown->frameGeometry()))
            << shown->frameGeometry() << " in " << room;
    }
}

} // namespace
