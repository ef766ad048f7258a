#pragma once
// The layout rules of the main window. The form of the design keeps its
// size and the status line comes below it. In the form, the header runs
// along the bottom, the notebook along the right edge with the width the
// header's border gives it, and the view pane takes the rest. The controls
// keep their designed places and sizes where their captions fit and grow
// where the font needs more room (the rooms place their own controls); the
// window cannot be made smaller than the size at which nothing overlaps.

#include <QMetaObject>
#include <QSize>

class QHeaderView;
class QWidget;

namespace vimble::ui {

class FilePage;
class LevelPage;
class StatusLine;
class TabbedNotebook;
class ViewPane;

class WindowLayout {
  public:
    // Makes the header in `window`. Everything passed in must outlive the
    // layout.
    WindowLayout(QWidget& window, ViewPane& view_pane, TabbedNotebook& notebook,
                 FilePage& file_page, LevelPage& level_page, StatusLine& status_line);
    ~WindowLayout();
    WindowLayout(const WindowLayout&) = delete;
    WindowLayout& operator=(const WindowLayout&) = delete;

    // The window at the designed size, centred on the screen.
    void placeAtStart();
    // The height of the designed form: the window without the status line
    // below it. The layout rules measure from it.
    int formHeight() const;
    // Places everything by the window's size now.
    void arrange();
    // Fits the controls to the window's font, then sets the least size.
    void fitToFont();
    // Sets the least size of the window at which nothing overlaps, as the
    // status line's text and the controls ask now.
    void updateMinimumSize();

    // The header's border between the view and the control area was dragged
    // to `new_width` (of section 0, "View", or 1, "Control").
    void headerDragged(int section, int new_width);
    // The width of the control area, as the header's border set it.
    int controlWidth() const { return notebook_width_; }
    void setControlWidth(int width) { notebook_width_ = width; }

    // The header along the bottom of the form: "View" and "Control".
    QHeaderView* header = nullptr;  // Header1

  private:
    void buildHeader();
    void fitStatusLine();

    QWidget& window_;
    ViewPane& view_pane_;
    TabbedNotebook& notebook_;
    FilePage& file_page_;
    LevelPage& level_page_;
    StatusLine& status_line_;
    int notebook_width_;
    QSize notebook_minimum_;
    QMetaObject::Connection header_drags_;
};

}  // namespace vimble::ui
