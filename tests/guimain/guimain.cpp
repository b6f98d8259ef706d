// Entry point of the GUI tests: a real QApplication on the offscreen platform.
#include <QApplication>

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
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
