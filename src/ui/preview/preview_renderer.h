#pragma once
// The OpenGL side of the shaded preview: the wood and leaf meshes in vertex
// buffers, drawn with one directional light and a soft ambient over a ground
// grid, through the wireframe's own projection (PreviewCamera). The wood
// wears the program's bark picture and its relief, the leaves the tree's
// leaf picture cut by its alpha: the pictures and texture coordinates the
// planted model carries, so the window shows what an engine will.
//
// A QOpenGLWidget rather than Qt Quick 3D: the preview is one more widget
// beside the wireframe in a Widgets window, needs a single draw call per
// mesh from buffers filled once per Grow, and must fall back to a line of
// text where no OpenGL can be had. Qt Quick 3D would bring a second UI stack
// (QML, a scene graph and its own render thread) into the window, needs a
// newer OpenGL or Vulkan through its RHI, and hides the buffer layout that
// keeps a tree of millions of corners cheap to upload.

#include <QOpenGLBuffer>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>
#include <QTimer>
#include <cstddef>
#include <memory>
#include <vector>

#include "export/pictures/picture.h"
#include "export/mesh/tree_mesh.h"
#include "tree/leaf_shape.h"
#include "ui/preview/preview_grid.h"
#include "view/view_state.h"

namespace vimble::ui {

class PreviewRenderer : public QOpenGLWidget {
    Q_OBJECT
  public:
    PreviewRenderer(const QSurfaceFormat& format, QWidget* parent);
    ~PreviewRenderer() override;

    // Keeps the meshes and puts them into the graphics card's buffers, at
    // once when the context exists, otherwise when it is made. The meshes
    // stay here as well: a widget that moves to another window gets a new
    // context and fills it again. The leaf picture is painted again when
    // the tree's leaf outline differs from the last one's.
    void setTree(TreeMesh mesh);
    // The meshes shown, as given to setTree.
    const TreeMesh& tree() const { return mesh_; }
    // A change of turn, tilt or zoom: a tree of more than kLightAbove
    // triangles is drawn light (fewer rings and sides, a quarter of the leaves)
    // until the view has stood still for kSettleMs, then in full. A software
    // renderer draws a tree of millions of triangles a few times a second,
    // too slow to follow a drag.
    void setView(const ViewState& view);
    // Off: every frame is drawn in full (for measuring).
    void setLightWhileMoving(bool on) { light_while_moving_ = on; }
    bool drawingLight() const;

    static constexpr std::size_t kLightAbove = 400'000;
    static constexpr int kSettleMs = 300;

    // True once initializeGL found the context too old or a shader would
    // not build; the widget then draws nothing.
    bool failed() const { return failed_; }

  signals:
    // initializeGL could not set up the drawing.
    void unusable();

  protected:
    void initializeGL() override;
    void paintGL() override;

  private:
    struct GpuMesh {
        QOpenGLVertexArrayObject vao;
        QOpenGLBuffer vertices{QOpenGLBuffer::VertexBuffer};
        QOpenGLBuffer indices{QOpenGLBuffer::IndexBuffer};
        int index_count = 0;
    };

    bool buildPrograms();
    void upload();
    void uploadMesh(std::unique_ptr<GpuMesh>& gpu, const Mesh& mesh);
    void uploadGrid();
    void drawMesh(const std::unique_ptr<GpuMesh>& gpu);
    void releaseGl();
    void fail();

    TreeMesh mesh_;
    Mesh light_wood_;
    Mesh light_leaves_;
    bool moving_ = false;
    bool light_while_moving_ = true;
    QTimer* settle_ = nullptr;
    GroundGrid grid_;
    double reach_ = 1;
    ViewState view_;
    bool uploaded_ = false;
    bool failed_ = false;
    // The leaf picture of mesh_.leaf_outline, kept for a new context.
    Picture leaf_picture_;
    TLeafShape leaf_picture_of_;
    bool leaf_painted_ = false;
    bool leaf_uploaded_ = false;

    std::unique_ptr<QOpenGLShaderProgram> grid_program_;
    std::unique_ptr<QOpenGLShaderProgram> wood_program_;
    // The bark without its relief, for the light drawing.
    std::unique_ptr<QOpenGLShaderProgram> flat_wood_program_;
    std::unique_ptr<QOpenGLShaderProgram> leaf_program_;
    // The bark never changes: it is painted and uploaded with each context.
    std::unique_ptr<QOpenGLTexture> bark_;
    std::unique_ptr<QOpenGLTexture> bark_normal_;
    std::unique_ptr<QOpenGLTexture> leaf_;
    std::unique_ptr<GpuMesh> wood_;
    std::unique_ptr<GpuMesh> leaves_;
    std::unique_ptr<GpuMesh> light_wood_gpu_;
    std::unique_ptr<GpuMesh> light_leaves_gpu_;
    QOpenGLVertexArrayObject grid_vao_;
    QOpenGLBuffer grid_buffer_{QOpenGLBuffer::VertexBuffer};
    int grid_vertex_count_ = 0;
    QMetaObject::Connection context_gone_;
};

}  // namespace vimble::ui
