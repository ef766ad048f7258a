#pragma once
// The OpenGL side of the shaded preview: the wood and leaf meshes in vertex
// buffers, drawn with one directional light and a soft ambient over a ground
// grid, through the wireframe's own projection (PreviewCamera). The wood
// wears the program's bark picture and its relief, the leaves the tree's
// leaf picture cut by its alpha: the pictures and texture coordinates the
// planted model carries, so the window shows what an engine will.
//
// A QOpenGLWidget rather than Qt Quick 3D: the preview is one more widget
// beside the wireframe in a Widgets window, needs a few draw calls per mesh
// from buffers filled once per Grow, and must fall back to a line of text
// where no OpenGL can be had. Qt Quick 3D would bring a second UI stack
// (QML, a scene graph and its own render thread) into the window, needs a
// newer OpenGL or Vulkan through its RHI, and hides the buffer layout that
// keeps a tree of millions of corners cheap to upload.
//
// However large the tree, no step here keeps the window's thread for long
// (a software renderer takes half a second to draw a tree of millions of
// triangles, a tenth to make its buffers): the buffers are made a part at
// a time between the window's events, the pictures come with their mipmaps
// made, and a tree with a light level (light_level.h) is drawn light
// directly while its view moves, and once it is still, drawn into a picture
// of its own, first light, then in full, each shown when it is whole. The
// full picture is drawn by several threads at once (picture_workers.h), or
// where the platform has no contexts for them, here in steps of some 30 ms
// between the window's events. Until then the last whole picture stays
// where it still fits the view.
//
// The wood of a large tree, light or full, is drawn without the backs of
// its faces, as an engine draws the planted file's one-sided bark: the
// backs cost a software renderer a third of a still picture of a
// 30,000-branch tree, and show only along twigs thinner than a pixel,
// where a back face may cover a pixel's centre that the front face misses.
// A small tree keeps both sides: they cost little, and a bend in a branch,
// which winds part of a tube inside out, shows whole.
//
// In the wind (setWind) the meshes move in the vertex shader from the wind
// data the tree was prepared with; a tree with a light level is drawn light
// all the while, since the full tree could not follow.

#include <QOpenGLBuffer>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>

#include "export/mesh/tree_mesh.h"
#include "ui/preview/picture_workers.h"
#include "ui/preview/prepared_tree.h"
#include "ui/preview/preview_camera.h"
#include "ui/preview/preview_gpu_mesh.h"
#include "view/view_state.h"

namespace vimble::ui {

class PreviewRenderer : public QOpenGLWidget {
    Q_OBJECT
  public:
    PreviewRenderer(const QSurfaceFormat& format, QWidget* parent);
    ~PreviewRenderer() override;

    // Shows this tree from now on, dropping the last one's buffers, and puts
    // it into the graphics card a part at a time, from now or once the
    // context is made; a tree of one part goes in at once. The meshes stay
    // here as well: a widget that moves to another window gets a new
    // context and fills it again.
    void setTree(PreparedTree tree);
    // The meshes shown, as given to setTree.
    const TreeMesh& tree() const { return tree_.mesh; }
    // A change of turn, tilt, zoom or offset: a tree with lighter meshes is
    // drawn light until the view has stood still for kSettleMs, then in full.
    void setView(const ViewState& view);
    // Off: every frame is drawn in full at once (for measuring).
    void setLightWhileMoving(bool on) { light_while_moving_ = on; }
    bool drawingLight() const;
    // How many threads draw the full picture of a large tree; 0 draws it
    // here. Takes effect with the next tree put in.
    void setPictureThreads(int threads) { picture_threads_ = threads; }
    // How many do draw it now: 0 until a large tree is in and while they
    // cannot be had.
    int pictureThreads() const;

    // The wind moves the tree, if it was prepared with wind data, as it
    // blows at `seconds`; the picture is drawn again at each change.
    void setWind(bool on);
    void setWindTime(double seconds);
    bool windBlowing() const { return wind_ && tree_.has_wind; }

    // Whether the picture of the tree and view given is not whole yet: the
    // tree is going into the graphics card, the view has not settled, or
    // the full picture is still being drawn.
    bool busy() const;
    // How much of the tree is in the graphics card, 0..100.
    int uploadPercent() const;

    static constexpr std::size_t kLightAbove = kLightAboveTriangles;
    static constexpr int kSettleMs = 300;

    // True once initializeGL found the context too old or a shader would
    // not build; the widget then draws nothing.
    bool failed() const { return failed_; }

  signals:
    // initializeGL could not set up the drawing.
    void unusable();
    // busy() or uploadPercent() may have changed.
    void progressed();

  protected:
    void initializeGL() override;
    void paintGL() override;

