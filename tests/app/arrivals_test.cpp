// The arrival record's window against a dripping loopback server: it follows the request while
// it runs, a read clicked in the table or on the chart selects its bytes in the answer pane,
// the byte tips, the copied lines and the saved pictures.
#include "answerpane.h"
#include "arrivalchart.h"
#include "arrivaldlg.h"
#include "arrivalsource.h"
#include "arrivaltable.h"
#include "dripserver.h"
#include "exchangestatus.h"
#include "filechooser.h"
#include "filesizelimit.h"
#include "hexpane.h"
#include "hexview.h"
#include "panesetting.h"
#include "privatedevice.h"
#include "scriptedserver.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QSvgRenderer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <QtMath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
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

class ArrivalTextTest : public ::testing::Test {};

TEST_F(ArrivalTextTest, ByteTipNamesOffsetAndTime) {
    ArrivalTimeline timeline;
    timeline.reads = {{1500, 1500, 0, 1000, 1}, {15200, 15240, 1000, 500, 2}};
    EXPECT_EQ(ByteArrivalText(timeline, 1234).toStdString(), "오프셋 1,234 · +15.2 ms");
    EXPECT_EQ(ByteArrivalText(timeline, 0).toStdString(), "오프셋 0 · +1.5 ms");
    EXPECT_TRUE(ByteArrivalText(timeline, 1500).isEmpty());
}

// A read that ended on a half tenth: the tip and the table's row name the same time.
TEST_F(ArrivalTextTest, ByteTipAndTableAgreeOnHalves) {
    ArrivalTimeline timeline;
    timeline.reads = {{45000, 45250, 0, 10, 2}, {45700, 45750, 10, 10, 2}};
    EXPECT_EQ(ByteArrivalText(timeline, 5).toStdString(), "오프셋 5 · +45.3 ms");
    EXPECT_EQ(ByteArrivalText(timeline, 15).toStdString(), "오프셋 15 · +45.8 ms");
    EXPECT_EQ(ArrivalLines(timeline, 0, 1), "45.3\t45.0\t10\t0\t9\n"
                                            "45.8\t0.5\t10\t10\t19\n");
}

class ArrivalWindowTest : public ShownWindowTest {
protected:
    void TearDown() override {
        SetFileChooser({});
        ShownWindowTest::TearDown();
    }

    CArrivalDlg* Open() {
        QAction* item = MenuBarItem("actionViewArrivals");
        EXPECT_NE(item, nullptr);
        if (item == nullptr) {
            return nullptr;
        }
        EXPECT_EQ(item->text().toStdString(), "수신 기록(&T)...");
        item->trigger();
        return dialog.ArrivalView();
    }

    // A GET to the drip server, with tick called every 10 ms while the request runs.
    void Drip(std::function<bool(int count)> readUpTo, const std::function<void()>& tick) {
        DripServer server(kPieces, std::move(readUpTo));
        ASSERT_TRUE(server.Ok());
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (dialog.IsRequestRunning() != 0) {
                tick();
            }
        });
        watch.start(10);
        // The answer says its length, so the reading ends with its last piece; a stalled GUI
        // thread between pieces must not end it first.
        dialog.Session().m_limits.silenceMs = 20000;
        Fill("127.0.0.1", std::to_string(server.Port()));
        Click("getButton");
        watch.stop();
        EXPECT_TRUE(server.Join());
        ASSERT_TRUE(messages.empty()) << messages.front();
    }

    // With the window open, the server sends each piece only once the window's table shows
    // every read before it, so the request can end only if the window follows it while it runs.
    void DripWithWindowOpen(CArrivalDlg& view) {
        std::atomic<int> shown{0};
        ASSERT_NO_FATAL_FAILURE(Drip([&shown](int count) { return shown.load() >= count; },
                                     [&] { shown.store(view.Table()->model()->rowCount()); }));
        view.Refresh();
    }

    std::string Answer() const {
        std::string answer;
        for (const DripPiece& piece : kPieces) {
            answer += piece.bytes;
        }
        return answer;
    }

    TextView* Pane() { return Control<TextView>("responsePane"); }

    // The arrival window's control of that name, or null.
    template <typename Widget> static Widget* Named(CArrivalDlg& view, const char* name) {
        auto* widget = view.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // A click on the table's row as the window system gives it, through the window: a window
    // blocked by a modal one never sees it.
    static void ClickRow(QTableView& table, int row) {
        const QRect cell = table.visualRect(table.model()->index(row, 0));
        QWindow* window = table.window()->windowHandle();
        ASSERT_NE(window, nullptr);
        const QPoint at = table.viewport()->mapTo(table.window(), cell.center());
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
    }
};

