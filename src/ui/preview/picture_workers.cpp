/*
 * Draws one picture of the scene on several threads, each with a context that shares buffers and
 * textures with the widget's. PictureWorkers::draw() splits the triangles into one range per
 * worker; a worker draws its range into colour and depth textures of its own, and the last to
 * finish queues a call to the receiver. overlay() then draws from all those textures in the
 * widget's context. A worker holds a single task at a time, so a new one waits for the old;
 * cancel() shortens that wait by having the workers skip what they have not yet begun to draw.
 */
#include "ui/preview/picture_workers.h"

#include <QMetaObject>
#include <QOffscreenSurface>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "ui/preview/mesh_program.h"
#include "ui/preview/preview_shaders.h"

namespace vimble::ui {

// What the threads share with the one that started them: how many are
// still drawing the picture, whether it was given up, and whom to tell.
struct PictureProgress {
    // Set to the number of workers before a picture's first task is given. Each worker takes one
    // off, also when the picture was given up, so it comes back to 0.
    std::atomic<int> drawing{0};
    std::atomic<bool> cancelled{false};
    QObject* receiver = nullptr;
    // Queued to the receiver's thread, so it can arrive after a newer draw() has begun or the
    // picture was given up; ready() tells whether there is a picture to lay over.
    std::function<void()> done;
};

// One thread with its context, its programs, a vertex array for each part
// of the scene, and the picture it draws into.
class PictureWorker : public QThread {
  public:
    // The ranges are in triangles, counted from the start of the wood and from the start of the
    // leaves. A share that straddles the two has both.
    struct Share {
        PreviewCamera cam;
        int width = 0;
        int height = 0;
        std::size_t wood_first = 0, wood_count = 0;
        std::size_t leaf_first = 0, leaf_count = 0;
    };

    PictureWorker(QOpenGLContext& share, std::shared_ptr<PictureProgress> progress)
        : share_(share), progress_(std::move(progress)) {
        // Made here: a surface is made and destroyed on the window's thread.
        surface_.setFormat(share.format());
        surface_.create();
    }

    ~PictureWorker() override {
        // A kStop stored during a task would be overwritten with kNone when that task ends, and
        // wait() would never return. After a failed begin() the slot is empty and no loop runs, so
        // neither wait blocks for long.
        finish();
        {
            const std::lock_guard lock(mutex_);
            task_ = Task::kStop;
        }
        wake_.notify_all();
        wait();
    }

