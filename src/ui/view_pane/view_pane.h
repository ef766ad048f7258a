#pragma once
// The view pane, the left of the main window: the grown tree as a wireframe
// or, when chosen, the shaded preview in its place; the turn and tilt bars
// along its lower left edge; the view's menu on a right click; and the
// mouse: a left drag turns and tilts, a middle drag moves the picture, the
// wheel zooms about the pointer. It holds the view state (angles, zoom,
// offset) that the window keeps between runs.

#include <QPoint>
#include <QPointF>
#include <QWidget>
#include <initializer_list>
#include <optional>

#include "export/plant_options.h"
#include "view/view_state.h"

class QAction;
class QMenu;
class QScrollBar;

namespace vimble::ui {

class Dialogs;
class HelpSystem;
class PreviewView;
class ViewArea;
struct Model;

class ViewPane : public QWidget {
    Q_OBJECT
  public:
    // `model`, `dialogs` and `help` must outlive the pane.
    ViewPane(const Model& model, Dialogs& dialogs, HelpSystem& help, QWidget* parent = nullptr);

    const ViewState& viewState() const { return view_; }

    // Sets the geometry and places the view and the bars in it at once, also
    // while the pane is hidden (when Qt would defer the resize event).
    void placeAt(const QRect& rect);

    // The grown tree changed: the view draws it at the next paint, whatever
    // "Auto" is, and the preview, when shown, follows.
    void drawTree();

    // The view as the settings file keeps it, at start-up and at the end.
    void restoreView(const ViewState& stored);
    ViewState viewToKeep() const;

    // The leaves as Plant makes them, outlines or cards: the preview shows
    // them so from now on.
    void showLeafForm(LeafForm form);

    // Commands of the whole window (undo and redo) at the end of the menu,
    // so that they can be found at all in a window without a menu bar.
    void addMenuCommands(std::initializer_list<QAction*> commands);

    // The bars: turn (across) and tilt (upright), position p standing for
    // the angle p * pi / 10.
    void turnBarChanged(int position);
    void tiltBarChanged(int position);

    // The items of the view's menu, each handler named after its caption.
    // The menu has already reversed the check mark of "Draw width", "Auto",
    // "Shaded preview" and "Wind" when their handlers run.
    void userViewClicked();
    void perspectiveClicked();
    void sideViewClicked();
    void topViewClicked();
    void zoomClicked();
    void drawWidthClicked();
    void redrawClicked();
    // "set": the view as it is now becomes the user view.
    void setUserViewClicked();
    // "Auto": redraw whenever the view is uncovered, or only on commands.
    void autoRedrawClicked();
    // "Fit": frames the whole grown tree in the view.
    void fitClicked();
    // "Shaded preview": the preview in the wireframe's place, or back.
    void shadedPreviewClicked();
    // "Wind": the preview moves the tree in the wind, as the wind data of a
    // planted glb file moves it; only while the preview shows.
    void windClicked();

    // The mouse on the view.
    void viewDragged(QPoint delta);
    void viewPanned(QPoint delta);
    void viewWheeled(QPointF at, int eighths);

    // The controls; at the right, the name each has in the window design.
    ViewArea* viewArea = nullptr;            // ViewArea1
    PreviewView* preview = nullptr;          // (beyond the design)
    QScrollBar* turnBar = nullptr;           // ScrollBar1
    QScrollBar* tiltBar = nullptr;           // ScrollBar2
    QMenu* viewMenu = nullptr;               // PopupMenu1
    QAction* userViewAction = nullptr;       // Userview1
    QAction* perspectiveAction = nullptr;    // Perspective1
    QAction* sideViewAction = nullptr;       // Side1
    QAction* topViewAction = nullptr;        // Top1
    QAction* zoomAction = nullptr;           // Zoom1
    QAction* drawWidthAction = nullptr;      // Width1
    QAction* redrawAction = nullptr;         // Redraw1
    QAction* setUserViewAction = nullptr;    // set1
    QAction* blankAction = nullptr;          // N2, the first of the blank items
    QAction* autoRedrawAction = nullptr;     // Autoredraw1
    QAction* fitAction = nullptr;            // (beyond the design)
    QAction* shadedPreviewAction = nullptr;  // (beyond the design)
    QAction* windAction = nullptr;           // (beyond the design)

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildViews();
    void buildBars();
    void buildMenu();
    void placeBars();
    void showViewMenu(QWidget* over, const QPoint& pos);
    // Puts both bars at the view's angles; a bar that moves redraws through
    // its change handler and rounds its angle to the bar's step.
    void moveBarsToAngles();
    // The bars show the angles the mouse set, without their change handlers
    // rounding them to the bars' steps.
    void showAnglesOnBars();
    // Whether the grown tree seen through `view` still fits the drawing's
    // 16-bit coordinates: a turn, move or zoom beyond that is not taken.
    bool fitsDrawing(const ViewState& view) const;
    void updatePreview();

    const Model& model_;
    Dialogs& dialogs_;
    HelpSystem& help_;
    ViewState view_;
    // What the preview shows, to tell when the grown tree has moved on.
    struct PreviewStamp {
        std::size_t segments = 0;
        int32_t branches = 0;
        double tip_x = 0, tip_y = 0, tip_z = 0;
        friend bool operator==(const PreviewStamp&, const PreviewStamp&) = default;
    };
    std::optional<PreviewStamp> preview_stamp_;
    PreviewStamp previewStamp() const;
};

}  // namespace vimble::ui
