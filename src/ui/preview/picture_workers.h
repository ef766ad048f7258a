#pragma once
// The full picture of a large tree drawn on several threads at once. A
// software renderer sets up every triangle on the thread that draws it, so
// one context takes half a second over the millions of triangles of a
// 30,000-branch tree, however many cores the machine has. Here each thread
// has a context of its own that shares the widget's buffers and pictures,
// and draws a share of the triangles, in the order one drawing takes them,
// into a picture of its own with its depths; the widget's thread then lays
// the pictures over its framebuffer, taking at each pixel the nearest share
// and, of equal ones, the first, as one drawing would. The picture is the
// one a single context draws, pixel for pixel.
//
// The threads draw while the window goes on with its events; they tell the
// widget when the picture is done through its event loop.

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/preview/preview_camera.h"
#include "ui/preview/preview_gpu_mesh.h"

class QObject;

namespace vimble::ui {

class PictureWorker;
struct PictureProgress;

class PictureWorkers {
  public:
    // What the shares draw from: objects of the widget's context.
    struct Scene {
        std::vector<GpuMesh::PartBuffers> wood;
        std::vector<GpuMesh::PartBuffers> leaves;
        GLuint bark = 0;
        GLuint bark_normal = 0;
        GLuint leaf = 0;  // 0: the leaves are not drawn
        // The wood without the backs of its faces, as the widget draws it.
        bool one_sided_wood = false;
    };

    // Starts `count` threads whose contexts share the objects of `share`;
    // `done` is called on the thread of `receiver`, which must outlive these
    // workers, each time a picture is done. Nothing when the platform
    // has no contexts for other threads or one cannot be made.
    static std::unique_ptr<PictureWorkers> start(QOpenGLContext& share, int count,
                                                 QObject* receiver, std::function<void()> done);
    // Stops the threads; what they made goes with their contexts. Needs the
    // widget's context current, for what overlay() made in it.
    ~PictureWorkers();
    PictureWorkers(const PictureWorkers&) = delete;
    PictureWorkers& operator=(const PictureWorkers&) = delete;

    int count() const { return static_cast<int>(workers_.size()); }

    // Draws from `scene` from now on; a picture in the making is given up
    // first. `scene` must live until the next setScene or forgetScene.
    void setScene(Scene scene);
    // Drops the scene, before its buffers go; a picture in the making is
    // given up first.
    void forgetScene();

    // Starts a picture of the scene through `cam`, `width` x `height`
    // device pixels, each thread drawing its share: the wood's triangles,
    // then the leaves', as drawTriangles takes them.
    void draw(const PreviewCamera& cam, int width, int height);
    // Whether the last picture started is done.
    bool ready() const;
    // Returns once it is.
    void wait();
    // Gives the picture in the making up and returns once no thread draws.
    void cancel();
    // Gives it up without waiting: the threads draw no more of it.
    void abandon();

    // Lays the last picture, which must be ready, over the framebuffer bound
    // in the current context (the widget's) with depth testing: where the
    // framebuffer is nearer (the ground grid), it stays.
    void overlay(QOpenGLExtraFunctions& f);

  private:
    PictureWorkers() = default;
    bool buildOverlay();

    std::shared_ptr<PictureProgress> progress_;
    std::vector<std::unique_ptr<PictureWorker>> workers_;
    Scene scene_;
    std::unique_ptr<QOpenGLShaderProgram> overlay_;
    QOpenGLVertexArrayObject empty_vao_;
};

}  // namespace vimble::ui
