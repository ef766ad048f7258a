#include "ui/preview/preview_renderer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTimer>
#include <algorithm>
#include <cstddef>
#include <limits>

#include "export/pictures/bark_picture.h"
#include "export/pictures/leaf_picture.h"
#include "ui/preview/preview_camera.h"
#include "ui/preview/preview_shaders.h"
#include "ui/preview/preview_textures.h"

namespace vimble::ui {

namespace {

constexpr int kMajor = 3;
constexpr int kMinor = 3;

constexpr float kBackground[] = {0.97f, 0.975f, 0.98f};
constexpr float kGrid[] = {0.72f, 0.73f, 0.75f};

// While the view moves: every twelfth ring, which leaves most branches of a
// grown tree one band from their first ring to their last, and a quarter of
// the leaves; about a sixteenth of the triangles.
constexpr uint32_t kLightRingStep = 12;
constexpr uint32_t kLightLeafStep = 4;

// Texture units of the pictures: the wood's two, the leaves' one.
constexpr int kColourUnit = 0;
constexpr int kNormalUnit = 1;

std::unique_ptr<QOpenGLShaderProgram> linkProgram(const char* fragment_head,
                                                  const char* fragment_body,
                                                  const char* defines = "") {
    auto program = std::make_unique<QOpenGLShaderProgram>();
    const QByteArray fragment = QByteArray(fragment_head) + defines + fragment_body;
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, kMeshVertexShader) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !program->link())
        return nullptr;
    return program;
}

}  // namespace

PreviewRenderer::PreviewRenderer(const QSurfaceFormat& format, QWidget* parent)
    : QOpenGLWidget(parent), grid_(groundGrid(mesh_)), reach_(previewReach(mesh_, grid_)) {
    setFormat(format);
    // The right click belongs to the view's popup menu, which the parent
    // opens; drags are turned into view steps by the parent as well.
    setContextMenuPolicy(Qt::NoContextMenu);
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, [this] {
        moving_ = false;
        update();
    });
}

PreviewRenderer::~PreviewRenderer() {
    // The base class destroys the context after this destructor has run;
    // the members that handler would free are gone by then.
    disconnect(context_gone_);
    if (!isValid())
        return;
    makeCurrent();
    releaseGl();
    doneCurrent();
}

void PreviewRenderer::setTree(TreeMesh mesh) {
    mesh_ = std::move(mesh);
    light_wood_ = Mesh{};
    light_leaves_ = Mesh{};
    if (mesh_.wood.triangleCount() + mesh_.leaves.triangleCount() > kLightAbove) {
        light_wood_ = compactMesh(mesh_.wood, lightWoodIndices(mesh_, kLightRingStep));
        light_leaves_ = compactMesh(mesh_.leaves, lightLeafIndices(mesh_, kLightLeafStep));
    }
    // Painting a leaf picture takes a while; most Grows keep the outline.
    if (!mesh_.leaves.empty() && (!leaf_painted_ || mesh_.leaf_outline != leaf_picture_of_)) {
        leaf_picture_ = makeLeafPicture(mesh_.leaf_outline);
        leaf_picture_of_ = mesh_.leaf_outline;
        leaf_painted_ = true;
        leaf_uploaded_ = false;
    }
    grid_ = groundGrid(mesh_);
    reach_ = previewReach(mesh_, grid_);
    uploaded_ = false;
    if (isValid() && !failed_) {
        makeCurrent();
        upload();
        doneCurrent();
    }
    update();
}

void PreviewRenderer::setView(const ViewState& view) {
    const bool moved = view.CurZradians != view_.CurZradians ||
                       view.CurXYradians != view_.CurXYradians || view.Zoom != view_.Zoom;
    view_ = view;
    if (moved) {
        moving_ = true;
        settle_->start();
    }
    update();
}

bool PreviewRenderer::drawingLight() const {
    return moving_ && light_while_moving_ && !light_wood_.empty();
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
    const BarkPictures bark = makeBarkPictures();
    bark_ = makeTexture(bark.colour, TexelMeaning::kColour, QOpenGLTexture::Repeat);
    bark_normal_ = makeTexture(bark.normal, TexelMeaning::kData, QOpenGLTexture::Repeat);
    leaf_uploaded_ = false;
    uploaded_ = false;
    upload();
}

bool PreviewRenderer::buildPrograms() {
    grid_program_ = linkProgram("", kGridFragmentShader);
    wood_program_ = linkProgram(kLitFragmentHead, kWoodFragmentBody);
    flat_wood_program_ = linkProgram(kLitFragmentHead, kWoodFragmentBody, kFlatBarkDefine);
    leaf_program_ = linkProgram(kLitFragmentHead, kLeafFragmentBody);
    if (!grid_program_ || !wood_program_ || !flat_wood_program_ || !leaf_program_) {
        grid_program_.reset();
        wood_program_.reset();
        flat_wood_program_.reset();
        leaf_program_.reset();
        return false;
    }
    for (QOpenGLShaderProgram* wood : {wood_program_.get(), flat_wood_program_.get()}) {
        wood->bind();
        wood->setUniformValue("bark", kColourUnit);
        wood->setUniformValue("bark_normal", kNormalUnit);
    }
    leaf_program_->bind();
    leaf_program_->setUniformValue("leaf", kColourUnit);
    leaf_program_->release();
    return true;
}

void PreviewRenderer::fail() {
    failed_ = true;
    // Told after initializeGL has returned: the parent hides this widget in
    // answer, which must not happen in the middle of its own set-up.
    QTimer::singleShot(0, this, [this] { emit unusable(); });
}

