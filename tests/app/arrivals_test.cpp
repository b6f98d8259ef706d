// The arrival record's window against a dripping loopback server: it follows the request while
// it runs, a read clicked in the table or on the chart selects its bytes in the answer pane,
// the byte tips, the copied lines and the saved pictures.
#include "answerpane.h"
#include "arrivalchart.h"
#include "arrivaldlg.h"
#include "arrivalsource.h"
#include "arrivaltable.h"
#include "dripserver.h"
#include "filechooser.h"
#include "hexpane.h"
#include "hexview.h"
#include "panesetting.h"
#include "windowfixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QSvgRenderer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <string>
#include <vector>

namespace {

const std::vector<DripPiece> kPieces = {
    {0, "HTTP/1.1 200 OK\r\nContent-Length: 26\r\n\r\n"},
    {30, "abcde"},
    {10, "f"},
    {60, "ghijklmnopqrst"},
    {20, "uvwxyz"},
};

TEST(ArrivalLinesTest, TabSeparatedColumns) {
    ArrivalTimeline timeline;
    timeline.reads = {{1500, 1500, 0, 10, 1}, {2600, 2600, 10, 2000, 1}, {9000, 9960, 2010, 5, 3}};
    EXPECT_EQ(ArrivalLines(timeline, 0, 2), "1.5\t1.5\t10\t0\t9\n"
                                            "2.6\t1.1\t2,000\t10\t2,009\n"
                                            "10.0\t6.4\t5\t2,010\t2,014\n");
    EXPECT_EQ(ArrivalLines(timeline, 1, 1), "2.6\t1.1\t2,000\t10\t2,009\n");
    EXPECT_EQ(ArrivalLines(timeline, 3, 9), "");
}

class ArrivalTextTest : public WithQuorvinResources, public ::testing::Test {};

TEST_F(ArrivalTextTest, ByteTipNamesOffsetAndTime) {
    ArrivalTimeline timeline;
    timeline.reads = {{1500, 1500, 0, 1000, 1}, {15200, 15240, 1000, 500, 2}};
    EXPECT_EQ(ByteArrivalText(timeline, 1234).toStdString(), "오프셋 1,234 · +15.2 ms");
    EXPECT_EQ(ByteArrivalText(timeline, 0).toStdString(), "오프셋 0 · +1.5 ms");
    EXPECT_TRUE(ByteArrivalText(timeline, 1500).isEmpty());
}

class ArrivalWindowTest : public ShownWindowTest {
protected:
    void TearDown() override {
        SetFileChooser({});
        ShownWindowTest::TearDown();
    }

    CArrivalDlg* Open() {
        QAction* item = MenuBarItem(ID_VIEW_ARRIVALS);
        EXPECT_NE(item, nullptr);
        if (item == nullptr) {
            return nullptr;
        }
        EXPECT_EQ(item->text().toStdString(), "수신 기록(&T)...");
        item->trigger();
        return dialog.ArrivalView();
    }

    // A GET to the drip server with the window open. The server sends each piece only once the
    // window's table shows every read before it, so the request can end only if the window
    // follows it while it runs.
    void DripWithWindowOpen(CArrivalDlg& view) {
        std::atomic<int> shown{0};
        DripServer server(kPieces, [&shown](int count) { return shown.load() >= count; });
        ASSERT_TRUE(server.Ok());
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (dialog.IsRequestRunning() != 0) {
                shown.store(view.Table()->model()->rowCount());
            }
        });
        watch.start(10);
        Fill("127.0.0.1", std::to_string(server.Port()));
        Click(IDC_BUTTON_GET);
        watch.stop();
        EXPECT_TRUE(server.Join());
        ASSERT_TRUE(messages.empty()) << messages.front();
        view.Refresh();
    }

    std::string Answer() const {
        std::string answer;
        for (const DripPiece& piece : kPieces) {
            answer += piece.bytes;
        }
        return answer;
    }

    TextView* Pane() { return Control<TextView>(IDC_EDIT_RESPONSE); }
};

TEST_F(ArrivalWindowTest, OpensBesideTheWindowAndFollowsARunningRequest) {
    CArrivalDlg* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->isModal());
    ASSERT_NO_FATAL_FAILURE(DripWithWindowOpen(*view));

    const ArrivalTimeline timeline = dialog.LastReport().arrivals.Snapshot();
    ASSERT_EQ(view->Table()->model()->rowCount(), static_cast<int>(kPieces.size()));
    for (size_t i = 0; i < kPieces.size(); ++i) {
        const QModelIndex bytes = view->Table()->model()->index(static_cast<int>(i), 2);
        EXPECT_EQ(bytes.data().toString().toStdString(), std::to_string(kPieces[i].bytes.size()));
    }
    EXPECT_EQ(view->Status()->text().toStdString(), dialog.StatusText());
    EXPECT_TRUE(view->Status()->wordWrap());
    // A second open shows the same window again.
    EXPECT_EQ(Open(), view);
}

