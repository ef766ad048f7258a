#pragma once
// The main window TMain: the view of the grown tree at the left, the File and
// Properties pages at the right, the border bar at the bottom. Its handlers
// carry the names of the window design (BitBtn10Click is Grow, and so on) and
// call into the model; the boxes they open go through Dialogs, help through
// HelpSystem.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/platform/dialogs.h"
#include "ui/editors/editors.h"
#include "ui/main_window/model.h"
#include "ui/level_page/undo_commands.h"
#include "view/view_state.h"

class QAction;
class QFrame;
class QHeaderView;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;
class QToolButton;

namespace vimble {
class SettingsSession;
}

namespace vimble::ui {

class DescriptionHistory;
class HelpSystem;
class PictureLabel;
class PlantJob;
class PropertyPage;
class StatusLine;
class PreviewView;
class PropertyPage;
class SampleSource;
class TabbedNotebook;
class ViewArea;

inline constexpr const char* kMainCaption = "Vimble ..";
inline constexpr const char* kNoName = "(noname)";
inline constexpr const char* kTryWithAdd = "Try with Add button.";
inline constexpr const char* kNoTreeGrown =
    "No tree grown. Try with grow button on properties page.";
inline constexpr const char* kInvalidNumber =
    "Invalid number was entered. Old value will be preserved.";

class TMain : public QWidget, private UndoTarget {
    Q_OBJECT
  public:
    // Reads the settings file at `settings_path` now and writes it back when
    // the window is destroyed. `model`, `dialogs` and `help` must outlive it.
    TMain(Model& model, Dialogs& dialogs, HelpSystem& help, std::string settings_path,
          QWidget* parent = nullptr);
    ~TMain() override;

    const ViewState& viewState() const { return view_; }
    const Model& model() const { return model_; }
    // The undo history of the level list.
    DescriptionHistory& history() { return *history_; }
    // The height of the designed form: the window without the status line
    // below it. The layout rules measure from it.
    int formHeight() const;

    // The sample trees "Samples..." offers; they must outlive the window.
    void setSamples(const SampleSource* samples) { samples_ = samples; }
    // Plant asks before writing a model larger than this (bytes as COB).
    void setPlantSizeLimit(uint64_t bytes) { plant_size_limit_ = bytes; }

    // The editors the property page opens; they must outlive the window.
    void setEditors(ProfileEditing* profiles, LeafShapeEditing* leaves);

    // Layout.
    void FormResize();
    void Header1Sizing(int section, int new_width);

    // The Properties page: Add, Delete, level selection, Grow.
    void BitBtn5Click();
    void BitBtn6Click();
    void ListBox1Click();
    void BitBtn10Click();

    // The File page: New, Get..., Save, Save as..., Plant..., Close, the picture.
    void BitBtn7Click();
    void BitBtn1Click();
    void BitBtn9Click();
    void tbun();
    // True when the levels were written.
    bool SaveAs();
    void PlantCommand();
    void BitBtn4Click();
    void Image1Click();
    // Starts from a sample tree, as Get starts from a file, under no name.
    void SamplesClick();

    // The view commands. The menu has already reversed the check mark of
    // "Draw width" and "Auto" when their handlers run.
    void ScrollBar1Change(int position);
    void ScrollBar2Change(int position);
    void Userview1Click(const QAction* item);
    void set1Click();
    void Zoom1Click();
    void Width1Click();
    void Redraw1Click();
    void Autoredraw1Click();
    // Frames the whole grown tree in the view.
    void Fit1Click();
    // The mouse on the view: a left drag turns and tilts, a middle drag
    // moves the picture, the wheel zooms about the pointer.
    void viewDragged(QPoint delta);
    void viewPanned(QPoint delta);
    void viewWheeled(QPointF at, int eighths);

    // The last files read or saved, newest first, and Get of one of them.
    QStringList recentFiles() const { return recent_files_; }
    void openRecentFile(const QString& file_name);
    // Shows the shaded preview in place of the wireframe, or back.
    void Shaded1Click();

    // F1: the topic of the focused control or of its nearest parent with one.
    void showHelpForFocus();
    // Ctrl+Tab and Ctrl+PgDown (step 1), Ctrl+Shift+Tab and Ctrl+PgUp (step
    // -1): the next or previous notebook page, round the end.
    void turnNotebookPage(int step);

