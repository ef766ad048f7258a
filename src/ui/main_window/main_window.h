#pragma once
// The main window: the view pane of the grown tree at the left, the File and
// Properties pages at the right, the header and the status line along the
// bottom. It composes those rooms, each of which owns its controls and
// handlers (view_pane/, file_page/, level_page/), and keeps what belongs to
// the whole window: the settings file over the run, the title, closing, the
// keys for help and for the notebook's pages, and the undo history of the
// levels. The boxes the rooms open go through Dialogs, help through
// HelpSystem.

#include <QWidget>
#include <memory>
#include <string>

#include "ui/level_page/undo_commands.h"
#include "ui/main_window/model.h"
#include "ui/main_window/window_texts.h"

class QAction;

namespace vimble {
class SettingsSession;
}

namespace vimble::ui {

class DescriptionHistory;
class Dialogs;
class FilePage;
class HelpSystem;
class LevelPage;
class StatusLine;
class TabbedNotebook;
class ViewPane;
class WindowLayout;

class MainWindow : public QWidget, private UndoTarget {
    Q_OBJECT
  public:
    // Reads the settings file at `settings_path` now and writes it back when
    // the window is destroyed. `model`, `dialogs` and `help` must outlive it.
    MainWindow(Model& model, Dialogs& dialogs, HelpSystem& help, std::string settings_path,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The rooms.
    ViewPane& viewPane() { return *view_pane_; }
    FilePage& filePage() { return *file_page_; }
    LevelPage& levelPage() { return *level_page_; }
    WindowLayout& windowLayout() { return *layout_; }

    const Model& model() const { return model_; }
    // The undo history of the level list.
    DescriptionHistory& history() { return *history_; }
    // The height of the designed form: the window without the status line.
    int formHeight() const;

    // F1: the topic of the focused control or of its nearest parent with one.
    void showHelpForFocus();
    // Ctrl+Tab and Ctrl+PgDown (step 1), Ctrl+Shift+Tab and Ctrl+PgUp (step
    // -1): the next or previous notebook page, round the end.
    void turnNotebookPage(int step);

    // The controls of the whole window; at the right, the names they have
    // in the window design.
    TabbedNotebook* notebook = nullptr;  // TabbedNotebook1
    // Along the bottom, below the header: the grown tree, its seed, Plant's report.
    StatusLine* statusLine = nullptr;  // (beyond the design)
    QAction* undoAction = nullptr;
    QAction* redoAction = nullptr;

    static constexpr int kFilePage = 0;
    static constexpr int kPropertiesPage = 1;

  signals:
    // The window is closing (Close or the close box): the program ends.
    void closing();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void buildUndoActions();
    void installHelpKey();
    void installPageKeys();
    void readSettings();
    void writeSettings();
    void restoreWindow(const WindowSettings& stored);
    WindowSettings windowNow() const;
    void updateTitle();

    // UndoTarget: undo and redo put the levels, the user leaf and the file
    // name back, and the window shows them.
    LevelList& undoLevels() override { return model_.levels; }
    TLeafShape& undoUserLeaf() override;
    QString undoFileName() const override;
    void setUndoFileName(const QString& name) override;
    void showRestoredLevels() override;

    Model& model_;
    Dialogs& dialogs_;
    HelpSystem& help_;
    std::string settings_path_;
    // The settings file as start-up read it, for writing it back.
    std::unique_ptr<SettingsSession> settings_;
    bool settings_notice_shown_ = false;
    DescriptionHistory* history_ = nullptr;
    ViewPane* view_pane_ = nullptr;
    LevelPage* level_page_ = nullptr;
    FilePage* file_page_ = nullptr;
    std::unique_ptr<WindowLayout> layout_;
};

}  // namespace vimble::ui