TEST_F(ArrivalWindowTest, ClickedReadSelectsItsBytesInTheAnswer) {
    CArrivalDlg* view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(DripWithWindowOpen(*view));
    QTableView* table = view->Table();
    for (int row : {1, 3}) {
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(Pane()->SelectedText().toStdString(), kPieces[static_cast<size_t>(row)].bytes)
            << "row " << row;
    }
    // On the chart: the point of the fifth read's mark.
    view->Chart()->resize(640, 340);
    QPoint mark(-1, -1);
    for (int x = 0; x < 640 && mark.x() < 0; ++x) {
        for (int y = 0; y < 340; ++y) {
            if (view->Chart()->EntryAt(QPointF(x, y)) == 4) {
                mark = QPoint(x, y);
                break;
            }
        }
    }
    ASSERT_GE(mark.x(), 0);
    QTest::mouseClick(view->Chart(), Qt::LeftButton, {}, mark);
    EXPECT_EQ(Pane()->SelectedText().toStdString(), kPieces[4].bytes);
    EXPECT_EQ(table->currentIndex().row(), 4);
    EXPECT_FALSE(view->Chart()->HoverText(QPointF(mark)).isEmpty());
}

// In hex the read's bytes are selected in the hex view, which the pane then shows.
TEST_F(ArrivalWindowTest, ClickedReadSelectsItsBytesInHex) {
    CArrivalDlg* view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(DripWithWindowOpen(*view));
    PaneSetting::Hex().SetOn(true);
    view->SelectRead(3);
    const std::string selected(HexPaneOf(*Pane()).SelectedBytes());
    PaneSetting::Hex().SetOn(false);
    EXPECT_EQ(selected, kPieces[3].bytes);
}

// Hovering over a byte: the pane finds its offset, and the tip names it and its read's time.
TEST_F(ArrivalWindowTest, HoveredByteKnowsItsOffset) {
    CArrivalDlg* view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(DripWithWindowOpen(*view));
    AnswerPane* pane = dialog.ResponsePane();
    const std::string answer = Answer();
    const size_t body = kPieces[0].bytes.size();
    for (const size_t offset : {body, body + 5, body + 20}) {
        // Selecting the byte shows where it is; its cell's middle is over it.
        pane->SelectBytes(static_cast<std::int64_t>(offset), 1);
        const QPointF at = Pane()->PointOf(Pane()->SelectionStart());
        const QPoint inside(static_cast<int>(at.x()) + 2,
                            static_cast<int>(at.y()) + Pane()->LineHeight() / 2);
        EXPECT_EQ(pane->OffsetAt(inside), static_cast<std::int64_t>(offset));
        EXPECT_EQ(Pane()->SelectedText().toStdString(), answer.substr(offset, 1));
        const QString tip = ByteArrivalText(dialog.LastReport().arrivals.Snapshot(),
                                            static_cast<std::int64_t>(offset));
        EXPECT_TRUE(tip.startsWith(QStringLiteral("오프셋 ") + QString::number(offset) +
                                   QStringLiteral(" · +")))
            << tip.toStdString();
        EXPECT_TRUE(tip.endsWith(QStringLiteral(" ms")));
    }
}

TEST_F(ArrivalWindowTest, CtrlACtrlCCopiesTabSeparatedLines) {
    CArrivalDlg* view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(DripWithWindowOpen(*view));
    QTableView* table = view->Table();
    view->activateWindow();
    table->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    const ArrivalTimeline timeline = dialog.LastReport().arrivals.Snapshot();
    EXPECT_EQ(copied, ArrivalLines(timeline, 0, static_cast<int>(kPieces.size()) - 1));
    // Five columns a line, and the bytes and offsets of each piece.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = copied.find('\n'); end != std::string::npos;
         start = end + 1, end = copied.find('\n', start)) {
        lines.push_back(copied.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), kPieces.size());
    size_t offset = 0;
    for (size_t i = 0; i < kPieces.size(); ++i) {
        const QStringList cells = QString::fromStdString(lines[i]).split(QLatin1Char('\t'));
        ASSERT_EQ(cells.size(), 5) << lines[i];
        EXPECT_EQ(cells[2].toStdString(), std::to_string(kPieces[i].bytes.size()));
        EXPECT_EQ(cells[3].toStdString(), std::to_string(offset));
        offset += kPieces[i].bytes.size();
        EXPECT_EQ(cells[4].toStdString(), std::to_string(offset - 1));
    }
}

// The picture as PNG and as SVG, through the window's button and its chooser; both load back.
TEST_F(ArrivalWindowTest, SavedPicturesLoadBack) {
    CArrivalDlg* view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(DripWithWindowOpen(*view));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"arrivals.png", "arrivals.svg"}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        SetFileChooser([&path](const FileQuestion&) { return path; });
        QPushButton* save = nullptr;
        for (QPushButton* button : view->findChildren<QPushButton*>()) {
            if (button->text().toStdString() == "그림 저장...") {
                save = button;
            }
        }
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_TRUE(messages.empty());
        if (path.endsWith(QStringLiteral(".svg"))) {
            QSvgRenderer svg(path);
            EXPECT_TRUE(svg.isValid()) << name;
            EXPECT_FALSE(svg.defaultSize().isEmpty());
        } else {
            const QImage image(path);
            ASSERT_FALSE(image.isNull()) << name;
            EXPECT_GE(image.width(), view->Chart()->sizeHint().width());
        }
    }
}

} // namespace