void PreviewRenderer::upload() {
    uploadMesh(wood_, mesh_.wood);
    uploadMesh(leaves_, mesh_.leaves);
    uploadMesh(light_wood_gpu_, light_wood_);
    uploadMesh(light_leaves_gpu_, light_leaves_);
    uploadGrid();
    if (leaf_painted_ && !leaf_uploaded_) {
        leaf_ = makeTexture(leaf_picture_, TexelMeaning::kColour, QOpenGLTexture::ClampToEdge);
        leaf_uploaded_ = true;
    }
    uploaded_ = true;
}

void PreviewRenderer::uploadMesh(std::unique_ptr<GpuMesh>& gpu, const Mesh& mesh) {
    QOpenGLFunctions* f = context()->functions();
    if (!gpu) {
        gpu = std::make_unique<GpuMesh>();
        gpu->vao.create();
        gpu->vertices.create();
        gpu->indices.create();
    }
    // Byte counts go to glBufferData directly: QOpenGLBuffer::allocate takes
    // an int, which a large tree's buffers can pass.
    QOpenGLVertexArrayObject::Binder bind_vao(&gpu->vao);
    gpu->vertices.bind();
    f->glBufferData(GL_ARRAY_BUFFER,
                    static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                    mesh.vertices.data(), GL_STATIC_DRAW);
    f->glEnableVertexAttribArray(0);
    f->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                             reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    f->glEnableVertexAttribArray(1);
    f->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                             reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    f->glEnableVertexAttribArray(2);
    f->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                             reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
    gpu->indices.bind();
    f->glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                    static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                    mesh.indices.data(), GL_STATIC_DRAW);
    // glDrawElements counts in a GLsizei; beyond it the rest of the mesh
    // would be lost, so nothing of it is drawn rather than a part.
    const std::size_t count = mesh.indices.size();
    gpu->index_count = count <= static_cast<std::size_t>(std::numeric_limits<GLsizei>::max())
                           ? static_cast<int>(count)
                           : 0;
}

void PreviewRenderer::uploadGrid() {
    QOpenGLFunctions* f = context()->functions();
    if (!grid_vao_.isCreated()) {
        grid_vao_.create();
        grid_buffer_.create();
    }
    QOpenGLVertexArrayObject::Binder bind_vao(&grid_vao_);
    grid_buffer_.bind();
    f->glBufferData(GL_ARRAY_BUFFER,
                    static_cast<GLsizeiptr>(grid_.ends.size() * sizeof(grid_.ends[0])),
                    grid_.ends.data(), GL_STATIC_DRAW);
    f->glEnableVertexAttribArray(0);
    f->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(grid_.ends[0]), nullptr);
    grid_vertex_count_ = static_cast<int>(grid_.ends.size());
}

void PreviewRenderer::paintGL() {
    QOpenGLFunctions* f = context()->functions();
    f->glClearColor(kBackground[0], kBackground[1], kBackground[2], 1);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (failed_ || !wood_program_)
        return;
    if (!uploaded_)
        upload();
    const PreviewCamera cam =
        previewCamera(view_, std::max(width(), 1), std::max(height(), 1), reach_);
    f->glEnable(GL_DEPTH_TEST);
    f->glDepthFunc(GL_LESS);

    grid_program_->bind();
    f->glUniformMatrix4fv(grid_program_->uniformLocation("clip"), 1, GL_FALSE, cam.clip.data());
    f->glUniform3fv(grid_program_->uniformLocation("colour"), 1, kGrid);
    {
        QOpenGLVertexArrayObject::Binder bind_vao(&grid_vao_);
        f->glDrawArrays(GL_LINES, 0, grid_vertex_count_);
    }
    // No face is skipped for facing away: leaves are seen from both sides,
    // and the tubes are not closed that cleanly either. Where a branch bends
    // or starts, a ring turns against the one before it and part of the band
    // between them is wound inwards; skipped, those would be holes.
    f->glDisable(GL_CULL_FACE);
    const bool light = drawingLight();
    auto use = [&](QOpenGLShaderProgram& program) {
        program.bind();
        f->glUniformMatrix4fv(program.uniformLocation("clip"), 1, GL_FALSE, cam.clip.data());
        f->glUniform3fv(program.uniformLocation("light"), 1, cam.light.data());
    };
    use(light ? *flat_wood_program_ : *wood_program_);
    bark_->bind(kColourUnit);
    bark_normal_->bind(kNormalUnit);
    drawMesh(light ? light_wood_gpu_ : wood_);
    if (leaf_) {
        use(*leaf_program_);
        leaf_->bind(kColourUnit);
        drawMesh(light ? light_leaves_gpu_ : leaves_);
    }
    leaf_program_->release();
}

void PreviewRenderer::drawMesh(const std::unique_ptr<GpuMesh>& gpu) {
    if (!gpu || gpu->index_count == 0)
        return;
    QOpenGLFunctions* f = context()->functions();
    QOpenGLVertexArrayObject::Binder bind_vao(&gpu->vao);
    // 32-bit indices: a tree passes 65,535 corners long before it is large.
    f->glDrawElements(GL_TRIANGLES, gpu->index_count, GL_UNSIGNED_INT, nullptr);
}

void PreviewRenderer::releaseGl() {
    wood_.reset();
    leaves_.reset();
    light_wood_gpu_.reset();
    light_leaves_gpu_.reset();
    if (grid_vao_.isCreated()) {
        grid_vao_.destroy();
        grid_buffer_.destroy();
    }
    bark_.reset();
    bark_normal_.reset();
    leaf_.reset();
    leaf_uploaded_ = false;
    grid_program_.reset();
    wood_program_.reset();
    flat_wood_program_.reset();
    leaf_program_.reset();
    uploaded_ = false;
}

}  // namespace vimble::ui