    // Starts the thread and waits until its context is made; false when it
    // could not be.
    bool begin() {
        if (!surface_.isValid())
            return false;
        start();
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return made_.has_value(); });
        return *made_;
    }

    // Passes the address, not a copy: the scene must stay in place and unchanged until the worker
    // has been given another one, or null, and has finished that task.
    void setScene(const PictureWorkers::Scene* scene) {
        give(Task::kScene, [&] { scene_ = scene; });
    }

    void draw(const Share& share) {
        give(Task::kDraw, [&] { share_job_ = share; });
    }

    // Returns once no task is under way.
    void finish() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return task_ == Task::kNone; });
    }

    // Written by the worker's own thread and 0 until it first draws. Read them only once the
    // picture is ready: the countdown in `drawing` puts the write before the read.
    GLuint colour() const { return colour_; }
    GLuint depth() const { return depth_; }

  protected:
    void run() override {
        QOpenGLContext context;
        context.setFormat(share_.format());
        context.setShareContext(&share_);
        // create() can succeed without sharing, and the scene's buffer and texture names would
        // then mean nothing here, so shareContext() is checked as well.
        const bool made = context.create() && context.makeCurrent(&surface_) &&
                          context.shareContext() == &share_ && buildPrograms();
        {
            const std::lock_guard lock(mutex_);
            made_ = made;
        }
        wake_.notify_all();
        if (!made)
            return;
        QOpenGLExtraFunctions& f = *context.extraFunctions();
        for (;;) {
            Task task = Task::kNone;
            {
                // The lock is let go before the work. scene_ and share_job_ need none while task_
                // is set, because give() writes them only once it is kNone again.
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return task_ != Task::kNone; });
                task = task_;
            }
            if (task == Task::kStop)
                break;
            bool last = false;
            if (task == Task::kScene) {
                makeVertexArrays(f);
            } else {
                drawShare(f);
                // Counted before the task ends: whoever waited for the end
                // finds the picture ready.
                last = progress_->drawing.fetch_sub(1) == 1;
            }
            // The last share done: the widget hears of it between its events.
            // It outlives the threads, which it stops before it goes.
            if (last && !progress_->cancelled)
                QMetaObject::invokeMethod(progress_->receiver, progress_->done,
                                          Qt::QueuedConnection);
            {
                const std::lock_guard lock(mutex_);
                task_ = Task::kNone;
            }
            wake_.notify_all();
        }
        // Without a scene makeVertexArrays() only deletes. Vertex arrays and framebuffers belong
        // to this context alone, so they go while it is current; OpenGL ignores names that are
        // still 0.
        scene_ = nullptr;
        makeVertexArrays(f);
        f.glDeleteFramebuffers(1, &framebuffer_);
        f.glDeleteTextures(1, &colour_);
        f.glDeleteTextures(1, &depth_);
        wood_program_.reset();
        leaf_program_.reset();
        context.doneCurrent();
    }

  private:
    enum class Task { kNone, kScene, kDraw, kStop };

    // Waits for the slot to be empty, then stores the task and its data under one lock, so the
    // thread sees both or neither. finish() has released the lock by then, so tasks must come from
    // a single thread.
    template <typename Set>
    void give(Task task, Set set) {
        finish();
        {
            const std::lock_guard lock(mutex_);
            set();
            task_ = task;
        }
        wake_.notify_all();
    }

    bool buildPrograms() {
        wood_program_ = linkMeshProgram(kLitFragmentHead, kWoodFragmentBody);
        leaf_program_ = linkMeshProgram(kLitFragmentHead, kLeafFragmentBody);
        if (!wood_program_ || !leaf_program_)
            return false;
        wood_program_->bind();
        wood_program_->setUniformValue("bark", kColourUnit);
        wood_program_->setUniformValue("bark_normal", kNormalUnit);
        leaf_program_->bind();
        leaf_program_->setUniformValue("leaf", kColourUnit);
        leaf_program_->release();
        return true;
    }

    // The vertex arrays of the scene's parts, the last scene's deleted;
    // none without a scene.
    void makeVertexArrays(QOpenGLExtraFunctions& f) {
        for (std::vector<GLuint>* arrays : {&wood_arrays_, &leaf_arrays_}) {
            if (!arrays->empty())
                f.glDeleteVertexArrays(static_cast<GLsizei>(arrays->size()), arrays->data());
            arrays->clear();
        }
        if (!scene_)
            return;
        const auto make = [&](const std::vector<GpuMesh::PartBuffers>& parts,
                              std::vector<GLuint>& arrays) {
            arrays.resize(parts.size());
            if (arrays.empty())
                return;
            f.glGenVertexArrays(static_cast<GLsizei>(arrays.size()), arrays.data());
            for (std::size_t i = 0; i < parts.size(); ++i) {
                // The index buffer's binding is stored in the bound vertex array, so it has to be
                // made between this bind and the unbinding below. Vertex arrays are not shared
                // between contexts, which is why each worker makes its own.
                f.glBindVertexArray(arrays[i]);
                setVertexLayout(f, parts[i].vertices, 0);
                f.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, parts[i].indices);
            }
            f.glBindVertexArray(0);
        };
        make(scene_->wood, wood_arrays_);
        make(scene_->leaves, leaf_arrays_);
    }

    // The picture and its depths, `width` x `height`, made anew when the
    // size changes.
    void makeTarget(QOpenGLExtraFunctions& f, int width, int height) {
        // This way out leaves the framebuffer binding as it was, so drawShare() binds it itself.
        if (framebuffer_ != 0 && width == width_ && height == height_)
            return;
        if (framebuffer_ == 0) {
            f.glGenFramebuffers(1, &framebuffer_);
            f.glGenTextures(1, &colour_);
            f.glGenTextures(1, &depth_);
        }
        width_ = width;
        height_ = height;
        // The default minifying filter wants mipmaps, and a texture with level 0 alone would be
        // incomplete under it. Nearest also keeps neighbouring depths from being mixed into one
        // that no triangle has.
        for (const GLuint texture : {colour_, depth_}) {
            f.glBindTexture(GL_TEXTURE_2D, texture);
            f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        f.glBindTexture(GL_TEXTURE_2D, colour_);
        f.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       nullptr);
        // 24 bits, as the widget's own depth buffer: the same depths, so the
        // same triangle is nearest.
        f.glBindTexture(GL_TEXTURE_2D, depth_);
        f.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT,
                       GL_UNSIGNED_INT, nullptr);
        f.glBindTexture(GL_TEXTURE_2D, 0);
        f.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        f.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        f.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
    }

    void useProgram(QOpenGLExtraFunctions& f, QOpenGLShaderProgram& program,
                    const PreviewCamera& cam) {
        program.bind();
        f.glUniformMatrix4fv(program.uniformLocation("clip"), 1, GL_FALSE, cam.clip.data());
        f.glUniform3fv(program.uniformLocation("light"), 1, cam.light.data());
    }

    void drawShare(QOpenGLExtraFunctions& f) {
        const Share& s = share_job_;
        assert(scene_ != nullptr);
        makeTarget(f, s.width, s.height);
        f.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        f.glViewport(0, 0, s.width, s.height);
        f.glClearColor(0, 0, 0, 0);
        f.glClearDepthf(1);
        // The depth mask holds for glClear() too, so it is opened first. Pixels this share does
        // not reach keep alpha 0 and depth 1, the farthest.
        f.glDepthMask(GL_TRUE);
        f.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        f.glEnable(GL_DEPTH_TEST);
        f.glDepthFunc(GL_LESS);
        const auto draw = [&](const std::vector<GpuMesh::PartBuffers>& buffers,
                              const std::vector<GLuint>& arrays, std::size_t first,
                              std::size_t count) {
            std::vector<MeshPart> parts;
            parts.reserve(buffers.size());
            for (const GpuMesh::PartBuffers& b : buffers)
                parts.push_back(b.part);
            forPartsOf(parts, first, count, [&](std::size_t i, std::size_t from, std::size_t n) {
                // A picture given up draws nothing more.
                if (progress_->cancelled)
                    return;
                f.glBindVertexArray(arrays[i]);
                drawPart(f, parts[i], from, n);
            });
        };
        if (s.wood_count > 0) {
            // Which winding faces the viewer depends on the camera, so it is asked for each
            // picture. Culling is switched off below for every share and does not carry over to
            // the next.
            if (scene_->one_sided_wood) {
                f.glEnable(GL_CULL_FACE);
                f.glCullFace(GL_BACK);
                f.glFrontFace(facingCounterClockwise(s.cam) ? GL_CCW : GL_CW);
            }
            useProgram(f, *wood_program_, s.cam);
            f.glActiveTexture(GL_TEXTURE0 + kColourUnit);
            f.glBindTexture(GL_TEXTURE_2D, scene_->bark);
            f.glActiveTexture(GL_TEXTURE0 + kNormalUnit);
            f.glBindTexture(GL_TEXTURE_2D, scene_->bark_normal);
            draw(scene_->wood, wood_arrays_, s.wood_first, s.wood_count);
        }
        // Leaves are seen from both sides.
        f.glDisable(GL_CULL_FACE);
        // The same test on `leaf` as in PictureWorkers::draw(), which counts no leaf triangles
        // without a leaf picture; the two have to agree.
        if (s.leaf_count > 0 && scene_->leaf != 0) {
            useProgram(f, *leaf_program_, s.cam);
            f.glActiveTexture(GL_TEXTURE0 + kColourUnit);
            f.glBindTexture(GL_TEXTURE_2D, scene_->leaf);
            draw(scene_->leaves, leaf_arrays_, s.leaf_first, s.leaf_count);
        }
        f.glBindVertexArray(0);
        f.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Done when the widget's context reads it: a picture is only seen
        // in another context once it is finished.
        f.glFinish();
    }

    QOpenGLContext& share_;
    std::shared_ptr<PictureProgress> progress_;
    QOffscreenSurface surface_;

    std::mutex mutex_;
    // Serves both directions, a thread waiting for a task and a caller waiting for its end, hence
    // notify_all() and a predicate at every wait.
    std::condition_variable wake_;
    std::optional<bool> made_;
    Task task_ = Task::kNone;
    const PictureWorkers::Scene* scene_ = nullptr;
    Share share_job_;

    // Objects of the thread's own context, used by the thread alone.
    std::unique_ptr<QOpenGLShaderProgram> wood_program_;
    std::unique_ptr<QOpenGLShaderProgram> leaf_program_;
    std::vector<GLuint> wood_arrays_;
    std::vector<GLuint> leaf_arrays_;
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
    GLuint depth_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// Workers are begun one after the other, each waited for. If one fails, those already begun are
