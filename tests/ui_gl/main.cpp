// The shaded preview's tests need a display with OpenGL: ctest runs them
// under xvfb-run, where Mesa draws in software. One QApplication serves the
// whole run.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