// The control names the window's accessors stand for.
TEST_F(ArrivalWindowTest, ControlsHaveNames) {
    CArrivalDlg* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Named<ArrivalChart>(*view, "arrivalChart"), view->Chart());
    EXPECT_EQ(Named<QTableView>(*view, "arrivalTable"), view->Table());
    EXPECT_EQ(Named<QLabel>(*view, "statusLabel"), view->Status());
    QPushButton* save = Named<QPushButton>(*view, "savePictureButton");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text().toStdString(), "그림 저장...");
    EXPECT_EQ(view->windowTitle().toStdString(), "수신 기록");
    const QAbstractItemModel* model = view->Table()->model();
    std::string headings;
    for (int column = 0; column < model->columnCount(); ++column) {
        headings += model->headerData(column, Qt::Horizontal).toString().toStdString() + '\t';
    }
    EXPECT_EQ(headings, "보낸 뒤 ms\t간격 ms\t바이트\t첫 오프셋\t끝 오프셋\t");
}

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
    // A second open shows the same window again; Esc puts it away, the item brings it back.
    EXPECT_EQ(Open(), view);
    // Its own window, kept above the main one.
    EXPECT_TRUE(view->isWindow());
    ASSERT_NE(view->windowHandle(), nullptr);
    EXPECT_EQ(view->windowHandle()->transientParent(), dialog.windowHandle());
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(Open(), view);
    EXPECT_TRUE(view->isVisible());
}

// The main window may run application-modal: the arrival window opened from it, during a
// request and after it, still takes the clicks on its rows.
TEST_F(ArrivalWindowTest, TakesClicksDuringAndAfterARequest) {
    QWidget* main = &dialog;
    main->hide();
    main->setWindowModality(Qt::ApplicationModal);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    ASSERT_EQ(QApplication::activeModalWidget(), main);

    // The pieces after the second wait for the click made while the request runs.
    std::atomic<bool> clicked{false};
    CArrivalDlg* view = nullptr;
    bool selectedDuring = false;
    const auto openAndClick = [&] {
        if (clicked.load()) {
            return;
        }
        if (view == nullptr) {
            view = Open();
            return;
        }
        view->Refresh();
        if (view->Table()->model()->rowCount() >= 1 && view->windowHandle()->isExposed()) {
            // The answer shows once the request has ended: until then the row alone tells.
            view->Table()->clearSelection();
            ClickRow(*view->Table(), 0);
            selectedDuring = view->Table()->selectionModel()->isRowSelected(0);
            clicked.store(true);
        }
    };
    ASSERT_NO_FATAL_FAILURE(
        Drip([&clicked](int count) { return count < 2 || clicked.load(); }, openAndClick));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(selectedDuring);

    view->Refresh();
    ASSERT_EQ(view->Table()->model()->rowCount(), static_cast<int>(kPieces.size()));
    for (int row : {3, 1}) {
        ClickRow(*view->Table(), row);
        EXPECT_EQ(view->Table()->currentIndex().row(), row);
        EXPECT_EQ(Pane()->SelectedText().toStdString(), kPieces[static_cast<size_t>(row)].bytes)
            << "row " << row;
    }
}