// stopped as `workers` goes out of scope, and the caller gets null.
std::unique_ptr<PictureWorkers> PictureWorkers::start(QOpenGLContext& share, int count,
                                                      QObject* receiver,
                                                      std::function<void()> done) {
    assert(count >= 1 && receiver != nullptr);
    if (!QOpenGLContext::supportsThreadedOpenGL())
        return nullptr;
    std::unique_ptr<PictureWorkers> workers(new PictureWorkers);
    // Made before the first worker, because the destructor reads it through cancel() even when
    // start() gives up halfway.
    workers->progress_ = std::make_shared<PictureProgress>();
    workers->progress_->receiver = receiver;
    workers->progress_->done = std::move(done);
    for (int k = 0; k < count; ++k) {
        auto worker = std::make_unique<PictureWorker>(share, workers->progress_);
        if (!worker->begin())
            return nullptr;
        workers->workers_.push_back(std::move(worker));
    }
    return workers;
}

PictureWorkers::~PictureWorkers() {
    cancel();
    workers_.clear();
    overlay_.reset();
    if (empty_vao_.isCreated())
        empty_vao_.destroy();
}

void PictureWorkers::setScene(Scene scene) {
    // scene_ may only be replaced while no worker has a task, as they hold its address. The new
    // tasks are not waited for, so the vertex arrays may still be in the making on return.
    cancel();
    for (const std::unique_ptr<PictureWorker>& w : workers_)
        w->finish();
    scene_ = std::move(scene);
    for (const std::unique_ptr<PictureWorker>& w : workers_)
        w->setScene(&scene_);
}

