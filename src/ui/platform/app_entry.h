#pragma once
// The windowed program: what vimble runs when it is started without
// arguments.

namespace vimble::ui {

class SampleSource;

// Makes the application, seeds the random generator from the clock, opens the
// main window and runs the message loop until the window is closed. Returns
// the loop's exit code.
// `samples` are offered by the File page's "Samples...".
int runMainWindow(int argc, char** argv, const SampleSource& samples);

}  // namespace vimble::ui