// A screen reader hears the table's name, and the chart's reads and steps in words.
TEST_F(ArrivalWindowTest, ChartAndTableSpeak) {
    CArrivalDlg* view = Open();
    ASSERT_NE(view, nullptr);
    const auto spoken = [](QWidget* widget, QAccessible::Text text) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return face != nullptr ? face->text(text).toStdString() : std::string();
    };
    EXPECT_EQ(spoken(view->Table(), QAccessible::Name), "수신 기록 표");
    EXPECT_EQ(spoken(view->Chart(), QAccessible::Name), "수신 기록 그림");
    EXPECT_EQ(spoken(view->Chart(), QAccessible::Description),
              "읽기 0번, 0바이트, 보낸 뒤 0.0 ms까지.");
    ASSERT_NO_FATAL_FAILURE(DripWithWindowOpen(*view));
    const ArrivalTimeline timeline = dialog.LastReport().arrivals.Snapshot();
    const std::string said = spoken(view->Chart(), QAccessible::Description);
    const std::string reads = "읽기 " + std::to_string(timeline.readCount) + "번, " +
                              GroupedNumber(timeline.bytes) + "바이트, 보낸 뒤 " +
                              TenthsOfMs(timeline.reads.back().lastUs) + " ms까지. ";
    EXPECT_EQ(said.substr(0, reads.size()), reads) << said;
    // Each step a plain connection reaches, with its time; no handshake.
    for (const char* step :
         {"이름 조회 ", ", 연결 ", ", 보내기 ", ", 첫 바이트 대기 ", ", 받기 "}) {
        EXPECT_NE(said.find(step), std::string::npos) << step << " in " << said;
    }
    EXPECT_EQ(said.find("TLS"), std::string::npos) << said;
    EXPECT_EQ(said.back(), '.');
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
    std::vector<QString> suggested;
    for (const char* name : {"arrivals.png", "arrivals.svg"}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        SetFileChooser([&path, &suggested](const FileQuestion& question) {
            suggested.push_back(question.suggested);
            return path;
        });
        QPushButton* save = Named<QPushButton>(*view, "savePictureButton");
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
    // The second is offered in the folder the first went to.
    ASSERT_EQ(suggested.size(), 2u);
    EXPECT_EQ(QFileInfo(suggested[1]).absolutePath(), folder.path());
}

constexpr const char* kPictureNames[] = {"arrivals.png", "arrivals.svg"};

// The picture goes through the safe writer: a FIFO is refused, not opened and waited on. A
// reader is there, so that a regression writes into the pipe rather than hangs.
TEST_F(ArrivalWindowTest, PictureToAFifoIsRefusedWithoutWriting) {
    CArrivalDlg* view = Open();
    ASSERT_NE(view, nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : kPictureNames) {
        SCOPED_TRACE(name);
        const QByteArray path = QFile::encodeName(folder.filePath(QString::fromLatin1(name)));
        ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
        const int reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        ::fcntl(reader, F_SETPIPE_SZ, 1 << 20);
        EXPECT_FALSE(view->SavePicture(QFile::decodeName(path)));
        char byte = 0;
        EXPECT_LE(::read(reader, &byte, 1), 0) << "written into the FIFO";
        ::close(reader);
    }
}

// ... and so is a device node, which would take the bytes and say it had.
TEST_F(ArrivalWindowTest, PictureToADeviceIsRefused) {
    CArrivalDlg* view = Open();
    ASSERT_NE(view, nullptr);
    QTemporaryDir mountPoint;
    ASSERT_TRUE(mountPoint.isValid());
    std::vector<bool> saved;
    // The chart paints into memory on the namespace's thread while this one waits.
    const std::string skipped = WithPrivateNullDevice(
        QFile::encodeName(mountPoint.path()).toStdString(), [&](const std::string& node) {
            for (const char* suffix : {"", ".svg"}) {
                const std::string path = node + suffix;
                if (*suffix != '\0' && ::link(node.c_str(), path.c_str()) != 0) {
                    continue;
                }
                saved.push_back(view->SavePicture(QFile::decodeName(path.c_str())));
            }
        });
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped;
    }
    EXPECT_EQ(saved, std::vector<bool>({false, false}));
}

// A write that fails part of the way, as on a full disk, leaves the old file whole and says so.
TEST_F(ArrivalWindowTest, AFailedPictureLeavesTheOldFile) {
    CArrivalDlg* view = Open();
    ASSERT_NE(view, nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray old(100, 'o');
    for (const char* name : kPictureNames) {
        SCOPED_TRACE(name);
        const QString path = folder.filePath(QString::fromLatin1(name));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(old), old.size());
        }
        bool saved = true;
        {
            const FileSizeLimit full(200);
            ASSERT_TRUE(full.Ok());
            saved = view->SavePicture(path);
        }
        EXPECT_FALSE(saved);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == old);
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "a file was left beside the target";
}

// Hovering over the bytes of an answer that came in several reads, in the text and in hex: the
// tip names the byte under the pointer wherever in its text or cell the pointer is, and none
// shows over what is no byte.
class ByteTipTest : public ShownWindowTest {
protected:
    void TearDown() override {
        PaneSetting::Hex().SetOn(false);
        ShownWindowTest::TearDown();
    }

