#pragma once
// The Properties page of the main window: the level list with Add and
// Delete beside it, Grow with "Auto grow" above it, and below the bevel the
// rows of the selected level's properties (PropertyPage). Grow turns the
// levels into the tree the view shows, from the seed on the status line.

#include <QSize>
#include <QWidget>
#include <cstddef>

#include "ui/editors/editors.h"

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

namespace vimble::ui {

class DescriptionHistory;
class Dialogs;
class PropertyPage;
class StatusLine;
class ViewPane;
struct Model;

// "Auto grow" grows again by itself only while the tree on screen has at
// most this many segments. Grow with the wireframe's paint takes about
// 14 ms at 120,000 segments and 50 ms at 390,000 on one core of the machine
// the program is developed on (the samples, up to 24,470 segments, under
// 10 ms); at this limit a change that doubles the tree still shows within a
// blink on a machine a few times slower.
inline constexpr std::size_t kAutoGrowSegmentLimit = 100000;

class LevelPage : public QWidget {
    Q_OBJECT
  public:
    // Everything passed in must outlive the page.
    LevelPage(Model& model, Dialogs& dialogs, DescriptionHistory& history, StatusLine& status_line,
              ViewPane& view_pane, QWidget* parent = nullptr);

    // The editors the property rows open; they must outlive the page.
    void setEditors(ProfileEditing* profiles, LeafShapeEditing* leaves);

    // "Add": a level at the end of the list.
    void addClicked();
    // "Delete": the selected level goes.
    void deleteClicked();
    // A level picked in the list: the rows show it.
    void levelListClicked();
    // "Grow": the tree of the levels, typed values included.
    void growClicked();

    // "Auto grow": after each change stored into a level (a field, a check
    // box, a profile drawn, the leaf type or the user leaf) the tree on
    // screen grows again by itself from its own seed, once the action that
    // made the change is done, when it has at most kAutoGrowSegmentLimit
    // segments.
    bool autoGrow() const;
    void setAutoGrow(bool on);
    // A command that works on the grown tree (Plant) first lets a pending
    // automatic Grow happen, so that it works on the tree the levels make;
    // the automatic Grow itself runs here, queued after the change.
    void growNowIfPending();

    // For the File page and undo: no levels, and no rows shown.
    void clearLevels();
    // The list shows the levels as Branch1..BranchN.
    void refillLevelList();
    // After undo or redo: the list, its selection and the rows show the
    // levels as they now are.
    void showRestoredLevels();
    // The grown tree goes (the view is not redrawn here), and the status line
    // says there is none.
    void forgetGrownTree();

    // Places the controls where the window's font needs more room than the
    // design gives, and returns the least size that shows the page whole.
    QSize fitToFont();
    // Fills the page of `size` with the rows below the bevel.
    void placeRows(QSize size);

    // The controls; at the right, the name each has in the window design.
    QLabel* levelCaption = nullptr;       // Label1, "Level:"
    QListWidget* levelList = nullptr;     // ListBox1
    QPushButton* addButton = nullptr;     // BitBtn5
    QPushButton* deleteButton = nullptr;  // BitBtn6
    QPushButton* growButton = nullptr;    // BitBtn10
    QCheckBox* autoGrowBox = nullptr;     // (beyond the design)
    QFrame* bevel = nullptr;              // Bevel1
    PropertyPage* propertyPage = nullptr;

  signals:
    // Grow has shown what it grew on the status line, whose text may now
    // need a wider window.
    void grown();

  private:
    int selectedLevelItem() const;
    void selectLevelItem(int index);
    // Which seed an unkept seed box gives: a fresh one, as Grow takes, or
    // the one the tree on screen grew from.
    enum class SeedChoice { kFresh, kShown };
    // Grows the levels as they are stored, from the seed on the status line.
    void growTree(SeedChoice choice);
    void levelEdited();

    Model& model_;
    Dialogs& dialogs_;
    DescriptionHistory& history_;
    StatusLine& status_line_;
    ViewPane& view_pane_;
    // Where the property rows start, below the bevel.
    int rows_top_;
    // A change waits for its automatic Grow.
    bool auto_grow_pending_ = false;
};

}  // namespace vimble::ui
