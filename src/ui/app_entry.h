#pragma once
// The windowed program: what vimble runs when it is started without
// arguments.

namespace vimble::ui {

// Makes the application, seeds the random generator from the clock, opens the
// main window and runs the message loop until the window is closed. Returns
// the loop's exit code.
int runMainWindow(int argc, char** argv);

}  // namespace vimble::ui
