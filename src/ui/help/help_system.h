#pragma once
// Where the window asks for help: a topic by its context number. The real
// one is the help window; tests record the numbers asked for.

namespace vimble::ui {

class HelpSystem {
  public:
    virtual ~HelpSystem() = default;
    virtual void showContext(int context) = 0;
};

}  // namespace vimble::ui
