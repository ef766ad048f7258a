#pragma once
// The help window: shows one topic at a time, with links between topics. It
// stays open beside the main window (it is not modal), like a help viewer.

#include <QDialog>

#include "ui/help/help_system.h"

class QTextBrowser;

namespace vimble::ui {

class HelpWindow : public QDialog, public HelpSystem {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the topic and brings the window to the front. A number without a
    // topic shows the contents.
    void showContext(int context) override;
    int shownContext() const { return shown_; }

  private:
    void openTopic(int context);

    QTextBrowser* browser_;
    int shown_ = -1;
};

}  // namespace vimble::ui
