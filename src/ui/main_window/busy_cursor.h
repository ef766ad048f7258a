#pragma once
// The hourglass while a long command (growth, export) runs. The guard puts
// the cursor back however the command ends, also when it throws.

#include <QApplication>
#include <QCursor>

namespace vimble::ui {

class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace vimble::ui
