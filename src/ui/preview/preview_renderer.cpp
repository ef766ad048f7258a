#include "ui/preview/preview_renderer.h"

#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "ui/preview/mesh_program.h"
#include "ui/preview/preview_shaders.h"
#include "ui/preview/preview_textures.h"

namespace vimble::ui {

namespace {

constexpr int kMajor = 3;
constexpr int kMinor = 3;

constexpr float kBackground[] = {0.97f, 0.975f, 0.98f};
constexpr float kGrid[] = {0.72f, 0.73f, 0.75f};

// Between two of the window's events the tree goes in for about this long,
// a part or two; a 30,000-branch tree takes some ten steps.
constexpr qint64 kUploadStepMs = 20;
// How often to look again for the bark, should its painting not be done.
constexpr int kBarkWaitMs = 10;

// A step of a picture aims at this long; the number of triangles a step
// draws follows the pace of the last step with its program. The first step
// with a program draws only a few.
constexpr double kPictureStepMs = 30;
constexpr std::size_t kFirstTrianglesPerStep = 50'000;
constexpr std::size_t kFewestTrianglesPerStep = 10'000;
constexpr std::size_t kFirstUseTriangles = 1'000;

// The indices of drew_with_.
constexpr int kLightWoodProgram = 0;
constexpr int kWoodProgram = 1;
constexpr int kLeafProgram = 2;

// The wind leans the tree's top by this share of the tree's reach at its
// strongest, blowing along the model's X: enough to see on any tree.
constexpr double kWindLean = 0.05;

// The fragment shaders of each mesh program, for linking its wind variant
// when the wind first blows.
struct FragmentOf {
    const char* head;
    const char* body;
    const char* defines;
};
constexpr FragmentOf kWoodFragment{kLitFragmentHead, kWoodFragmentBody, ""};
constexpr FragmentOf kFlatWoodFragment{kLitFragmentHead, kWoodFragmentBody, kFlatBarkDefine};
constexpr FragmentOf kLeafFragment{kLitFragmentHead, kLeafFragmentBody, ""};

// The full picture goes to a few threads on a machine with the cores for
// them: each takes a share, and the software renderer's own threads, one a
// core, fill what they all set up.
int defaultPictureThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores >= 12 ? 4 : cores >= 6 ? 2 : 1;
}

// A picture to draw off screen into, with depths, made anew when it is
// missing or of another size.
void fitTarget(std::unique_ptr<QOpenGLFramebufferObject>& target, QSize size) {
    if (!target || target->size() != size)
        target = std::make_unique<QOpenGLFramebufferObject>(
            size, QOpenGLFramebufferObject::CombinedDepthStencil);
}

QTimer* singleShotTimer(QObject* parent, int ms) {
    auto* timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    return timer;
}

}  // namespace

PreviewRenderer::PreviewRenderer(const QSurfaceFormat& format, QWidget* parent)
    : QOpenGLWidget(parent), bark_mips_(std::async(std::launch::async, prepareBark).share()) {
    setFormat(format);
    // The right click belongs to the view's popup menu, which the parent
    // opens; drags are turned into view steps by the parent as well.
    setContextMenuPolicy(Qt::NoContextMenu);
    tree_.grid = groundGrid(tree_.mesh);
    tree_.reach = previewReach(tree_.mesh, tree_.grid);
    settle_ = singleShotTimer(this, kSettleMs);
    connect(settle_, &QTimer::timeout, this, [this] {
        moving_ = false;
        // A big tree's light picture of this view stays on screen until the
        // full one is whole; a small tree is drawn in full at once.
        if (bigTree() && uploaded_)
            picture_timer_->start();
        else
            update();
        emit progressed();
    });
    // Zero: the next part or step as soon as the window's events are done.
    upload_timer_ = singleShotTimer(this, 0);
    connect(upload_timer_, &QTimer::timeout, this, &PreviewRenderer::uploadStep);
    picture_timer_ = singleShotTimer(this, 0);
    connect(picture_timer_, &QTimer::timeout, this, &PreviewRenderer::pictureStep);
    std::fill(std::begin(triangles_per_step_), std::end(triangles_per_step_),
              kFirstTrianglesPerStep);
    picture_threads_ = defaultPictureThreads();
}

