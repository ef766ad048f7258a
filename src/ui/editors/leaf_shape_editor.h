#pragma once
// The leaf shape editor TLeafset: a modal window in which the user places the
// user leaf's outline points on a 200 x 200 pixel area around a base point
// that marks where the leaf sits on the branch. Each point is a marker the
// user drags; two popup menus add, centre and remove points and control the
// grid. The rules live in LeafOutline and the grid functions; the window
// keeps one marker per point and draws the leaf.

#include <QDialog>
#include <QPixmap>
#include <map>
#include <optional>

#include "edit/leaf_grid.h"
#include "edit/leaf_outline.h"
#include "ui/editors/editors.h"
#include "ui/platform/dialogs.h"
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

    // Events. (x, y) are measured from the control under the pointer: the
    // window, or the marker a drop lands on. A drop is taken only inside the
    // leaf area.
    bool canDropAt(int x, int y) const;
    // A marker dropped on the leaf area, or on another marker.
    void markerDropped(tlfpoint* dragged, int x, int y);
    void markerDroppedOnMarker(tlfpoint* dragged, tlfpoint* target, int x, int y);
    // The mouse over a marker selects it for the marker menu's commands.
    void markerHovered(tlfpoint* marker);
    void showPointMenu(tlfpoint* marker, const QPoint& global_pos);
    // The marker a drag carries, if it is one of this window's.
    tlfpoint* draggedMarker(const QMimeData* drag_data) const;

    // Menu commands, named after their captions. Both menus show the same
    // items; "Add point" differs between them, "Move to center" and "Remove
    // point" act only in the marker menu, the rest are shared.
    void areaAddPointClicked();    // a new last point at the area's corner
    void markerAddPointClicked();  // a new point after the selected marker
    void moveToCenterClicked();
    void removePointClicked();
    void gridClicked();
    void snapToGridClicked();
    void gridSetupClicked();  // "set..."
    void closeClicked();

    // The menu of the leaf area, where no marker is under the mouse, and the
    // menu of the markers.
    QMenu* areaMenu = nullptr;
    QAction* areaAddPointAction = nullptr;
    QAction* areaMoveToCenterAction = nullptr;
    QAction* areaRemovePointAction = nullptr;
    QAction* areaGridAction = nullptr;
    QAction* areaSnapAction = nullptr;
    QAction* areaGridSetupAction = nullptr;
    QMenu* markerMenu = nullptr;
    QAction* markerAddPointAction = nullptr;
    QAction* markerMoveToCenterAction = nullptr;
    QAction* markerRemovePointAction = nullptr;
    QAction* markerGridAction = nullptr;
    QAction* markerSnapAction = nullptr;
    QAction* markerGridSetupAction = nullptr;
    QPushButton* closeButton = nullptr;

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
    // The base point's marker at the area's centre, and the grid interval
    // made usable.
    void placeBasePoint();
    void DrawLeaf(QPainter& painter) const;
    void showGridChecks();
    GridSnap snap() const;
    // Makes the markers match the point list: one per point, where it stands.
    void syncMarkers();
    tlfpoint* markerOf(std::optional<LeafOutline::PointId> id) const;
    void addPointAfter(int n, int x, int y);

    LeafGridSettings& grid_;
    Dialogs& dialogs_;
    // The marker pictures of outline points and of the base point.
    QPixmap outline_picture_;
    QPixmap base_picture_;
    LeafOutline outline_;
    std::map<LeafOutline::PointId, tlfpoint*> markers_;
};

}  // namespace vimble::ui
