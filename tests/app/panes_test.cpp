// Reading bytes in the panes, through the real window: the fixed-width font, the EUC-KR reading
// and saving the answer, against scripted loopback servers.
#include "casename.h"
#include "contextmenu.h"
#include "panesetting.h"
#include "quorvindlg.h"
#include "resource.h"
#include "resourcescript.h"
#include "scriptedserver.h"
#include "textview.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

QString Label(int id) {
    return QString::fromStdString(AfxLoadString(id));
}

// Every character as wide as any other, which is what the toggle is for.
bool FixedPitch(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(u'i');
    return width > 0 && metrics.horizontalAdvance(u'W') == width &&
           metrics.horizontalAdvance(u'.') == width && metrics.horizontalAdvance(u'm') == width;
}

const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=euc-kr\r\n\r\n";
const std::string kHeadShown = "HTTP/1.1 200 OK\nContent-Type: text/html; charset=euc-kr\n\n";

class PanesTest : public ShownWindowTest {
protected:
    void TearDown() override {
        ShownWindowTest::TearDown();
        PaneSetting::FixedFont().SetOn(false);
    }

    TextView* Response() { return Control<TextView>(IDC_EDIT_RESPONSE); }

    // A GET whose answer is the given bytes, shown in the pane.
    void Get(const std::string& answer) {
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        server.ReadRequest().Send(answer).Close();
        server.Start();
        Fill(server);
        Click(IDC_BUTTON_GET);
        ASSERT_TRUE(messages.empty()) << messages.front();
    }
};

// One setting for every pane: both panes of the window and a view opened while it is on show
// the desktop's fixed-width font at their own size, and get their own fonts back after.
TEST_F(PanesTest, FixedFontToggleInEveryPane) {
    ASSERT_EQ(Label(IDS_FIXED_FONT).toStdString(), "고정폭 글꼴");
    TextView* response = Response();
    auto* body = Control<QPlainTextEdit>(IDC_EDIT_BODY);
    const QFont responseFont = response->font();
    const QFont bodyFont = body->font();
    ASSERT_FALSE(FixedPitch(responseFont));
    ASSERT_NO_FATAL_FAILURE(Get("iiiii\r\nWWWWW"));
    // The view measures with the font it draws in.
    EXPECT_NE(response->PointOf(5).x(), response->PointOf(11).x());

    ASSERT_TRUE(ChooseFromContextMenu(response->viewport(), Label(IDS_FIXED_FONT)));
    EXPECT_TRUE(PaneSetting::FixedFont().On());
    for (QWidget* pane : {static_cast<QWidget*>(response), static_cast<QWidget*>(body)}) {
        EXPECT_TRUE(FixedPitch(pane->font())) << pane->font().family().toStdString();
        EXPECT_EQ(pane->font().pointSizeF(), responseFont.pointSizeF());
    }
    EXPECT_EQ(response->PointOf(5).x(), response->PointOf(11).x());
    {
        CRequestViewDlg view(dialog.m_strRequest, &dialog);
        ASSERT_TRUE(view.Create());
        auto* request = FindControl<TextView>(view, IDC_EDIT_REQUEST);
        ASSERT_NE(request, nullptr);
        EXPECT_TRUE(FixedPitch(request->font()));
        EXPECT_EQ(request->font().pointSizeF(), responseFont.pointSizeF());
    }

    ASSERT_TRUE(ChooseFromContextMenu(body->viewport(), Label(IDS_FIXED_FONT)));
    EXPECT_FALSE(PaneSetting::FixedFont().On());
    EXPECT_EQ(response->font(), responseFont);
    EXPECT_EQ(body->font(), bodyFont);
    EXPECT_NE(response->PointOf(5).x(), response->PointOf(11).x());
}

} // namespace