PreviewRenderer::~PreviewRenderer() {
    // The base class destroys the context after this destructor has run;
    // the members that handler would free are gone by then.
    disconnect(context_gone_);
    if (isValid()) {
        makeCurrent();
        releaseGl();
        doneCurrent();
    }
    // The bark's painting may still run: its future waits for it.
}

void PreviewRenderer::setTree(PreparedTree tree) {
    // The last tree's buffers go first, so that the card never holds two;
    // its picture stays until the new tree's is drawn.
    if (isValid()) {
        makeCurrent();
        releaseMeshes();
        doneCurrent();
    }
    tree_ = std::move(tree);
    ++tree_serial_;
    uploaded_ = false;
    upload_begun_ = false;
    upload_done_ = 0;
    upload_total_ = 0;
    const PreparedTree::Parts& p = tree_.parts;
    const PreparedTree::Wind& w = tree_.wind;
    for (const auto& [parts, wind] :
         {std::pair{&p.wood, &w.wood}, std::pair{&p.leaves, &w.leaves},
          std::pair{&p.light_wood, &w.light_wood}, std::pair{&p.light_leaves, &w.light_leaves}})
        for (const MeshPart& part : *parts)
            upload_total_ += GpuMesh::bytesOf(part, !wind->empty());
    if (isValid() && !failed_) {
        if (upload_total_ <= kPartBytes)
            uploadStep();
        else
            upload_timer_->start();
    }
    update();
    emit progressed();
}

void PreviewRenderer::setView(const ViewState& view) {
    const bool moved = view.CurZradians != view_.CurZradians ||
                       view.CurXYradians != view_.CurXYradians || view.Zoom != view_.Zoom ||
                       view.OffsetX != view_.OffsetX || view.OffsetY != view_.OffsetY;
    view_ = view;
    if (moved) {
        moving_ = true;
        settle_->start();
        // A full picture of the last view is of no use; its threads would
        // take the cores the light drawing needs.
        if (workers_ && workers_started_) {
            workers_->abandon();
            workers_started_ = false;
        }
    }
    update();
    if (moved)
        emit progressed();
}

bool PreviewRenderer::drawingLight() const {
    return (moving_ || windBlowing()) && bigTree();
}

int PreviewRenderer::pictureThreads() const {
    return workers_ ? workers_->count() : 0;
}

void PreviewRenderer::setWind(bool on) {
    if (wind_ == on)
        return;
    wind_ = on;
    update();
    emit progressed();
}

void PreviewRenderer::setWindTime(double seconds) {
    wind_time_ = static_cast<float>(seconds);
    if (windBlowing())
        update();
}

bool PreviewRenderer::busy() const {
    if (failed_)
        return false;
    if (!uploaded_)
        return true;
    // In the wind every frame is drawn whole as it comes.
    if (!bigTree() || windBlowing())
        return false;
    return moving_ || !shownWhole(Detail::kFull);
}

int PreviewRenderer::uploadPercent() const {
    if (uploaded_)
        return 100;
    if (upload_total_ == 0)
        return 0;
    return static_cast<int>(upload_done_ * 100 / upload_total_);
}

void PreviewRenderer::initializeGL() {
    QOpenGLContext* ctx = context();
    disconnect(context_gone_);
    context_gone_ = connect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        releaseGl();
        doneCurrent();
    });
    if (ctx->format().version() < qMakePair(kMajor, kMinor) || ctx->isOpenGLES() ||
        !buildPrograms()) {
        fail();
        return;
    }
    // A new context has none of the tree's buffers and pictures, nor the
    // programs' machine code.
    std::fill(std::begin(drew_with_), std::end(drew_with_), false);
    uploaded_ = false;
    upload_begun_ = false;
    upload_done_ = 0;
    upload_timer_->start();
}

