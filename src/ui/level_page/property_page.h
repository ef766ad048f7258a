#pragma once
// The rows of the Properties page below the level list: three rows of a
// caption, an edit box and a profile thumbnail, a fourth row with the
// "Use absolute angle" box or the leaf type box, and the tab set that picks
// which of the seven groups of fields the rows show. The same controls
// serve every tab; the table of the tabs (edit/property_tabs.h) says what
// they show. Everything typed or drawn goes into the selected level.
//
// The level page places it below the level list and tells it when
// the selection changes (ShowPage, LoadPage). The editors are reached only
// through their interfaces, so tests can script them.

#include <QPointer>
#include <QWidget>
#include <array>

#include "edit/property_tabs.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "ui/editors/editors.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabBar;

namespace vimble::ui {

class DescriptionHistory;
class Dialogs;
class ThumbnailPanel;
class TImageX;

class PropertyPage : public QWidget {
    Q_OBJECT
  public:
    // Where the page starts on the Properties page, below the bevel; the
    // controls keep their designed places measured from the page's top.
    static constexpr int kTop = 100;

    // `levels`, `shapes` and `dialogs` must outlive the page.
    PropertyPage(LevelList& levels, LeafShapes& shapes, Dialogs& dialogs,
                 QWidget* parent = nullptr);

    // The editors the thumbnails and the leaf type box open; until they are
    // set, a click on a thumbnail or "Edit user leaf" opens nothing.
    void setEditors(ProfileEditing* profiles, LeafShapeEditing* leaves);
    // Where the page records each change it makes to a level, as one undo
    // step per thing the user does; none records nothing.
    void setHistory(DescriptionHistory* history) { history_ = history; }
    // Sets the geometry and puts the tab set along the bottom at once, also
    // while the page is hidden (when Qt would defer the resize event).
    void placeAt(const QRect& rect);
    // Grows the rows where the font needs more room than the design gives
    // (at the designed font the design stands), and works out the least
    // size that shows every row of every tab whole.
    void fitToFont();
    QSize minimumContentSize() const { return minimum_size_; }

    int currentTab() const { return current_tab_; }

    // Shows the selected level on the current tab, or no rows when none is
    // selected, after undo or redo changed the levels under the page. What
    // was typed and not stored is dropped, and the focus moves this causes
    // store nothing.
    void reload();

    // Each takes a tab index 0..6; any other index does nothing.
    void ShowPage(int t, bool show);
    void LoadPage(int t);
    // Stores the controls of tab t into the selected level in the tab's
    // order; throws Error at the first field that does not convert or fit.
    void StorePage(int t);
    // Opens the leaf shape editor on the user leaf. True when it gave an
    // outline back, which is then the user leaf.
    bool EditUserLeaf();
    // Opens the profile editor on a thumbnail with the captions of `group`,
    // takes the values back and stores the tab.
    void EditThumbnail(TImageX* thumbnail, int group);

    // Before a command that works on the level list (Grow, Save, Plant):
    // stores what was typed into an edit box and not stored yet. False when
    // that store failed; the user has been told, once, even when leaving the
    // box for `command` has just reported the same failure.
    bool storeTyped(const QWidget* command);
    // Whether an edit box of the tab holds text typed since the last store.
    bool typedSinceStore() const;

    // The tab set picked tab `new_tab`: what was typed goes into the level,
    // then the rows show the new tab.
    void tabChosen(int new_tab);
    // Enter stores the tab, Escape reloads it; true when the key was used.
    bool editKeyPressed(int key);
    // The focus left an edit box: the tab is stored.
    void editLeft();
    // A pick in the leaf type box: storeBeforeLeafType stores the tab (false
    // when that failed), then leafTypeChanged acts on the item picked.
    bool storeBeforeLeafType();
    void leafTypeChanged();
    // A click on the thumbnail of row 0..2 opens the profile editor on it.
    void thumbnailClicked(int row);

    // For each thumbnail row: top, middle, bottom and axis captions for the
    // profile editor, set by ShowPage and emptied when a tab is hidden.
    std::array<ProfileCaptions, kPropertyRowCount> ThumbCaptions;

    // The controls of the three rows, row 0 at the top; at the right, the
    // names they have in the window design.
    std::array<QLabel*, kPropertyRowCount> rowCaptions{};        // lab1..lab3
    std::array<QLineEdit*, kPropertyRowCount> rowEdits{};        // Edit1..Edit3
    std::array<ThumbnailPanel*, kPropertyRowCount> rowPanels{};  // graf1..graf3
    std::array<TImageX*, kPropertyRowCount> rowThumbnails{};     // imagx1, ImagX2, ImagX3
    // The fourth row and the tab set.
    QLabel* leafTypeCaption = nullptr;      // lab4
    QComboBox* leafTypeBox = nullptr;       // ComboBox1
    QCheckBox* absoluteAngleBox = nullptr;  // CheckBox1, "Use absolute angle"
    QTabBar* tabSet = nullptr;              // TabSet1

    static constexpr int kEditUserLeafItem = kLeafTypeCount;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildRows();
    void buildLeafTypeRow();
    void buildTabSet();
    void placeTabSet();

    bool level1Selected() const;
    // StorePage, reporting a failure to the user. False when it failed.
    bool storeReporting(int t);
    // The same for the current tab after the focus moved to `control`: a
    // failure that leaving the edit box for it has just reported is not
    // reported twice.
    bool storeAfterLeaving(const QWidget* control);
    TabValues controlValues() const;
    // Shows the selected level's leaf type in the box, or nothing.
    void showStoredLeafType();
    // Writes the user leaf into level 1's record so it is saved with the
    // level list; on a range error the user leaf goes back to `before`.
    bool keepUserLeaf(const TLeafShape& before);
    void leafTypePicked();

    LevelList& levels_;
    LeafShapes& shapes_;
    Dialogs& dialogs_;
    ProfileEditing* profile_editor_ = nullptr;
    LeafShapeEditing* leaf_editor_ = nullptr;
    DescriptionHistory* history_ = nullptr;
    int current_tab_ = 0;
    QSize minimum_size_;
    // Set while a handler runs: the focus moves that its own hiding, boxes
    // and editors cause are no exits from an edit box.
    bool busy_ = false;
    // The control that took the focus when leaving an edit box last failed
    // to store, so the command behind it does not report the same again.
    QPointer<QWidget> failed_exit_to_;
};

}  // namespace vimble::ui