    // The controls, named as designed.
    QHeaderView* Header1 = nullptr;
    TabbedNotebook* TabbedNotebook1 = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    QScrollBar* ScrollBar2 = nullptr;
    ViewArea* ViewArea1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Userview1 = nullptr;
    QAction* Perspective1 = nullptr;
    QAction* Side1 = nullptr;
    QAction* Top1 = nullptr;
    QAction* Zoom1 = nullptr;
    QAction* Width1 = nullptr;
    QAction* Redraw1 = nullptr;
    QAction* set1 = nullptr;
    QAction* Autoredraw1 = nullptr;
    QAction* N2 = nullptr;  // one of the blank items
    QAction* Fit1 = nullptr;
    QAction* UndoAction = nullptr;
    QAction* RedoAction = nullptr;
    QAction* Shaded1 = nullptr;
    PreviewView* Preview1 = nullptr;
    // File page.
    QPushButton* BitBtn7 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn9 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* BitBtn4 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    PictureLabel* Image1 = nullptr;
    QToolButton* RecentButton = nullptr;  // the recent files, beside Get...
    QPushButton* SamplesButton = nullptr;
    // Properties page.
    QLabel* Label1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* BitBtn6 = nullptr;
    QPushButton* BitBtn10 = nullptr;
    // The rows of the level's properties and their tab set, below the bevel.
    PropertyPage* PropertyPage1 = nullptr;
    QFrame* Bevel1 = nullptr;
    // Along the bottom, below the header: the grown tree, its seed, Plant's report.
    StatusLine* StatusLine1 = nullptr;

    // The dialogs' settings; each keeps the name last chosen in it.
    FileDialogSettings fopen;
    FileDialogSettings fsave;
    FileDialogSettings saver1;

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
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildForm();
    void buildViewArea();
    void buildScrollBars();
    void buildHeader();
    void buildStatusLine();
    void fitStatusLine();
    void buildNotebook();
    QWidget* buildFilePage();
    QWidget* buildPropertiesPage();
    void buildPopupMenu();
    void buildFileDialogs();
    void installHelpKey();
    void installPageKeys();
    void alignControls();
    // Grows the controls where the font needs more room than the design
    // gives (at the designed font the design stands) and sets the least
    // size of the window at which nothing overlaps.
    void fitControls();
    void updateMinimumSize();

    void FormCreate();
    void FormDestroy();
    void ReadSettings();
    void WriteSettings();

    int selectedLevelItem() const;
    void selectLevelItem(int index);
    void clearLevels();
    void refillLevelList();
    void showPopupMenu(QWidget* over, const QPoint& pos);

    // UndoTarget: undo and redo put the levels, the user leaf and the file
    // name back, and the window shows them.
    LevelList& undoLevels() override { return model_.levels; }
    TLeafShape& undoUserLeaf() override;
    QString undoFileName() const override;
    void setUndoFileName(const QString& name) override;
    void showRestoredLevels() override;
    void buildUndoActions();
    void updateTitle();
    bool descriptionChanged() const;
    // Before New, Get and closing: the question about unsaved changes. True
    // when the command may go on.
    bool mayDropDescription(const QWidget* command);
    bool saveDescription();
    bool getFile(const QString& file_name);
    void rememberFile(const QString& file_name);
    void fillRecentMenu();
    void restoreWindow(const WindowSettings& stored);
    WindowSettings windowNow() const;

    void showNoTree();
    // The scroll bars show the angles the mouse set, without their change
    // handlers rounding them to the bars' steps.
    void showAnglesOnBars();
    bool waitForPlant(PlantJob& job, const QString& file_name);
    Random plantingRandom() const;

    Model& model_;
    Dialogs& dialogs_;
    HelpSystem& help_;
    std::string settings_path_;
    // The settings file as start-up read it, for writing it back.
    std::unique_ptr<SettingsSession> settings_;
    bool settings_notice_shown_ = false;
    ViewState view_;
    int notebook_width_;
    QSize notebook_minimum_;
    // Where the property rows start, below the bevel.
    int property_top_;
    DescriptionHistory* history_ = nullptr;
    // The generator as the last Grow left it: every Plant of the tree on
    // screen starts from it, as `vimble plant --seed` does after growing.
    std::optional<Random> planted_from_;
    // Plants the user cancelled whose threads have not ended yet; they
    // write nowhere anyone looks and are waited for at the end.
    std::vector<std::unique_ptr<PlantJob>> cancelled_plants_;
    QStringList recent_files_;
    const SampleSource* samples_ = nullptr;
    uint64_t plant_size_limit_ = uint64_t{2} << 30;  // as the command line's default
    // What the preview shows, to tell when the grown tree has moved on.
    struct PreviewStamp {
        std::size_t segments = 0;
        int32_t branches = 0;
        double tip_x = 0, tip_y = 0, tip_z = 0;
        friend bool operator==(const PreviewStamp&, const PreviewStamp&) = default;
    };
    std::optional<PreviewStamp> preview_stamp_;
    PreviewStamp previewStamp() const;
    void updatePreview();
};

}  // namespace vimble::ui
