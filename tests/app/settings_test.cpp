// What the program keeps from one run to the next, in the test run's own settings folder.
#include "answerpane.h"
#include "panesetting.h"
#include "settings.h"
#include "windowfixture.h"

#include "lineedit.h"
#include <QDir>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class SettingsTest : public WithFreshSettings, public ::testing::Test {
protected:
    void TearDown() override {
        for (PaneSetting* setting :
             {&PaneSetting::LineEnds(), &PaneSetting::FixedFont(), &AnswerPane::EucKrSetting(),
              &PaneSetting::Hex(), &AnswerPane::KeepReadingSetting()}) {
            setting->SetOn(false);
        }
        ProgramSettings().clear();
    }
};

// The store is the test run's own: under the XDG_CONFIG_HOME the test's main set.
TEST_F(SettingsTest, LivesInTheRunsOwnSettingsFolder) {
    const QString home = QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME"));
    ASSERT_FALSE(home.isEmpty());
    EXPECT_TRUE(ProgramSettings().fileName().startsWith(home + QStringLiteral("/Quorvin/")))
        << ProgramSettings().fileName().toStdString();
    EXPECT_NE(home, QDir::home().filePath(QStringLiteral(".config")));
}

// The window's size, place and pane split come back in the next window; the request fields
// open as they always do.
TEST_F(SettingsTest, TheWindowsPlaceAndSplitComeBackButNotTheFields) {
    QSize size;
    QList<int> split;
    {
        CQuorvinDlg first;
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        first.resize(first.size() - QSize(111, 77));
        auto* splitter = first.findChild<QSplitter*>(QStringLiteral("paneSplitter"));
        ASSERT_NE(splitter, nullptr);
        const QList<int> sizes = splitter->sizes();
        splitter->setSizes({sizes[0] + sizes[1] - 100, 100});
        QCoreApplication::processEvents();
        size = first.size();
        split = splitter->sizes();
        first.findChild<LineEdit*>(QStringLiteral("addressEdit"))->setText("example.test");
        first.close();
    }
    CQuorvinDlg second;
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    EXPECT_EQ(second.size(), size);
    EXPECT_EQ(second.findChild<QSplitter*>(QStringLiteral("paneSplitter"))->sizes(), split);
    EXPECT_EQ(second.findChild<LineEdit*>(QStringLiteral("addressEdit"))->text(), "");
    EXPECT_EQ(second.findChild<LineEdit*>(QStringLiteral("portEdit"))->text(), "80");
}

// Each view setting comes back as it was left, and only from the store.
TEST_F(SettingsTest, TheViewSettingsComeBack) {
    PaneSetting* const settings[] = {&PaneSetting::LineEnds(), &PaneSetting::FixedFont(),
                                     &AnswerPane::EucKrSetting(), &PaneSetting::Hex(),
                                     &AnswerPane::KeepReadingSetting()};
    KeepViewSettings();
    for (PaneSetting* setting : settings) {
        EXPECT_FALSE(setting->On()); // off at start
    }
    PaneSetting::LineEnds().SetOn(true);
    AnswerPane::KeepReadingSetting().SetOn(true);
    EXPECT_TRUE(ProgramSettings().value(QStringLiteral("view/lineEnds")).toBool());
    // A new run: the settings start off, then read what was kept.
    for (PaneSetting* setting : settings) {
        setting->SetOn(false);
    }
    ProgramSettings().setValue(QStringLiteral("view/lineEnds"), true);
    ProgramSettings().setValue(QStringLiteral("view/keepReading"), true);
    KeepViewSettings();
    EXPECT_TRUE(PaneSetting::LineEnds().On());
    EXPECT_FALSE(PaneSetting::FixedFont().On());
    EXPECT_FALSE(AnswerPane::EucKrSetting().On());
    EXPECT_FALSE(PaneSetting::Hex().On());
    EXPECT_TRUE(AnswerPane::KeepReadingSetting().On());
    // A change is kept at once.
    PaneSetting::Hex().SetOn(true);
    EXPECT_TRUE(ProgramSettings().value(QStringLiteral("view/hex")).toBool());
    PaneSetting::LineEnds().SetOn(false);
    EXPECT_FALSE(ProgramSettings().value(QStringLiteral("view/lineEnds")).toBool());
}

// Each file dialog opens where its last file was, or at home when that folder is gone.
TEST_F(SettingsTest, EachFileDialogKeepsItsLastFolder) {
    QTemporaryDir answers;
    QTemporaryDir requests;
    ASSERT_TRUE(answers.isValid() && requests.isValid());
    EXPECT_EQ(LastFolder(QStringLiteral("answer")), QDir::homePath());
    KeepFolderOf(QStringLiteral("answer"), answers.filePath(QStringLiteral("a.txt")));
    KeepFolderOf(QStringLiteral("request"), requests.filePath(QStringLiteral("r.txt")));
    EXPECT_EQ(LastFolder(QStringLiteral("answer")), answers.path());
    EXPECT_EQ(LastFolder(QStringLiteral("request")), requests.path());
    const QString gone = requests.path();
    requests.remove();
    EXPECT_EQ(LastFolder(QStringLiteral("request")), QDir::homePath());
    EXPECT_NE(gone, QDir::homePath());
}

} // namespace
