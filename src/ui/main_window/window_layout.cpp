#include "ui/main_window/window_layout.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTabBar>
#include <QWidget>
#include <algorithm>
#include <cassert>

#include "ui/file_page/file_page.h"
#include "ui/level_page/level_page.h"
#include "ui/level_page/seed_box.h"
#include "ui/main_window/status_line.h"
#include "ui/main_window/tabbed_notebook.h"
#include "ui/view_pane/view_pane.h"

namespace vimble::ui {

namespace {

// Sizes of the window design, in pixels.
constexpr int kClientWidth = 524;
constexpr int kClientHeight = 384;
constexpr int kNotebookWidth = 371;
constexpr int kHeaderHeight = 17;
// The view keeps room for its two scroll bars.
constexpr int kViewLeastWidth = 9 + 89;
constexpr int kViewLeastHeight = 97 + 9;

}  // namespace

WindowLayout::WindowLayout(QWidget& window, ViewPane& view_pane, TabbedNotebook& notebook,
                           FilePage& file_page, LevelPage& level_page, StatusLine& status_line)
    : window_(window),
      view_pane_(view_pane),
      notebook_(notebook),
      file_page_(file_page),
      level_page_(level_page),
      status_line_(status_line),
      notebook_width_(kNotebookWidth) {
    buildHeader();
}

WindowLayout::~WindowLayout() {
    // The header outlives the layout by a moment, while the window goes.
    QObject::disconnect(header_drags_);
}

void WindowLayout::buildHeader() {
    auto* sections = new QStandardItemModel(0, 2, &window_);
    sections->setHorizontalHeaderLabels({QStringLiteral("View"), QStringLiteral("Control")});
    header = new QHeaderView(Qt::Horizontal, &window_);
    header->setModel(sections);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // "Control" reaches to the right edge, so the one border to drag is the
    // one between the view and the control area.
    header->setStretchLastSection(true);
    header->setSectionsClickable(false);
    header->setMinimumSectionSize(0);
    header->resizeSection(0, kClientWidth - kNotebookWidth);
    header->setToolTip(QStringLiteral("Drag to change border betwen control and view area"));
    // The stretched "Control" section changes size only with the window (its
    // right end is the window's edge), so only the "View" border is a drag.
    header_drags_ = QObject::connect(header, &QHeaderView::sectionResized, header,
                                     [this](int section, int, int new_width) {
                                         if (section == 0)
                                             headerDragged(section, new_width);
                                     });
}

void WindowLayout::placeAtStart() {
    fitStatusLine();
    // The designed form keeps its size; the status line comes below it.
    window_.resize(kClientWidth, kClientHeight + status_line_.height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect place(QPoint(), window_.size());
        place.moveCenter(screen->availableGeometry().center());
        window_.move(place.topLeft());
    }
}

void WindowLayout::fitStatusLine() {
    // Tall enough for the seed box in the window's font; the line keeps that
    // height whatever its text, so the form above it does not jump.
    const int before = status_line_.height();
    status_line_.setMinimumHeight(0);
    status_line_.setMaximumHeight(QWIDGETSIZE_MAX);
    status_line_.setFixedHeight(
        std::max(status_line_.sizeHint().height(), status_line_.Seed->sizeHint().height() + 6));
    // The form above keeps its height; the window takes the difference.
    if (status_line_.height() != before)
        window_.resize(window_.width(), window_.height() + status_line_.height() - before);
}

int WindowLayout::formHeight() const {
    return window_.height() - status_line_.height();
}

void WindowLayout::arrange() {
    const int client_width = window_.width();
    const int above_header = std::max(0, formHeight() - kHeaderHeight);
    header->setGeometry(0, above_header, client_width, kHeaderHeight);
    status_line_.setGeometry(0, formHeight(), client_width, status_line_.height());
    notebook_.placeAt(QRect(client_width - notebook_width_, 0, notebook_width_, above_header));
    view_pane_.placeAt(QRect(0, 0, std::max(0, client_width - notebook_width_), above_header));
    // The header's border follows the view's edge when the window is resized.
    {
        const QSignalBlocker quiet(header);
        header->resizeSection(0, view_pane_.width());
    }
    const QSize page = notebook_.clientSize();
    level_page_.placeRows(page);
    file_page_.placeCloseButton(page);
}

void WindowLayout::headerDragged(int section, int new_width) {
    assert(section == 0 || section == 1);
    (void)section;  // either section's new width sets the notebook's
    notebook_width_ = std::max(0, window_.width() - new_width);
    arrange();
}

void WindowLayout::fitToFont() {
    const QSize file = file_page_.fitToFont();
    const QSize properties = level_page_.fitToFont();
    const int tabs = notebook_.tabBar()->sizeHint().height();
    notebook_minimum_ = QSize(std::max({file.width(), properties.width(), kNotebookWidth - 2}) + 2,
                              std::max(file.height(), properties.height()) + tabs);
    notebook_width_ = std::max(notebook_width_, notebook_minimum_.width());
    fitStatusLine();
    updateMinimumSize();
}

void WindowLayout::updateMinimumSize() {
    const int width = std::max(notebook_minimum_.width() + kViewLeastWidth,
                               status_line_.minimumSizeHint().width());
    const int form =
        std::max(notebook_minimum_.height() + kHeaderHeight, kViewLeastHeight + kHeaderHeight);
    window_.setMinimumSize(width, form + status_line_.height());
}

}  // namespace vimble::ui