bool PreviewRenderer::buildPrograms() {
    grid_program_ = linkMeshProgram("", kGridFragmentShader);
    wood_program_ = {linkMeshProgram(kWoodFragment.head, kWoodFragment.body), nullptr};
    flat_wood_program_ = {
        linkMeshProgram(kFlatWoodFragment.head, kFlatWoodFragment.body, kFlatWoodFragment.defines),
        nullptr};
    leaf_program_ = {linkMeshProgram(kLeafFragment.head, kLeafFragment.body), nullptr};
    if (!grid_program_ || !wood_program_.still || !flat_wood_program_.still ||
        !leaf_program_.still) {
        grid_program_.reset();
        wood_program_ = {};
        flat_wood_program_ = {};
        leaf_program_ = {};
        return false;
    }
    return true;
}

QOpenGLShaderProgram* PreviewRenderer::programOf(MeshPrograms& programs, bool windy) {
    // The wind's variant is linked the first time the wind blows.
    std::unique_ptr<QOpenGLShaderProgram>& program = windy ? programs.windy : programs.still;
    if (!program) {
        const FragmentOf& fragment = &programs == &wood_program_        ? kWoodFragment
                                     : &programs == &flat_wood_program_ ? kFlatWoodFragment
                                                                        : kLeafFragment;
        program = linkMeshProgram(fragment.head, fragment.body, fragment.defines, kWindDefine);
        if (!program)
            return programOf(programs, false);
    }
    program->bind();
    if (&programs == &leaf_program_) {
        program->setUniformValue("leaf", kColourUnit);
    } else {
        program->setUniformValue("bark", kColourUnit);
        program->setUniformValue("bark_normal", kNormalUnit);
    }
    return program.get();
}

bool PreviewRenderer::windMoves(Detail detail) const {
    // The wind data is the light level's where there is one.
    return windBlowing() && (detail == Detail::kLight) == tree_.has_light;
}

void PreviewRenderer::fail() {
    failed_ = true;
    // Told after initializeGL has returned: the parent hides this widget in
    // answer, which must not happen in the middle of its own set-up.
    QTimer::singleShot(0, this, [this] { emit unusable(); });
}

void PreviewRenderer::uploadStep() {
    if (!isValid() || failed_ || uploaded_)
        return;
    if (!bark_ && bark_mips_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        upload_timer_->start(kBarkWaitMs);
        return;
    }
    upload_timer_->setInterval(0);
    makeCurrent();
    QOpenGLFunctions& f = *context()->functions();
    // The light meshes first: they are what is drawn first.
    const auto windOf = [](const std::vector<WindAttributes>& wind) {
        return wind.empty() ? nullptr : &wind;
    };
    const PreparedTree::Wind& wind = tree_.wind;
    const struct {
        GpuMesh* gpu;
        const Mesh* mesh;
        const std::vector<WindAttributes>* wind;
    } meshes[] = {{&light_wood_, &tree_.light_wood, windOf(wind.light_wood)},
                  {&light_leaves_, &tree_.light_leaves, windOf(wind.light_leaves)},
                  {&wood_, &tree_.mesh.wood, windOf(wind.wood)},
                  {&leaves_, &tree_.mesh.leaves, windOf(wind.leaves)}};
    if (!upload_begun_) {
        light_wood_.begin(tree_.parts.light_wood);
        light_leaves_.begin(tree_.parts.light_leaves);
        wood_.begin(tree_.parts.wood);
        leaves_.begin(tree_.parts.leaves);
        upload_done_ = 0;
        uploadGrid();
        uploadTextures();
        upload_begun_ = true;
    }
    QElapsedTimer clock;
    clock.start();
    bool complete = true;
    for (const auto& m : meshes) {
        while (!m.gpu->complete() && clock.elapsed() < kUploadStepMs)
            upload_done_ += m.gpu->uploadNext(f, *m.mesh, m.wind);
        complete = complete && m.gpu->complete();
    }
    if (complete && tree_.has_light) {
        // Other contexts see the buffers once they are finished.
        f.glFinish();
        // Threads of another number than asked for go; they go with this
        // context current, for what they made in it.
        if (workers_ && workers_->count() != picture_threads_) {
            workers_.reset();
            workers_tried_ = false;
        }
    }
    doneCurrent();
    if (complete) {
        uploaded_ = true;
        if (tree_.has_light)
            startPictureWorkers();
        update();
    } else {
        upload_timer_->start();
    }
    emit progressed();
}

