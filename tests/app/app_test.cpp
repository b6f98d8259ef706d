// Start-up of the application: its names and icon, the main window, and the language it speaks.
#include "app.h"
#include "loopbacklistener.h"
#include "quorvindlg.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class AppTest : public ::testing::Test {
protected:
    void TearDown() override { CQuorvinApp::InstallTranslations(QLocale::Korean); }
};

TEST_F(AppTest, ShowsTheMainWindowBesideTheOthersNotOverThem) {
    CQuorvinApp app;
    ASSERT_TRUE(app.InitInstance());
    CQuorvinDlg* window = app.MainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowTitle(), "Quorvin");
    // Not modal: the program's other windows take their clicks beside it.
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::applicationName(), "Quorvin");
    EXPECT_EQ(QApplication::organizationName(), "Quorvin");
    const QIcon icon = window->windowIcon();
    EXPECT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
    EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
    window->close();
    EXPECT_FALSE(window->isVisible());
}

struct LanguageCase {
    const char* locale;
    QLocale::Language language;
};

// Korean for Korean and for the C locale, where the program speaks its own language; English
// for every other.
TEST_F(AppTest, SpeaksKoreanForKoreanAndTheCLocaleEnglishOtherwise) {
    const LanguageCase cases[] = {
        {"ko_KR", QLocale::Korean},  {"C", QLocale::Korean},      {"POSIX", QLocale::Korean},
        {"en_US", QLocale::English}, {"en_GB", QLocale::English}, {"de_DE", QLocale::English},
        {"ja_JP", QLocale::English}, {"zh_CN", QLocale::English},
    };
    for (const LanguageCase& row : cases) {
        EXPECT_EQ(CQuorvinApp::LanguageFor(QLocale(QString::fromLatin1(row.locale))), row.language)
            << row.locale;
    }
}

// The menu bar's texts in each language, and Qt's own texts in the same one.
TEST_F(AppTest, TheMenuBarSpeaksTheLanguageShown) {
    const std::vector<std::pair<QLocale::Language, std::vector<std::string>>> cases = {
        {QLocale::Korean, {"파일(&F)", "보기(&V)", "도움말(&H)"}},
        {QLocale::English, {"&File", "&View", "&Help"}},
    };
    for (const auto& [language, titles] : cases) {
        SCOPED_TRACE(QLocale::languageToString(language).toStdString());
        ASSERT_TRUE(CQuorvinApp::InstallTranslations(language));
        CQuorvinDlg window;
        std::vector<std::string> shown;
        for (QAction* title : window.menuBar()->actions()) {
            shown.push_back(title->text().toStdString());
        }
        EXPECT_EQ(shown, titles);
        // The fields' labels are English in both.
        EXPECT_EQ(window.findChild<QWidget*>("addressLabel")->property("text").toString(),
                  "&Address:");
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        EXPECT_EQ(cancel == "Cancel", language == QLocale::English) << cancel.toStdString();
    }
}

// A failed exchange answers its box with OK.
class StatusLanguageTest : public AppTest {
protected:
    void SetUp() override {
        SetMessageHook([](const MessageRequest&) { return true; });
    }
    void TearDown() override {
        SetMessageHook({});
        AppTest::TearDown();
    }
};

// The status line after a refused connection: the exchange's own texts, which have no Qt, in
// the language the window speaks, and the same bytes as ever in Korean.
TEST_F(StatusLanguageTest, TheStatusLineSpeaksTheLanguageShown) {
    const RefusingPort refusing;
    ASSERT_NE(refusing.Port(), 0) << "no free port";
    // A refused connect has no address it reached, and only the look-up's time.
    const struct {
        QLocale::Language language;
        std::string start;
    } cases[] = {
        {QLocale::Korean, "실패: 연결 - 연결 거부됨 · 조회 "},
        {QLocale::English, "Failed: connecting - connection refused · look-up "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QLocale::languageToString(c.language).toStdString());
        ASSERT_TRUE(CQuorvinApp::InstallTranslations(c.language));
        ProgramSettings().clear();
        CQuorvinDlg window;
        window.findChild<LineEdit*>("addressEdit")->setText("127.0.0.1");
        window.findChild<LineEdit*>("portEdit")->setText(QString::number(refusing.Port()));
        ASSERT_TRUE(window.SendRequest(RequestKind::Get));
        ASSERT_TRUE(WaitUntilIdle(window));
        const std::string status = window.StatusText();
        EXPECT_TRUE(status.starts_with(c.start)) << status;
        EXPECT_TRUE(status.ends_with(" ms")) << status;
    }
}

} // namespace
