#pragma once
// The shaded preview of the planted tree: the wood and leaf meshes that
// Plant writes next, shaded, seen through the wireframe's turn, tilt and
// zoom so that switching between the two views keeps the tree in place.
//
// The OpenGL part is made the first time the preview is shown, after a
// context of the required version has been tried on its own surface. Until
// then the window holding it composes as a plain Widgets window, and where
// no such context can be made the preview is one line of text and the rest
// of the window goes on as before.
//
// The view follows the window's ViewState through setView(); a drag with
// the left button is handed out as scroll bar steps, so that the window's
// scroll bars and both views stay the single source of the angles.

#include <QImage>
#include <QPoint>
#include <QString>
#include <QSurfaceFormat>
#include <QWidget>
#include <optional>

#include "export/plant_options.h"
#include "export/mesh/tree_mesh.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"
#include "view/view_state.h"

class QLabel;
class QStackedLayout;

namespace vimble::ui {

class PreviewRenderer;

inline constexpr const char* kNoOpenGlText = "Shaded preview unavailable: no OpenGL 3.3 context";
// The start of the line shown when the grown tree cannot be meshed; the
// error's own text follows.
inline constexpr const char* kCannotShadeText = "The tree cannot be shaded: ";
// Mouse travel, in pixels, that makes one step of a scroll bar.
inline constexpr int kDragStepPixels = 24;

class PreviewView : public QWidget {
    Q_OBJECT
  public:
    // OpenGL 3.3 core with a depth buffer.
    static QSurfaceFormat requiredFormat();

    // `format` is what the context must offer at least; tests ask for one
    // that no driver has to see the fallback.
    explicit PreviewView(QWidget* parent = nullptr,
                         const QSurfaceFormat& format = requiredFormat());
    ~PreviewView() override;

    // Shows these meshes from now on; they are put into the graphics card's
    // buffers once, here or when the OpenGL part is made.
    void setTree(TreeMesh wood_and_leaves);
    // Meshes the grown tree with a copy of `rnd`, so that the preview shows
    // what Plant, drawing from `rnd` itself, writes next, and shows it. A
    // tree the export would refuse shows kCannotShadeText and the error.
    void showTreeOf(const SegmentList& segments, const LevelList& levels, const LeafShapes& shapes,
                    const Random& rnd);
    // The leaves as Plant makes them, outlines or cards; the next
    // showTreeOf meshes them so. The tree shown now keeps its leaves: the
    // preview holds its meshes, not the tree they were made from.
    void setLeafForm(LeafForm form) { leaf_form_ = form; }
    LeafForm leafForm() const { return leaf_form_; }
    // The turn, tilt and zoom to draw with; the size is the widget's own.
    void setView(const ViewState& view);

    // Whether a context of the format can be made here. Tried once, on the
    // first call, without showing anything.
    bool glAvailable();
    // The line shown in place of the tree; empty while the tree shows.
    QString message() const;
    // What the preview shows now, as an image of its size.
    QImage grabPicture();

  signals:
    // A drag with the left button: steps of the turn (right is positive)
    // and of the tilt (down is positive), as the scroll bars count them.
    void dragSteps(int turn_steps, int tilt_steps);

  protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void startGl();
    void showRenderer();
    void showMessage(const QString& text);

    QSurfaceFormat format_;
    std::optional<bool> gl_available_;
    bool gl_failed_ = false;
    QStackedLayout* stack_ = nullptr;
    QLabel* message_ = nullptr;
    PreviewRenderer* renderer_ = nullptr;
    // Kept until the OpenGL part exists.
    TreeMesh pending_;
    ViewState view_;
    LeafForm leaf_form_ = LeafForm::kOutline;
    std::optional<QPoint> drag_from_;
};

}  // namespace vimble::ui
