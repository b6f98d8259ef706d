// Entry point of the GUI tests: a real QApplication on the offscreen platform.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    // Tests never need a display; a run from a desktop session stays off-screen too. Windows open
    // on a screen with room for each at its template size, unless the run names a screen of its
    // own ("offscreen:configfile=...").
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || std::strncmp(platform, "offscreen:", 10) != 0) {
        setenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUORVIN_TEST_SCREEN, 1);
    }
    // Settings and state of the run's own, never the user's, and gone with it.
    QTemporaryDir home;
    if (!home.isValid()) {
        return 1;
    }
    for (const char* folder :
         {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        setenv(folder,
               (home.path() + QLatin1Char('/') + QLatin1String(folder)).toUtf8().constData(), 1);
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
