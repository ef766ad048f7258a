// The shaded preview's tests need a display with OpenGL: ctest runs them
// under xvfb-run, where Mesa draws in software. One QApplication serves the
// whole run.

#include <gtest/gtest.h>

#include <QApplication>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
    // Leaks are looked for now, while the graphics driver and the platform's
    // libraries are loaded: by the end of the program they are unloaded,
    // and what they lose themselves (lsan.supp) could no longer be told from
    // what the program loses.
    __lsan_do_leak_check();
#endif
    return result;
}