void PictureWorkers::forgetScene() {
    cancel();
    // Unlike setScene(), this waits until the workers have deleted their vertex arrays, so on
    // return none of them uses the scene's buffers. All get the task before the first wait and so
    // work side by side.
    for (const std::unique_ptr<PictureWorker>& w : workers_)
        w->setScene(nullptr);
    for (const std::unique_ptr<PictureWorker>& w : workers_)
        w->finish();
    scene_ = Scene{};
}

void PictureWorkers::draw(const PreviewCamera& cam, int width, int height) {
    cancel();
    const auto triangles = [](const std::vector<GpuMesh::PartBuffers>& parts) {
        std::size_t n = 0;
        for (const GpuMesh::PartBuffers& p : parts)
            n += p.part.index_count / 3;
        return n;
    };
    const std::size_t wood = triangles(scene_.wood);
    const std::size_t total = wood + (scene_.leaf != 0 ? triangles(scene_.leaves) : 0);
    // Both are set before the first task is given, as a quick worker may count itself off while
    // later shares are still being handed out.
    progress_->cancelled = false;
    progress_->drawing = count();
    // Shares of about as many triangles each, in the order of the drawing.
    const auto n = static_cast<std::size_t>(count());
    // With 700 wood and 300 leaf triangles and 4 workers, the bounds are 0, 250, 500, 750 and
    // 1000. Worker 2 gets 200 wood triangles from 500 on and the first 50 of the leaves; worker 3
    // gets leaf triangles 50 to 299. One share's end is the next one's first, so rounding loses
    // none. With no triangles at all, each worker still clears its picture and counts itself off.
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t first = total * k / n;
        const std::size_t end = total * (k + 1) / n;
        PictureWorker::Share share;
        share.cam = cam;
        share.width = width;
        share.height = height;
        if (first < wood) {
            share.wood_first = first;
            share.wood_count = std::min(end, wood) - first;
        }
        if (end > wood) {
            share.leaf_first = std::max(first, wood) - wood;
            share.leaf_count = end - wood - share.leaf_first;
        }
        workers_[k]->draw(share);
    }
}