// With the first large tree the threads for its full pictures are started;
// each tree after it is handed to them once it is in.
void PreviewRenderer::startPictureWorkers() {
    if (!workers_tried_ && picture_threads_ > 0) {
        workers_tried_ = true;
        workers_ =
            PictureWorkers::start(*context(), picture_threads_, this, [this] { picturesDone(); });
    }
    if (!workers_)
        return;
    PictureWorkers::Scene scene;
    scene.wood = wood_.partBuffers();
    scene.leaves = leaves_.partBuffers();
    scene.bark = bark_->textureId();
    scene.bark_normal = bark_normal_->textureId();
    scene.leaf = leaf_ ? leaf_->textureId() : 0;
    scene.one_sided_wood = true;  // the trees given to the threads are large
    workers_->setScene(std::move(scene));
    workers_started_ = false;
}

void PreviewRenderer::uploadGrid() {
    QOpenGLFunctions* f = context()->functions();
    if (!grid_vao_.isCreated()) {
        grid_vao_.create();
        grid_buffer_.create();
    }
    const GroundGrid& grid = tree_.grid;
    QOpenGLVertexArrayObject::Binder bind_vao(&grid_vao_);
    grid_buffer_.bind();
    f->glBufferData(GL_ARRAY_BUFFER,
                    static_cast<GLsizeiptr>(grid.ends.size() * sizeof(grid.ends[0])),
                    grid.ends.data(), GL_STATIC_DRAW);
    f->glEnableVertexAttribArray(0);
    f->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(grid.ends[0]), nullptr);
    grid_vertex_count_ = static_cast<int>(grid.ends.size());
}

void PreviewRenderer::uploadTextures() {
    if (!bark_) {
        const BarkMips& bark = bark_mips_.get();
        bark_ = makeTexture(bark.colour, QOpenGLTexture::Repeat);
        bark_normal_ = makeTexture(bark.normal, QOpenGLTexture::Repeat);
    }
    leaf_.reset();
    if (!tree_.leaf_picture.levels.empty())
        leaf_ = makeTexture(tree_.leaf_picture, QOpenGLTexture::ClampToEdge);
}

void PreviewRenderer::releaseMeshes() {
    // The threads let go of the buffers before they go.
    if (workers_) {
        workers_->forgetScene();
        workers_started_ = false;
    }
    for (GpuMesh* gpu : {&wood_, &leaves_, &light_wood_, &light_leaves_})
        gpu->destroy();
    uploaded_ = false;
    upload_begun_ = false;
}

PreviewCamera PreviewRenderer::camera() const {
    return previewCamera(view_, std::max(width(), 1), std::max(height(), 1), tree_.reach);
}

PreviewRenderer::PictureKey PreviewRenderer::pictureKey() const {
    PictureKey key;
    key.tree = tree_serial_;
    key.turn = view_.CurZradians;
    key.tilt = view_.CurXYradians;
    key.zoom = static_cast<double>(view_.Zoom);
    key.offset_x = view_.OffsetX;
    key.offset_y = view_.OffsetY;
    const qreal ratio = devicePixelRatioF();
    key.width = static_cast<int>(std::lround(std::max(width(), 1) * ratio));
    key.height = static_cast<int>(std::lround(std::max(height(), 1) * ratio));
    return key;
}

bool PreviewRenderer::shownWhole(Detail detail) const {
    return shown_.whole && shown_.key == pictureKey() &&
           (detail == Detail::kLight || shown_.detail == Detail::kFull);
}

void PreviewRenderer::drawGrid(const PreviewCamera& cam) {
    if (!grid_vao_.isCreated())
        return;
    QOpenGLFunctions* f = context()->functions();
    grid_program_->bind();
    f->glUniformMatrix4fv(grid_program_->uniformLocation("clip"), 1, GL_FALSE, cam.clip.data());
    f->glUniform3fv(grid_program_->uniformLocation("colour"), 1, kGrid);
    QOpenGLVertexArrayObject::Binder bind_vao(&grid_vao_);
    f->glDrawArrays(GL_LINES, 0, grid_vertex_count_);
}

