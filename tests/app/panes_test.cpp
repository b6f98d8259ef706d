// Reading bytes in the panes, through the real window: the fixed-width font, the EUC-KR reading
// and saving the answer, against scripted loopback servers.
#include "answerpane.h"
#include "answertext.h"
#include "casename.h"
#include "contextmenu.h"
#include "filechooser.h"
#include "panesetting.h"
#include "quorvindlg.h"
#include "scriptedserver.h"
#include "textview.h"
#include "windowfixture.h"

#include "editpane.h"
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
        AnswerPane::EucKrSetting().SetOn(false);
        SetFileChooser({});
    }

    TextView* Response() { return Control<TextView>("responsePane"); }
};

// One setting for every pane: both panes of the window and a view opened while it is on show
// the desktop's fixed-width font at their own size, and get their own fonts back after.
TEST_F(PanesTest, FixedFontToggleInEveryPane) {
    ASSERT_EQ(QString::fromUtf8("고정폭 글꼴").toStdString(), "고정폭 글꼴");
    TextView* response = Response();
    auto* body = Control<EditPane>("bodyPane");
    const QFont responseFont = response->font();
    const QFont bodyFont = body->font();
    ASSERT_FALSE(FixedPitch(responseFont));
    ASSERT_NO_FATAL_FAILURE(Get("iiiii\r\nWWWWW"));
    // The view measures with the font it draws in.
    EXPECT_NE(response->PointOf(5).x(), response->PointOf(11).x());

    ASSERT_TRUE(ChooseFromContextMenu(response->viewport(), QString::fromUtf8("고정폭 글꼴")));
    EXPECT_TRUE(PaneSetting::FixedFont().On());
    for (QWidget* pane : {static_cast<QWidget*>(response), static_cast<QWidget*>(body)}) {
        EXPECT_TRUE(FixedPitch(pane->font())) << pane->font().family().toStdString();
        EXPECT_EQ(pane->font().pointSizeF(), responseFont.pointSizeF());
    }
    EXPECT_EQ(response->PointOf(5).x(), response->PointOf(11).x());
    // Only the Hangul comes from another font; the digits and brackets after it do not.
    QTextLayout layout(QStringLiteral("가<p>0123"), response->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QString family = QFontInfo(response->font()).family();
    qsizetype borrowed = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        borrowed += run.rawFont().familyName() != family ? run.glyphIndexes().size() : 0;
    }
    EXPECT_EQ(borrowed, 1) << family.toStdString();
    {
        MenuBarItem("actionViewRequest")->trigger();
        auto* view = dialog.findChild<QDialog*>(QStringLiteral("requestView"));
        ASSERT_NE(view, nullptr);
        auto* request = view->findChild<TextView*>(QStringLiteral("pane"));
        ASSERT_NE(request, nullptr);
        EXPECT_TRUE(FixedPitch(request->font()));
        EXPECT_EQ(request->font().pointSizeF(), responseFont.pointSizeF());
        delete view;
    }

    ASSERT_TRUE(ChooseFromContextMenu(body->viewport(), QString::fromUtf8("고정폭 글꼴")));
    EXPECT_FALSE(PaneSetting::FixedFont().On());
    EXPECT_EQ(response->font(), responseFont);
    EXPECT_EQ(body->font(), bodyFont);
    EXPECT_NE(response->PointOf(5).x(), response->PointOf(11).x());
}

struct EucKrCase {
    const char* name;
    std::string body;
    std::string shown;
    // (start, length) of the escapes in the shown body, in UTF-16 code units.
    std::vector<std::pair<int, int>> escapes;
};

void PrintTo(const EucKrCase& row, std::ostream* out) {
    *out << row.name;
}

class EucKrTest : public PanesTest, public ::testing::WithParamInterface<EucKrCase> {};