  private:
    enum class Detail { kLight, kFull };
    // What a picture was drawn for.
    struct PictureKey {
        uint64_t tree = 0;
        double turn = 0, tilt = 0, zoom = 0, offset_x = 0, offset_y = 0;
        int width = 0, height = 0;  // device pixels
        bool operator==(const PictureKey&) const = default;
        bool sameView(const PictureKey& o) const {
            return turn == o.turn && tilt == o.tilt && zoom == o.zoom && offset_x == o.offset_x &&
                   offset_y == o.offset_y;
        }
    };
    // A picture drawn off screen, whole or in the making.
    struct Frame {
        std::unique_ptr<QOpenGLFramebufferObject> target;
        PictureKey key;
        Detail detail = Detail::kLight;
        bool whole = false;
    };

    // The programs of a mesh: its drawing, and the drawing in the wind.
    struct MeshPrograms {
        std::unique_ptr<QOpenGLShaderProgram> still;
        std::unique_ptr<QOpenGLShaderProgram> windy;
    };

    bool buildPrograms();
    // The program of `programs` to draw with, bound, its pictures' units set.
    QOpenGLShaderProgram* programOf(MeshPrograms& programs, bool windy);
    // Whether the wind moves the meshes of `detail`: those that carry the
    // wind data.
    bool windMoves(Detail detail) const;
    void uploadStep();
    void startPictureWorkers();
    void picturesDone();
    void showWorkersPicture();
    void uploadGrid();
    void uploadTextures();
    void releaseMeshes();
    PreviewCamera camera() const;
    PictureKey pictureKey() const;
    bool bigTree() const { return tree_.has_light && light_while_moving_; }
    bool shownWhole(Detail detail) const;
    void setUniforms(QOpenGLShaderProgram& program, const PreviewCamera& cam, bool windy);
    void useWood(const PreviewCamera& cam, Detail detail);
    bool useLeaves(const PreviewCamera& cam, Detail detail);
    void drawFullAtOnce(const PreviewCamera& cam);
    void drawGrid(const PreviewCamera& cam);
    void drawScene(const PreviewCamera& cam, Detail detail);
    void drawTriangles(const PreviewCamera& cam, Detail detail, std::size_t first,
                       std::size_t count);
    void keepShownPicture();
    void showKeptPicture();
    void pictureStep();
    void releaseGl();
    void fail();

    PreparedTree tree_;
    uint64_t tree_serial_ = 0;
    bool moving_ = false;
    bool light_while_moving_ = true;
    bool wind_ = false;
    float wind_time_ = 0;
    QTimer* settle_ = nullptr;
    ViewState view_;
    bool failed_ = false;

    // The bark's pictures, painted beside the window's thread when the
    // renderer is made.
    std::shared_future<BarkMips> bark_mips_;

    // Putting the tree in: how far it has got.
    QTimer* upload_timer_ = nullptr;
    bool uploaded_ = false;
    bool upload_begun_ = false;
    std::size_t upload_total_ = 0;
    std::size_t upload_done_ = 0;

    // The last whole picture, and the next in the making.
    Frame shown_;
    Frame drawing_;
    bool drawing_ground_ = false;   // whether the ground is in it
    std::size_t drawing_next_ = 0;  // triangles drawn, the wood's first
    QTimer* picture_timer_ = nullptr;

    std::unique_ptr<QOpenGLShaderProgram> grid_program_;
    MeshPrograms wood_program_;
    // The bark without its relief, for the light drawing.
    MeshPrograms flat_wood_program_;
    MeshPrograms leaf_program_;
    // Whether the light wood, full wood and leaf programs have drawn in
    // this context. A software renderer builds machine code for a program
    // the first time it draws, which takes as long as drawing a good part
    // of a tree; a step that does it draws little else.
    bool drew_with_[3] = {};
    // How many triangles a step of each of those programs draws: their
    // costs differ, the wood's triangles being larger than the leaves'.
    std::size_t triangles_per_step_[3] = {};
    // The bark never changes: it is uploaded with each context.
    std::unique_ptr<QOpenGLTexture> bark_;
    std::unique_ptr<QOpenGLTexture> bark_normal_;
    std::unique_ptr<QOpenGLTexture> leaf_;
    GpuMesh wood_;
    GpuMesh leaves_;
    GpuMesh light_wood_;
    GpuMesh light_leaves_;
    QOpenGLVertexArrayObject grid_vao_;
    QOpenGLBuffer grid_buffer_{QOpenGLBuffer::VertexBuffer};
    int grid_vertex_count_ = 0;
    QMetaObject::Connection context_gone_;

    // The threads that draw the full picture, once a large tree is in.
    int picture_threads_ = 0;
    bool workers_tried_ = false;
    std::unique_ptr<PictureWorkers> workers_;
    // What the picture they draw now, or drew last, is of.
    PictureKey workers_key_;
    bool workers_started_ = false;
};

}  // namespace vimble::ui