void PreviewRenderer::setUniforms(QOpenGLShaderProgram& program, const PreviewCamera& cam,
                                  bool windy) {
    QOpenGLFunctions* f = context()->functions();
    f->glUniformMatrix4fv(program.uniformLocation("clip"), 1, GL_FALSE, cam.clip.data());
    f->glUniform3fv(program.uniformLocation("light"), 1, cam.light.data());
    if (windy) {
        const float strength = static_cast<float>(kWindLean * tree_.reach);
        const float wind[3] = {strength, 0, 0};
        f->glUniform1f(program.uniformLocation("time"), wind_time_);
        f->glUniform3fv(program.uniformLocation("wind"), 1, wind);
    }
}

void PreviewRenderer::useWood(const PreviewCamera& cam, Detail detail) {
    const bool windy = windMoves(detail);
    QOpenGLShaderProgram& program =
        *programOf(detail == Detail::kLight ? flat_wood_program_ : wood_program_, windy);
    setUniforms(program, cam, windy);
    bark_->bind(kColourUnit);
    bark_normal_->bind(kNormalUnit);
}

bool PreviewRenderer::useLeaves(const PreviewCamera& cam, Detail detail) {
    if (!leaf_)
        return false;
    const bool windy = windMoves(detail);
    QOpenGLShaderProgram& program = *programOf(leaf_program_, windy);
    setUniforms(program, cam, windy);
    leaf_->bind(kColourUnit);
    return true;
}

void PreviewRenderer::drawTriangles(const PreviewCamera& cam, Detail detail, std::size_t first,
                                    std::size_t count) {
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    f->glEnable(GL_DEPTH_TEST);
    f->glDepthFunc(GL_LESS);
    // No face is skipped for facing away: leaves are seen from both sides,
    // and the tubes are not closed that cleanly either. Where a branch bends
    // or starts, a ring turns against the one before it and part of the band
    // between them is wound inwards; skipped, those would be holes.
    f->glDisable(GL_CULL_FACE);
    // The wood's triangles first, then the leaves', in the order one draw
    // would take them, so that a picture drawn in steps is the same.
    GpuMesh& wood = detail == Detail::kLight ? light_wood_ : wood_;
    GpuMesh& leaves = detail == Detail::kLight ? light_leaves_ : leaves_;
    const std::size_t end = first + count;
    const std::size_t in_wood = wood.triangleCount();
    if (first < in_wood) {
        useWood(cam, detail);
        // A large tree's tubes without their backs (see the header).
        if (tree_.has_light) {
            f->glEnable(GL_CULL_FACE);
            f->glCullFace(GL_BACK);
            f->glFrontFace(facingCounterClockwise(cam) ? GL_CCW : GL_CW);
        }
        wood.draw(*f, first, std::min(end, in_wood) - first);
        f->glDisable(GL_CULL_FACE);
    }
    if (end > in_wood && useLeaves(cam, detail)) {
        const std::size_t from = std::max(first, in_wood) - in_wood;
        leaves.draw(*f, from, end - in_wood - from);
    }
    f->glUseProgram(0);
}

void PreviewRenderer::drawScene(const PreviewCamera& cam, Detail detail) {
    QOpenGLFunctions* f = context()->functions();
    f->glEnable(GL_DEPTH_TEST);
    f->glDepthFunc(GL_LESS);
    drawGrid(cam);
    const std::size_t all = detail == Detail::kLight
                                ? light_wood_.triangleCount() + light_leaves_.triangleCount()
                                : wood_.triangleCount() + leaves_.triangleCount();
    drawTriangles(cam, detail, 0, all);
}