// The answer read as CP949 after a real GET, switched on and off again through the pane's
// menu: pairs become their characters, and every byte that is not part of one is escaped and
// marked as such.
TEST_P(EucKrTest, ReadsTheAnswerAsEucKr) {
    const EucKrCase& row = GetParam();
    ASSERT_EQ(QString::fromUtf8("EUC-KR로 보기").toStdString(), "EUC-KR로 보기");
    ASSERT_NO_FATAL_FAILURE(Get(kHead + row.body));
    const std::string asUtf8 = Pane();
    EXPECT_EQ(asUtf8, RenderAnswerText(kHead + row.body));

    ASSERT_TRUE(ChooseFromContextMenu(Response()->viewport(), QString::fromUtf8("EUC-KR로 보기")));
    EXPECT_TRUE(AnswerPane::EucKrSetting().On());
    EXPECT_EQ(Pane(), kHeadShown + row.shown);
    const int offset = static_cast<int>(QString::fromStdString(kHeadShown).size());
    std::vector<std::pair<int, int>> escapes;
    for (const TextRange& mark : Response()->Marks()) {
        escapes.emplace_back(mark.start - offset, mark.length);
    }
    EXPECT_EQ(escapes, row.escapes);

    ASSERT_TRUE(ChooseFromContextMenu(Response()->viewport(), QString::fromUtf8("EUC-KR로 보기")));
    EXPECT_FALSE(AnswerPane::EucKrSetting().On());
    EXPECT_EQ(Pane(), asUtf8);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, EucKrTest,
    ::testing::Values(
        EucKrCase{"Hangul", "\xC7\xD1\xB1\xDB \xB0\xA1", "한글 가", {}},
        EucKrCase{"Ascii", "<p>abc</p>\r\n", "<p>abc</p>\n", {}},
        // Pairs beyond EUC-KR that CP949 adds, with ASCII letters as trail bytes.
        EucKrCase{"UnifiedHangulCode", "\x81\x41\xB0\x5A", "갂캺", {}},
        EucKrCase{"NeverLeadBytes", "a\x80\xFF", "a\\x80\\xFF", {{1, 8}}},
        // A lead byte before a byte that cannot follow it: the lead alone is escaped, and the
        // reading goes on at the next byte.
        EucKrCase{"InvalidTrailAscii", "\xB0 \xB0\x09z", "\\xB0 \\xB0\tz", {{0, 4}, {5, 4}}},
        EucKrCase{"InvalidTrailHigh", "\xB0\xFF\xB0\xA1", "\\xB0\\xFF가", {{0, 8}}},
        EucKrCase{"UnassignedPair", "\xC9\xB0\xA1", "\\xC9가", {{0, 4}}},
        EucKrCase{"TruncatedPairAtEnd", "\xB3\xA1\xB0", "끝\\xB0", {{1, 4}}},
        // A UTF-8 page read as CP949: "안" is one rejected lead, then a UHC pair.
        EucKrCase{"Utf8Bytes", "\xEC\x95\x88!", "\\xEC븞!", {{0, 4}}},
        // Characters that show nothing are escaped as in UTF-8, controls too.
        EucKrCase{"HiddenAndControls",
                  "\xA4\xD4\xA1\xA9\x01\xB0\xA1\x7F",
                  "\\u{3164}\\u{00AD}\\x01가\\x7F",
                  {{0, 20}, {21, 4}}},
        EucKrCase{"LineEnds", "\xB0\xA1\r\n\xB0\r\xB0\xA1\n", "가\n\\xB0\n가\n", {{2, 4}}}),
    CaseName());

// Saving: the chooser stands in for the desktop's dialog and records how it was asked.
class SaveTest : public PanesTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PanesTest::SetUp());
        ASSERT_TRUE(folder.isValid());
        SetFileChooser([this](const FileQuestion& question) {
            ++asked;
            askedBy = question.parent;
            suggestion = question.suggested;
            EXPECT_EQ(question.use, FileUse::Save);
            return target;
        });
    }

    std::string Saved() {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(no file)";
    }

    QTemporaryDir folder;
    QString target = folder.filePath(QStringLiteral("answer.bin"));
    int asked = 0;
    QWidget* askedBy = nullptr;
    QString suggestion;
};