    // Sends the answer in the pieces, a pause between them, so that they come in several reads.
    void Receive(const std::vector<std::string>& pieces) {
        ScriptedServer server;
        ASSERT_TRUE(server.Ok()) << server.Why();
        server.ReadRequest();
        for (const std::string& piece : pieces) {
            server.Send(piece).Pause(15);
            answer += piece;
        }
        server.Close();
        server.Start();
        Fill(server);
        Click("getButton");
        ASSERT_TRUE(messages.empty()) << messages.front();
        timeline = dialog.LastReport().arrivals.Snapshot();
        ASSERT_EQ(timeline.bytes, static_cast<std::int64_t>(answer.size()));
    }

    // What the tip for the byte must say, worked out here from the reads.
    std::string Expected(size_t offset) const {
        const auto at = static_cast<std::int64_t>(offset);
        for (size_t index = 0; index < timeline.reads.size(); ++index) {
            const Arrival& read = timeline.reads[index];
            if (at >= read.offset && at < read.offset + read.bytes) {
                // The time is the one the arrival table's row for the read shows.
                const std::string row =
                    ArrivalLines(timeline, static_cast<int>(index), static_cast<int>(index));
                return "오프셋 " + GroupedNumber(at) + " · +" + row.substr(0, row.find('\t')) +
                       " ms";
            }
        }
        return {};
    }

    // The tip a hover at the point of the viewport shows; empty when it shows none.
    static std::string TipAt(QWidget* viewport, QPoint point) {
        const QString none = QStringLiteral("(none)");
        QToolTip::showText(viewport->mapToGlobal(QPoint(0, 0)), none, viewport);
        QHelpEvent help(QEvent::ToolTip, point, viewport->mapToGlobal(point));
        QApplication::sendEvent(viewport, &help);
        const QString tip = QToolTip::text();
        return tip == none ? std::string() : tip.toStdString();
    }

    static std::string TipAt(QWidget* viewport, QPointF point) {
        return TipAt(viewport, QPoint(qFloor(point.x()), qFloor(point.y())));
    }

    // Hovers on the first pixel from left, the last before right and one half-way, at y.
    void ExpectAcross(QWidget* viewport, qreal left, qreal right, qreal y, size_t offset) {
        const int first = qCeil(left);
        const int last = qCeil(right) - 1;
        for (const int x : {first, (first + last) / 2, last}) {
            SCOPED_TRACE(testing::Message() << "x " << x << " in " << left << " to " << right);
            EXPECT_EQ(TipAt(viewport, QPoint(x, qFloor(y))), Expected(offset));
        }
    }

    TextView* Pane() { return Control<TextView>("responsePane"); }
    HexView& Hex() { return HexPaneOf(*Pane()); }

    // In the text: the byte at offset shows as the length characters at the first place after
    // from where the text holds shown. Hovers from the left edge of its first character to
    // the right edge of its last name it; right of its line's end, nothing.
    void CheckText(size_t offset, const QString& shown, int length, bool lineEnd = false,
                   qsizetype from = 0) {
        SCOPED_TRACE(testing::Message() << "text, byte " << offset);
        TextView* pane = Pane();
        const auto position = static_cast<int>(pane->Text().indexOf(shown, from));
        ASSERT_GE(position, 0);
        pane->EnsureVisible(position);
        pane->EnsureVisible(position + length);
        const QPointF left = pane->PointOf(position);
        const QPointF right = pane->PointOf(position + length);
        ASSERT_EQ(left.y(), right.y());
        const qreal y = left.y() + pane->LineHeight() / 2.0;
        ExpectAcross(pane->viewport(), left.x(), right.x(), y, offset);
        if (lineEnd) {
            EXPECT_EQ(TipAt(pane->viewport(), QPointF(right.x() + 30, y)), "");
        }
    }

    // In hex, after going to the byte: from the left edge of its first digit to the right edge
    // of its second, and across its character, the tip names it; in the space after its pair
    // and right of its character, when it is a line's last, nothing.
    void CheckHex(size_t offset) {
        SCOPED_TRACE(testing::Message() << "hex, byte " << offset);
        HexView& hex = Hex();
        ASSERT_TRUE(hex.GoToOffset(static_cast<long long>(offset)));
        const qreal width = hex.CharWidth();
        const qreal half = hex.LineHeight() / 2.0;
        const QPointF pair = hex.PointOf(static_cast<long long>(offset), hexlines::Side::Hex);
        const QPointF character =
            hex.PointOf(static_cast<long long>(offset), hexlines::Side::Ascii);
        ExpectAcross(hex.viewport(), pair.x(), pair.x() + 2 * width, pair.y() + half, offset);
        ExpectAcross(hex.viewport(), character.x(), character.x() + width, character.y() + half,
                     offset);
        EXPECT_EQ(TipAt(hex.viewport(), pair + QPointF(width * 2.5, half)), "");
        const bool lastOfLine = offset % 16 == 15 || offset + 1 == answer.size();
        if (offset % 16 == 7 || lastOfLine) {
            EXPECT_EQ(TipAt(hex.viewport(), pair + QPointF(width * 3.5, half)), "");
        }
        if (lastOfLine) {
            EXPECT_EQ(TipAt(hex.viewport(), character + QPointF(width * 1.5, half)), "");
        }
    }