void PreviewRenderer::paintGL() {
    QOpenGLFunctions* f = context()->functions();
    f->glClearColor(kBackground[0], kBackground[1], kBackground[2], 1);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (failed_ || !wood_program_.still)
        return;
    const PreviewCamera cam = camera();
    if (!bigTree()) {
        if (!uploaded_) {
            f->glEnable(GL_DEPTH_TEST);
            drawGrid(cam);
        } else if (tree_.has_light && workers_ && !windBlowing()) {
            drawFullAtOnce(cam);
        } else {
            drawScene(cam, Detail::kFull);
        }
        return;
    }
    if (uploaded_ && windBlowing()) {
        drawScene(cam, Detail::kLight);
        return;
    }
    if (uploaded_ && moving_) {
        drawScene(cam, Detail::kLight);
        keepShownPicture();
        return;
    }
    showKeptPicture();
    if (uploaded_ && !shownWhole(Detail::kFull) && !picture_timer_->isActive())
        picture_timer_->start();
}

// The full picture by the threads, waited for: the ground here, the tree
// laid over it.
void PreviewRenderer::drawFullAtOnce(const PreviewCamera& cam) {
    const PictureKey key = pictureKey();
    workers_started_ = false;
    workers_->draw(cam, key.width, key.height);
    workers_->wait();
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    f->glEnable(GL_DEPTH_TEST);
    f->glDepthFunc(GL_LESS);
    drawGrid(cam);
    if (workers_->ready())
        workers_->overlay(*f);
}

// The light picture just drawn on screen, kept as the one shown: once the
// view stands still the full picture follows it without drawing it again.
void PreviewRenderer::keepShownPicture() {
    const PictureKey key = pictureKey();
    const QSize size(key.width, key.height);
    fitTarget(shown_.target, size);
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, defaultFramebufferObject());
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shown_.target->handle());
    f->glBlitFramebuffer(0, 0, key.width, key.height, 0, 0, key.width, key.height,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
    f->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    shown_.key = key;
    shown_.detail = Detail::kLight;
    shown_.whole = true;
}

// The last whole picture where it still shows the view: the origin lands at
// the centre of the area (shifted by the offset) whatever its size, so a
// picture of another size or of the last tree is put centre on centre.
// Otherwise the ground alone.
void PreviewRenderer::showKeptPicture() {
    const PictureKey key = pictureKey();
    if (!shown_.whole || !shown_.target || !shown_.key.sameView(key)) {
        context()->functions()->glEnable(GL_DEPTH_TEST);
        drawGrid(camera());
        return;
    }
    const int w = shown_.key.width;
    const int h = shown_.key.height;
    const int x = (key.width - w) / 2;
    const int y = (key.height - h) / 2;
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, shown_.target->handle());
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
    f->glBlitFramebuffer(0, 0, w, h, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    f->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
}