std::string RandomAnswer(size_t size) {
    std::mt19937 random(14);
    std::string bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        bytes += static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

struct SaveCase {
    const char* name;
    std::string answer;
    bool readAsEucKr;
};

void PrintTo(const SaveCase& row, std::ostream* out) {
    *out << row.name;
}

class SaveAnswerTest : public SaveTest, public ::testing::WithParamInterface<SaveCase> {};

// The file holds the bytes as they came, however the pane reads and shows them.
TEST_P(SaveAnswerTest, FileHoldsTheBytesReceived) {
    const SaveCase& row = GetParam();
    ASSERT_EQ(QString::fromUtf8("응답 저장...").toStdString(), "응답 저장...");
    ASSERT_NO_FATAL_FAILURE(Get(row.answer));
    ASSERT_EQ(dialog.Session().m_nResponseLength, static_cast<int>(row.answer.size()));
    PaneSetting::LineEnds().SetOn(true);
    AnswerPane::EucKrSetting().SetOn(row.readAsEucKr);
    PaneSetting::FixedFont().SetOn(true);
    ASSERT_TRUE(ChooseFromContextMenu(Response()->viewport(), QString::fromUtf8("응답 저장...")));
    PaneSetting::LineEnds().SetOn(false);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedBy, &dialog);
    EXPECT_FALSE(suggestion.isEmpty());
    EXPECT_TRUE(Saved() == row.answer)
        << "the file differs from the " << row.answer.size() << " bytes sent";
    EXPECT_TRUE(messages.empty());
    // Nothing left beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("answer.bin")});

    // The next file is suggested in the same folder.
    target = folder.filePath(QStringLiteral("again.bin"));
    ASSERT_TRUE(ChooseFromContextMenu(Response()->viewport(), QString::fromUtf8("응답 저장...")));
    EXPECT_EQ(QFileInfo(suggestion).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    EXPECT_TRUE(Saved() == row.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SaveAnswerTest,
    ::testing::Values(SaveCase{"Text", "HTTP/1.1 200 OK\r\nA: b\n\r\nline\rend\\x00", false},
                      SaveCase{"EucKrPage", kHead + "\xC7\xD1\xB1\xDB\xB0\r\n", true},
                      SaveCase{"ZeroBytes", "HTTP/1.1 200 OK\r\n\r\n\0\0\xFF"s, false},
                      // As much as the buffer takes: 1 MiB less the terminating zero.
                      SaveCase{"BinaryFullBuffer",
                               RandomAnswer(ExchangeSession::kResponseBufferSize - 1), false}),
    CaseName());

// Ctrl+S saves from whichever control has focus, the response pane included, and the pane's
// item shows the key.
TEST_F(SaveTest, CtrlSFromAnywhereInTheWindow) {
    ASSERT_NO_FATAL_FAILURE(Get(kAnswer));
    EXPECT_EQ(dialog.ResponsePane()->SaveAction()->text().section(u'\t', 1).toStdString(),
              "Ctrl+S");
    const char* const controls[] = {"bodyPane",  "addressEdit", "parameterEdit",
                                    "getButton", "tlsBox",      "responsePane"};
    int saves = 0;
    for (const char* id : controls) {
        SCOPED_TRACE(id);
        target = folder.filePath(QStringLiteral("answer%1.bin").arg(QLatin1StringView(id)));
        QWidget* control = Control(id);
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        QTest::keyClick(control, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(asked, ++saves);
        EXPECT_EQ(Saved(), kAnswer);
    }
    EXPECT_TRUE(messages.empty());
}

// Nothing to save before the first answer, after one of the two messages, while the next
// request runs, or after an empty answer; a chooser that gives no file saves nothing.
TEST_F(SaveTest, OfferedOnlyWithAnAnswer) {
    QAction* save = dialog.ResponsePane()->SaveAction();
    ASSERT_NE(save, nullptr);
    QAction* menuSave = MenuBarItem("actionSaveAnswer");
    ASSERT_NE(menuSave, nullptr);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(menuSave->isEnabled());
    EXPECT_FALSE(ChooseFromContextMenu(Response()->viewport(), QString::fromUtf8("응답 저장...")));
    Response()->setFocus();
    QTest::keyClick(Response(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(asked, 0);

    ASSERT_NO_FATAL_FAILURE(Get(kAnswer));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(menuSave->isEnabled());
    target.clear();
    ASSERT_TRUE(ChooseFromContextMenu(Response()->viewport(), QString::fromUtf8("응답 저장...")));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    EXPECT_TRUE(messages.empty());

    // Unusable input: 데이터 오류, and the pane is empty.
    Fill("", "80");
    Click("getButton");
    ASSERT_EQ(messages, std::vector<std::string>{kDataError});
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(menuSave->isEnabled());
    ForgetBoxes();

    // A slow answer: not while it is on its way, and then this one.
    ScriptedServer slow;
    ASSERT_TRUE(slow.Ok()) << slow.Why();
    slow.ReadRequest().Pause(500).Send(kAnswer + "!").Close();
    slow.Start();
    Fill(slow);
    bool offeredWhileRunning = true;
    bool running = false;
    QTimer::singleShot(0, [&] {
        running = dialog.IsRequestRunning();
        offeredWhileRunning = save->isEnabled() || menuSave->isEnabled();
    });
    Click("getButton");
    EXPECT_TRUE(running);
    EXPECT_FALSE(offeredWhileRunning);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(menuSave->isEnabled());
    target = folder.filePath(QStringLiteral("slow.bin"));
    EXPECT_TRUE(dialog.ResponsePane()->Save());
    EXPECT_EQ(Saved(), kAnswer + "!");

    // The server closes without a byte.
    ASSERT_NO_FATAL_FAILURE(Get(""));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(menuSave->isEnabled());
}

// While it holds, files are checked as an unprivileged user's would be, so that a folder
// without write permission refuses root too. Linux changes the caller's thread only.
class UnprivilegedFiles {
public:
    UnprivilegedFiles() {
        if (geteuid() == 0) {
            setfsgid(kNobody);
            setfsuid(kNobody);
            m_changed = true;
        }
    }
    ~UnprivilegedFiles() {
        if (m_changed) {
            setfsuid(0);
            setfsgid(0);
        }
    }
    UnprivilegedFiles(const UnprivilegedFiles&) = delete;
    UnprivilegedFiles& operator=(const UnprivilegedFiles&) = delete;

private:
    static constexpr unsigned kNobody = 65534;
    bool m_changed = false;
};

// Files of at most the given size while it holds: a longer write fails part of the way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    sighandler_t m_oldHandler;
};

struct FailureCase {
    const char* name;
    // Makes the failure in the folder and returns the path to save to; the save runs in
    // the scope of what it returns.
    std::function<QString(const QString& folder)> prepare;
    bool readOnlyFolder;
    bool sizeLimit;
};

void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

class SaveFailureTest : public SaveTest, public ::testing::WithParamInterface<FailureCase> {};

// The box says why, and the folder is as it was: no file, no temporary file, and a file that
// was there before unchanged.
TEST_P(SaveFailureTest, SaysWhyAndLeavesNoFile) {
    const FailureCase& row = GetParam();
    const std::string answer = RandomAnswer(ExchangeSession::kResponseBufferSize - 1);
    ASSERT_NO_FATAL_FAILURE(Get(answer));
    const QString place = folder.filePath(QStringLiteral("place"));
    ASSERT_TRUE(QDir().mkpath(place));
    {
        QFile before(QDir(place).filePath(QStringLiteral("before.txt")));
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("as it was");
    }
    target = row.prepare(place);
    // Readable and searchable for anyone, writable for nobody.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadOther | QFile::ExeOther);
    if (row.readOnlyFolder) {
        ASSERT_TRUE(QFile::setPermissions(place, QFile::ReadOwner | QFile::ExeOwner |
                                                     QFile::ReadOther | QFile::ExeOther));
    }
    bool saved = true;
    {
        std::optional<UnprivilegedFiles> unprivileged;
        if (row.readOnlyFolder) {
            unprivileged.emplace();
        }
        const FileSizeLimit limit(row.sizeLimit ? 64 * 1024 : RLIM_INFINITY);
        saved = dialog.ResponsePane()->Save();
    }
    QFile::setPermissions(place, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(saved);
    ASSERT_EQ(messages.size(), 1u);
    const std::string lead = "응답을 저장하지 못했습니다: ";
    EXPECT_EQ(messages[0].substr(0, lead.size()), lead);
    EXPECT_GT(messages[0].size(), lead.size()) << "no reason given";
    EXPECT_EQ(messages[0].find("Unknown error"), std::string::npos) << messages[0];
    EXPECT_EQ(boxes[0].kind, BoxKind::Warning);
    const QStringList left = QDir(place).entryList(QDir::NoDotAndDotDot | QDir::AllEntries |
                                                   QDir::Hidden | QDir::System);
    EXPECT_EQ(left, QStringList{QStringLiteral("before.txt")});
    QFile before(QDir(place).filePath(QStringLiteral("before.txt")));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll().toStdString(), "as it was");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SaveFailureTest,
    ::testing::Values(
        FailureCase{"ReadOnlyFolder",
                    [](const QString& place) { return QDir(place).filePath("answer.bin"); }, true,
                    false},
        FailureCase{"MissingFolder",
                    [](const QString& place) { return QDir(place).filePath("gone/answer.bin"); },
                    false, false},
        // The write stops part of the way, over a file that was there.
        FailureCase{"CutOffOverAnOldFile",
                    [](const QString& place) { return QDir(place).filePath("before.txt"); }, false,
                    true}),
    CaseName());

// A FIFO picked as the file is left a FIFO, and the box says why nothing was saved.
TEST_F(SaveTest, RefusesAFifoAndSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(Get(kAnswer));
    ASSERT_EQ(mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    EXPECT_FALSE(dialog.ResponsePane()->Save());
    EXPECT_EQ(messages,
              std::vector<std::string>{"응답을 저장하지 못했습니다: 일반 파일이 아니어서 바꾸지 "
                                       "않았습니다"});
    EXPECT_TRUE(QFileInfo(target).exists() && !QFileInfo(target).isFile());
    EXPECT_EQ(QDir(folder.path())
                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("answer.bin")});
}

} // namespace
