#pragma once
// The shaded preview of the planted tree: the wood and leaf meshes that
// Plant writes next, shaded, seen through the wireframe's turn, tilt, zoom
// and offset so that switching between the two views keeps the tree in place.
//
// Whether a context of the required version can be made is tried on a
// surface of its own when the preview is made, and the OpenGL part is made
// then too, hidden until the preview is first shown. It must be in the
// window before the window is first shown: Qt gives a window that holds an
// OpenGL widget a surface of its own kind when it makes it, and a window
// shown already is made again for one (a new window on the screen, blank
// while the preview sets up). Where no such context can be made, no OpenGL
// part is made, the window stays a plain Widgets window and the preview is
// one line of text.
//
// A tree is meshed on a thread of its own (preview_mesher.h) and put into
// the graphics card in slices (preview_renderer.h), so that the window
// never waits for it; until it shows, the last picture stays, and a line
// says what is being done when that takes long. A newer tree replaces one
// on its way.
//
// In the wind (setWind) the tree moves as the wind data of the planted glb
// file moves it (preview_wind.h), about thirty frames a second while the
// preview shows; without it nothing runs between the window's events.
//
// The view follows the window's ViewState through setView(). A drag with
// the left button is handed out as scroll bar steps, so that the window's
// scroll bars and both views stay the single source of the angles; a drag
// with the middle button and the wheel are handed out as the wireframe's
// view area hands them out, for the window to pan and zoom both views.

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QSurfaceFormat>
#include <QWidget>
#include <memory>
#include <optional>

#include "export/mesh/tree_mesh.h"
#include "export/plant_options.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"
#include "view/view_state.h"

class QLabel;
class QStackedLayout;
class QTimer;

namespace vimble::ui {

class PreviewMesher;
class PreviewRenderer;
struct MeshOutcome;

inline constexpr const char* kNoOpenGlText = "Shaded preview unavailable: no OpenGL 3.3 context";
// The start of the line shown when the grown tree cannot be meshed; the
// error's own text follows.
inline constexpr const char* kCannotShadeText = "The tree cannot be shaded: ";
// The progress line while a tree is meshed, and while it goes into the
// graphics card (%1 the percentage).
inline constexpr const char* kMeshingText = "Meshing the tree...";
inline constexpr const char* kLoadingText = "Loading the tree: %1 %";
// The progress line shows once a tree has been on its way this long; a
// small tree shows before that, without it.
inline constexpr int kProgressAfterMs = 150;
// Mouse travel, in pixels, that makes one step of a scroll bar.
inline constexpr int kDragStepPixels = 24;
// The wind's frames, some thirty a second.
inline constexpr int kWindFrameMs = 33;

class PreviewView : public QWidget {
    Q_OBJECT
  public:
    // OpenGL 3.3 core with a depth buffer.
    static QSurfaceFormat requiredFormat();

    // `format` is what the context must offer at least; tests ask for one
    // that no driver has to see the fallback.
    explicit PreviewView(QWidget* parent = nullptr,
                         const QSurfaceFormat& format = requiredFormat());
    // Waits for a tree being meshed.
    ~PreviewView() override;

    // Shows these meshes from now on, once they are prepared and in the
    // graphics card.
    void setTree(TreeMesh wood_and_leaves);
    // Meshes the grown tree with a copy of `rnd`, so that the preview shows
    // what Plant, drawing from `rnd` itself, writes next, and shows it. The
    // tree is copied: it may change at once. A tree the export would refuse
    // shows kCannotShadeText and the error.
    void showTreeOf(const SegmentList& segments, const LevelList& levels, const LeafShapes& shapes,
                    const Random& rnd);
    // The leaves as Plant makes them, outlines or cards; the next
    // showTreeOf meshes them so. The tree shown now keeps its leaves: the
    // preview holds its meshes, not the tree they were made from.
    void setLeafForm(LeafForm form) { leaf_form_ = form; }
    LeafForm leafForm() const { return leaf_form_; }
    // The wind blows through the tree or not. The wind needs the tree's wind
    // data, which the next showTreeOf makes: true when the tree shown, or
    // on its way, was meshed without and must be given again.
    bool setWind(bool on);
    bool wind() const { return wind_; }
    // Whether the wind's frames run now: in the wind, with a tree, shown.
    bool windAnimating() const;
    // The picture as the wind has moved the tree after `seconds`; the
    // frames set it from a clock of their own.
    void setWindTime(double seconds);
    // The turn, tilt, zoom and offset to draw with; the size is the widget's own.
    void setView(const ViewState& view);

    // Whether a context of the format can be made here. Tried once, when
    // the preview is made, without showing anything.
    bool glAvailable();
    // Whether the last tree and view given are not shown in full yet: the
    // tree is being meshed or loaded, or its picture drawn.
    bool busy() const;
    // The line shown in place of the tree; empty while the tree shows.
    QString message() const;
    // The progress line; empty while none shows.
    QString progress() const;
    // How long a tree is on its way before the progress line shows;
    // kProgressAfterMs unless set.
    void setProgressDelay(int ms);
    // What the preview shows now, as an image of its size.
    QImage grabPicture();

  signals:
    // A drag with the left button: steps of the turn (right is positive)
    // and of the tilt (down is positive), as the scroll bars count them.
    void dragSteps(int turn_steps, int tilt_steps);
    // A drag with the middle button: the pointer's travel in pixels since
    // the last move, as the wireframe reports it, for the picture's offset.
    void panned(QPoint delta);
    // The wheel turned by `eighths` of a degree (angleDelta().y(): 120 a
    // notch, forward positive) over the widget pixel `at`.
    void wheeled(QPointF at, int eighths);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void meshed(MeshOutcome outcome);
    void updateProgress();
    void showRenderer();
    void showMessage(const QString& text);
    void updateWindFrames();

    QSurfaceFormat format_;
    std::optional<bool> gl_available_;
    bool gl_failed_ = false;
    QStackedLayout* stack_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* progress_ = nullptr;
    // Started when a tree is asked for; the progress line may show once
    // it has run out.
    QTimer* progress_delay_ = nullptr;
    PreviewRenderer* renderer_ = nullptr;
    std::unique_ptr<PreviewMesher> mesher_;
    ViewState view_;
    LeafForm leaf_form_ = LeafForm::kOutline;
    bool wind_ = false;
    // Whether the last tree asked for comes with wind data.
    bool meshed_with_wind_ = false;
    QTimer* wind_frames_ = nullptr;
    QElapsedTimer wind_clock_;
    // The button of the drag under way, none between drags; where a left
    // drag's next whole step is counted from, or where a middle drag's
    // pointer last was.
    Qt::MouseButton drag_button_ = Qt::NoButton;
    QPoint drag_from_;
};

}  // namespace vimble::ui