void PreviewRenderer::pictureStep() {
    if (!isValid() || failed_ || !uploaded_ || !bigTree() || moving_ || windBlowing() ||
        shownWhole(Detail::kFull))
        return;
    const PictureKey key = pictureKey();
    const Detail detail = shownWhole(Detail::kLight) ? Detail::kFull : Detail::kLight;
    if (detail == Detail::kFull && workers_) {
        // The threads draw it; picturesDone shows it.
        if (workers_started_ && workers_key_ == key)
            return;
        workers_key_ = key;
        workers_started_ = true;
        workers_->draw(camera(), key.width, key.height);
        return;
    }
    makeCurrent();
    QOpenGLFunctions* f = context()->functions();
    const QSize size(key.width, key.height);
    if (!drawing_.target || drawing_.key != key || drawing_.detail != detail) {
        fitTarget(drawing_.target, size);
        drawing_.key = key;
        drawing_.detail = detail;
        drawing_.whole = false;
        drawing_ground_ = false;
        drawing_next_ = 0;
    }
    drawing_.target->bind();
    f->glViewport(0, 0, size.width(), size.height());
    const PreviewCamera cam = camera();
    // A step draws the ground, or wood, or leaves: never the first drawings
    // of two programs.
    const bool light = detail == Detail::kLight;
    const std::size_t wood = light ? light_wood_.triangleCount() : wood_.triangleCount();
    const std::size_t total =
        wood + (light ? light_leaves_.triangleCount() : leaves_.triangleCount());
    const bool in_wood = drawing_next_ < wood;
    const int program = in_wood ? (light ? kLightWoodProgram : kWoodProgram) : kLeafProgram;
    bool& used_before = drew_with_[program];
    std::size_t& per_step = triangles_per_step_[program];
    // The light picture is drawn at once when the threads draw the full one:
    // it is light enough, and the full one follows it sooner.
    const bool at_once = light && workers_;
    if (!drawing_ground_) {
        f->glClearColor(kBackground[0], kBackground[1], kBackground[2], 1);
        f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        f->glEnable(GL_DEPTH_TEST);
        f->glDepthFunc(GL_LESS);
        drawGrid(cam);
        drawing_ground_ = true;
    } else if (!in_wood && !leaf_) {
        drawing_next_ = total;  // no leaf picture to draw leaves with
    } else {
        QElapsedTimer clock;
        clock.start();
        const std::size_t step = at_once ? total : used_before ? per_step : kFirstUseTriangles;
        const std::size_t end = std::min(in_wood && !at_once ? wood : total, drawing_next_ + step);
        drawTriangles(cam, detail, drawing_next_, end - drawing_next_);
        // The step's drawing is done within the step, not left to pile up
        // for the moment the picture is shown.
        f->glFinish();
        // The next step draws as many as this one's pace fits in the time,
        // at most twice as many: one quick step says little.
        const double took_ms = std::max(static_cast<double>(clock.nsecsElapsed()) / 1e6, 0.1);
        const auto fits = static_cast<std::size_t>(static_cast<double>(end - drawing_next_) /
                                                   took_ms * kPictureStepMs);
        per_step = std::clamp(fits, kFewestTrianglesPerStep,
                              std::max(kFewestTrianglesPerStep, 2 * per_step));
        used_before = true;
        drawing_next_ = end;
    }
    drawing_.target->release();
    doneCurrent();
    if (drawing_next_ < total) {
        picture_timer_->start();
        return;
    }
    drawing_.whole = true;
    std::swap(shown_, drawing_);
    drawing_.whole = false;
    update();
    emit progressed();
    if (!shownWhole(Detail::kFull))
        picture_timer_->start();
}

// The threads' picture is done: shown if it is still the one wanted, else
// the next one is started.
void PreviewRenderer::picturesDone() {
    if (!workers_ || !workers_started_ || !workers_->ready())
        return;  // given up, or a picture drawn at once
    workers_started_ = false;
    if (!isValid() || moving_ || windBlowing() || workers_key_ != pictureKey()) {
        if (!moving_ && !picture_timer_->isActive())
            picture_timer_->start();
        return;
    }
    showWorkersPicture();
}

void PreviewRenderer::showWorkersPicture() {
    const PictureKey key = workers_key_;
    makeCurrent();
    const QSize size(key.width, key.height);
    fitTarget(drawing_.target, size);
    drawing_.target->bind();
    QOpenGLExtraFunctions* f = context()->extraFunctions();
    f->glViewport(0, 0, size.width(), size.height());
    f->glClearColor(kBackground[0], kBackground[1], kBackground[2], 1);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    f->glEnable(GL_DEPTH_TEST);
    f->glDepthFunc(GL_LESS);
    drawGrid(camera());
    workers_->overlay(*f);
    drawing_.target->release();
    doneCurrent();
    drawing_.key = key;
    drawing_.detail = Detail::kFull;
    drawing_.whole = true;
    std::swap(shown_, drawing_);
    drawing_.whole = false;
    update();
    emit progressed();
}

void PreviewRenderer::releaseGl() {
    // The threads go first: their contexts share this one's objects.
    workers_.reset();
    workers_tried_ = false;
    workers_started_ = false;
    releaseMeshes();
    if (grid_vao_.isCreated()) {
        grid_vao_.destroy();
        grid_buffer_.destroy();
    }
    bark_.reset();
    bark_normal_.reset();
    leaf_.reset();
    grid_program_.reset();
    wood_program_ = {};
    flat_wood_program_ = {};
    leaf_program_ = {};
    shown_ = Frame{};
    drawing_ = Frame{};
}

}  // namespace vimble::ui
