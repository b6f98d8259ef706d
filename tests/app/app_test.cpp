// Start-up of the application: the sockets check, the main window, the settings key.
#include "app.h"
#include "messages.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

int VisibleWindows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        count += widget->isVisible() ? 1 : 0;
    }
    return count;
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
        SetMessageHook([this](const MessageRequest& request) {
            boxes.push_back(request);
            windowsDuringBox = VisibleWindows();
            return 1;
        });
    }
    void TearDown() override {
        SetMessageHook({});
        AfxSetSocketProbe({});
    }

    QTemporaryDir config;
    std::vector<MessageRequest> boxes;
    int windowsDuringBox = -1;
};

TEST_F(AppTest, WithoutSocketsOnlyTheStartUpMessageAppears) {
    CQuorvinApp app;
    AfxSetSocketProbe([] { return false; });
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Windows 소켓을 초기화하지 못했습니다.");
    EXPECT_EQ(boxes[0].caption, "Quorvin");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(windowsDuringBox, 0);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(VisibleWindows(), 0);
}

TEST_F(AppTest, RunsTheMainWindowModallyUntilItCloses) {
    CQuorvinApp app;
    QString title;
    bool isMainWindow = false;
    QTimer::singleShot(0, [&] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        title = window->windowTitle();
        isMainWindow = app.m_pMainWnd != nullptr && app.m_pMainWnd->Widget() == window;
        QTest::keyClick(window, Qt::Key_Escape);
    });
    EXPECT_FALSE(app.InitInstance()); // the program ends when the window does
    EXPECT_EQ(title, "Quorvin");
    EXPECT_TRUE(isMainWindow);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(AfxGetAppName(), "Quorvin");
    EXPECT_EQ(app.GetRegistryKey(), "로컬 응용 프로그램 마법사에서 생성된 응용 프로그램");
    const std::string location = app.GetProfileLocation();
    EXPECT_EQ(location, config.path().toStdString() +
                            "/로컬 응용 프로그램 마법사에서 생성된 응용 프로그램/Quorvin");
    // The key is named, never written.
    EXPECT_TRUE(QDir(config.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

} // namespace
