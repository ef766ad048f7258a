#pragma once
// The leaf shape editor TLeafset: a modal window in which the user places the
// user leaf's outline points on a 200 x 200 pixel area around a base point
// that marks where the leaf sits on the branch. Each point is a marker the
// user drags; two popup menus add, centre and remove points and control the
// grid. The rules live in LeafOutline and the grid functions; the window
// keeps one marker per point and draws the leaf. Handlers carry the names of
// the window design.

#include <QDialog>
#include <QPixmap>
#include <map>
#include <optional>

#include "edit/leaf_grid.h"
#include "edit/leaf_outline.h"
#include "ui/platform/dialogs.h"
#include "ui/editors/editors.h"
#include "ui/settings/program_settings.h"

class QAction;
class QMenu;
class QMimeData;
class QPainter;
class QPushButton;

namespace vimble::ui {

class tlfpoint;

inline constexpr const char* kLeafsetCaption = "Leafset";
inline constexpr const char* kLeafsetFullCaption = "Leafset - at most 7 points";

class TLeafset : public QDialog, public LeafShapeEditing {
    Q_OBJECT
  public:
    // The grid settings are read and changed in `grid`, so whatever the user
    // sets is what the settings file keeps. `grid` and `dialogs` must outlive
    // the window.
    TLeafset(LeafGridSettings& grid, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TLeafset() override;

    // LoadLeafShape, the window shown modally, StoreLeafShape.
    std::optional<TLeafShape> editLeafShape(const TLeafShape& user_leaf) override;

    // The point list; markers are those of this window.
    tlfpoint* BasePoint() const;
    tlfpoint* SelectedPoint() const;
    void MovePoint(tlfpoint* marker, int x, int y);
    // Nothing when the outline already holds the most points a leaf keeps.
    tlfpoint* InsertPoint(int n, int x, int y);
    void RemovePoint(tlfpoint* marker);
    void ClearPoints();
    int CountPoints() const;
    tlfpoint* PointAt(int n) const;
    int IndexOfPoint(const tlfpoint* marker) const;
    void LoadLeafShape(const TLeafShape& shape);
    std::optional<TLeafShape> StoreLeafShape();
    const LeafOutline& outline() const { return outline_; }

    // Events. (x, y) are measured from the control under the pointer.
    bool FormDragOver(int x, int y) const;
    void FormDragDrop(tlfpoint* dragged, int x, int y);
    void Image1DragDrop(tlfpoint* dragged, tlfpoint* target, int x, int y);
    void Image1MouseMove(tlfpoint* marker);
    void showPointMenu(tlfpoint* marker, const QPoint& global_pos);
    // The marker a drag carries, if it is one of this window's.
    tlfpoint* draggedMarker(const QMimeData* drag_data) const;

    // Menu commands.
    void Addpoint1Click();
    void Addpoint2Click();
    void Centerpoint1Click();
    void MenuItem4Click();
    void GridClick();
    void Snap1Click();
    void set1Click();
    void BitBtn1Click();

    // The window's menu and the markers' menu, named as designed.
    QMenu* PopupMenu1 = nullptr;
    QAction* Addpoint1 = nullptr;
    QAction* Movetocenter1 = nullptr;
    QAction* Removepoint1 = nullptr;
    QAction* Grid1 = nullptr;
    QAction* Snaptogrid1 = nullptr;
    QAction* set1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Addpoint2 = nullptr;
    QAction* Centerpoint1 = nullptr;
    QAction* MenuItem4 = nullptr;
    QAction* Grid2 = nullptr;
    QAction* Snap1 = nullptr;
    QAction* set2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    // The marker pictures of outline points and of the base point.
    QPixmap Image1;
    QPixmap Image2;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void buildForm();
    QMenu* buildMenu(QAction*& add, QAction*& centre, QAction*& remove, QAction*& grid,
                     QAction*& snap, QAction*& set);
    void FormCreate();
    void DrawLeaf(QPainter& painter) const;
    void showGridChecks();
    GridSnap snap() const;
    // Makes the markers match the point list: one per point, where it stands.
    void syncMarkers();
    tlfpoint* markerOf(std::optional<LeafOutline::PointId> id) const;
    void addPointAfter(int n, int x, int y);

    LeafGridSettings& grid_;
    Dialogs& dialogs_;
    LeafOutline outline_;
    std::map<LeafOutline::PointId, tlfpoint*> markers_;
};

}  // namespace vimble::ui