bool PictureWorkers::ready() const {
    return progress_->drawing == 0 && !progress_->cancelled;
}

void PictureWorkers::wait() {
    for (const std::unique_ptr<PictureWorker>& w : workers_)
        w->finish();
}

void PictureWorkers::cancel() {
    abandon();
    wait();
}

void PictureWorkers::abandon() {
    // A finished picture stays ready; only one under way is given up. The flag lasts until the
    // next draw(), and a draw call already begun is not broken off.
    if (progress_->drawing > 0)
        progress_->cancelled = true;
}

bool PictureWorkers::buildOverlay() {
    QByteArray fragment(kOverlayFragmentHead);
    QByteArray tests;
    // Every capital N in the two pieces is replaced by the share's number, so they can use that
    // letter for nothing else.
    for (int k = 0; k < count(); ++k) {
        const QByteArray n = QByteArray::number(k);
        fragment += QByteArray(kOverlayShareSamplers).replace('N', n);
        tests += QByteArray(kOverlayShareTest).replace('N', n);
    }
    fragment += kOverlayMainStart + tests + kOverlayMainEnd;
    overlay_ = std::make_unique<QOpenGLShaderProgram>();
    if (!overlay_->addShaderFromSourceCode(QOpenGLShader::Vertex, kOverlayVertexShader) ||
        !overlay_->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) ||
        !overlay_->link()) {
        overlay_.reset();
        return false;
    }
    overlay_->bind();
    // Share 0 takes units 0 and 1, share 1 units 2 and 3, the same pairs overlay() binds, so 2 *
    // count() texture units are needed at once.
    for (int k = 0; k < count(); ++k) {
        overlay_->setUniformValue(("colour" + std::to_string(k)).c_str(), 2 * k);
        overlay_->setUniformValue(("depth" + std::to_string(k)).c_str(), 2 * k + 1);
    }
    overlay_->release();
    empty_vao_.create();
    return true;
}

void PictureWorkers::overlay(QOpenGLExtraFunctions& f) {
    assert(ready());
    if (!overlay_ && !buildOverlay())
        return;
    overlay_->bind();
    // Bound anew for each picture: another context's changes to a shared texture are certain to be
    // seen only after it is bound again here.
    for (int k = 0; k < count(); ++k) {
        f.glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + 2 * k));
        f.glBindTexture(GL_TEXTURE_2D, workers_[static_cast<std::size_t>(k)]->colour());
        f.glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + 2 * k + 1));
        f.glBindTexture(GL_TEXTURE_2D, workers_[static_cast<std::size_t>(k)]->depth());
    }
    f.glActiveTexture(GL_TEXTURE0);
    f.glEnable(GL_DEPTH_TEST);
    f.glDepthFunc(GL_LESS);
    f.glDepthMask(GL_TRUE);
    {
        // A core profile needs a vertex array bound to draw at all, even one without any buffers.
        QOpenGLVertexArrayObject::Binder bind_vao(&empty_vao_);
        f.glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    overlay_->release();
}

}  // namespace vimble::ui