    std::string answer;
    ArrivalTimeline timeline;
};

TEST_F(ByteTipTest, NamesTheByteUnderThePointer) {
    std::string lines;
    for (int line = 0; line < 90; ++line) {
        char text[32];
        std::snprintf(text, sizeof text, "line %03d padded\n", line);
        lines += text;
    }
    const std::string marks = "[\xea\xb0\x80][\x01][z]\r\n";
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(lines.size() + marks.size() + 4) +
        "\r\n\r\n";
    ASSERT_NO_FATAL_FAILURE(
        Receive({head, lines.substr(0, 700), lines.substr(700), marks, "tail"}));
    ASSERT_GE(timeline.reads.size(), 2U);
    const size_t body = head.size();
    const size_t at = answer.find(marks);

    CheckText(0, QStringLiteral("HTTP"), 1);
    CheckText(body + 1234, QString::fromLatin1(answer.substr(body + 1234, 8).c_str()), 1);
    // A character of three bytes is one, named by its first byte; the next follows.
    CheckText(at + 1, QStringLiteral("\uAC00"), 1);
    CheckText(at + 4, QStringLiteral("]"), 1, false, Pane()->Text().indexOf(QChar(0xAC00)));
    // An escape is four characters for its byte.
    CheckText(at + 6, QStringLiteral("\\x01"), 4);
    CheckText(at + 9, QStringLiteral("z]"), 1);
    CheckText(at + 10, QStringLiteral("]\n"), 1, true);
    CheckText(answer.size() - 1, QStringLiteral("l"), 1, true, Pane()->Text().lastIndexOf("tail"));

    PaneSetting::Hex().SetOn(true);
    for (const size_t offset : {size_t{0}, size_t{7}, size_t{15}, body + 1234, at + 1, at + 6,
                                answer.size() - 16, answer.size() - 1}) {
        CheckHex(offset);
    }
    // Past the last byte, below the lines: nothing.
    HexView& hex = Hex();
    const QPointF after = hex.PointOf(static_cast<long long>(answer.size()), hexlines::Side::Hex);
    EXPECT_EQ(TipAt(hex.viewport(), after + QPointF(hex.CharWidth(), hex.LineHeight() / 2.0)), "");
}

// A mebibyte of every byte value: the tip still names the byte under the pointer, at its end.
TEST_F(ByteTipTest, NamesTheByteUnderThePointerInAMebibyte) {
    // As much as the window's buffer holds.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1048531\r\n\r\n";
    std::string bytes((1 << 20) - 1 - head.size(), '\0');
    unsigned int state = 7;
    for (char& byte : bytes) {
        state = state * 1103515245U + 12345U;
        byte = static_cast<char>(state >> 23);
    }
    const std::string marks = "\n[\xea\xb0\x80][\x01][z]\n";
    bytes.replace(bytes.size() - 40, marks.size(), marks);
    ASSERT_EQ(head.find(std::to_string(bytes.size())), 33U);
    const size_t quarter = bytes.size() / 4;
    ASSERT_NO_FATAL_FAILURE(Receive({head, bytes.substr(0, quarter), bytes.substr(quarter, quarter),
                                     bytes.substr(2 * quarter)}));
    const size_t at = answer.rfind(marks) + 1;
    const qsizetype from = Pane()->Text().lastIndexOf(QStringLiteral("\n[\uAC00]"));
    ASSERT_GT(from, 0);
    CheckText(at + 1, QStringLiteral("\uAC00"), 1, false, from);
    CheckText(at + 4, QStringLiteral("]"), 1, false, from + 3);
    CheckText(at + 6, QStringLiteral("\\x01"), 4, false, from);
    CheckText(at + 9, QStringLiteral("z"), 1, false, from);

    PaneSetting::Hex().SetOn(true);
    for (const size_t offset :
         {head.size() + quarter - 1, head.size() + quarter, at + 1, answer.size() - 1}) {
        CheckHex(offset);
    }
}

} // namespace
