#pragma once
// F1 in a window of its own (the two editors): the topic of the focused
// control or of its nearest parent with one, else the window's.

class QWidget;

namespace vimble::ui {

class HelpSystem;

// `help` must outlive `window`.
void installHelpKey(QWidget& window, HelpSystem& help);

}  // namespace vimble::ui
