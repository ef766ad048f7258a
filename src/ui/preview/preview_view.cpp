#include "ui/preview/preview_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QStackedLayout>

#include "tree/error.h"
#include "ui/main_window/busy_cursor.h"
#include "ui/preview/preview_renderer.h"

namespace vimble::ui {

namespace {

// Makes a context of `format` on a hidden surface and checks what it really
// offers: a driver asked for a version it lacks may well hand out another.
bool canMakeContext(const QSurfaceFormat& format) {
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    if (!surface.isValid())
        return false;
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create() || !context.makeCurrent(&surface))
        return false;
    const QSurfaceFormat got = context.format();
    const bool enough = !context.isOpenGLES() && got.version() >= format.version() &&
                        got.depthBufferSize() >= format.depthBufferSize();
    context.doneCurrent();
    return enough;
}

}  // namespace

QSurfaceFormat PreviewView::requiredFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    return format;
}

PreviewView::PreviewView(QWidget* parent, const QSurfaceFormat& format)
    : QWidget(parent), format_(format) {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    message_ = new QLabel(this);
    message_->setAlignment(Qt::AlignCenter);
    message_->setAutoFillBackground(true);
    message_->setContextMenuPolicy(Qt::NoContextMenu);
    stack_->addWidget(message_);
}

PreviewView::~PreviewView() = default;

bool PreviewView::glAvailable() {
    if (!gl_available_)
        gl_available_ = canMakeContext(format_);
    return *gl_available_;
}

QString PreviewView::message() const {
    return stack_->currentWidget() == message_ ? message_->text() : QString();
}

void PreviewView::setTree(TreeMesh wood_and_leaves) {
    if (renderer_) {
        renderer_->setTree(std::move(wood_and_leaves));
        showRenderer();
    } else {
        pending_ = std::move(wood_and_leaves);
        if (message_->text().startsWith(kCannotShadeText))
            message_->clear();
    }
}

void PreviewView::showTreeOf(const SegmentList& segments, const LevelList& levels,
                             const LeafShapes& shapes, const Random& rnd) {
    TreeMesh mesh;
    try {
        BusyCursor busy;
        mesh = buildTreeMesh(segments, levels, shapes, rnd, leaf_form_);
    } catch (const Error& e) {
        // The export would refuse this tree with the same text; an empty
        // preview without a word would look like a tree without wood.
        setTree(TreeMesh{});
        showMessage(kCannotShadeText + QString::fromStdString(e.what()));
        return;
    }
    setTree(std::move(mesh));
}

void PreviewView::setView(const ViewState& view) {
    view_ = view;
    if (renderer_)
        renderer_->setView(view);
}

void PreviewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!renderer_ && !gl_failed_)
        startGl();
}

void PreviewView::startGl() {
    if (!glAvailable()) {
        gl_failed_ = true;
        showMessage(kNoOpenGlText);
        return;
    }
    renderer_ = new PreviewRenderer(format_, this);
    renderer_->setTree(std::move(pending_));
    pending_ = TreeMesh{};
    renderer_->setView(view_);
    connect(renderer_, &PreviewRenderer::unusable, this, [this] {
        gl_failed_ = true;
        showMessage(kNoOpenGlText);
    });
    stack_->addWidget(renderer_);
    if (message_->text().isEmpty())
        showRenderer();
}

void PreviewView::showRenderer() {
    if (gl_failed_ || !renderer_)
        return;
    message_->clear();
    stack_->setCurrentWidget(renderer_);
}

void PreviewView::showMessage(const QString& text) {
    // A missing context outlasts any tree: its line is never replaced.
    if (gl_failed_ && text != kNoOpenGlText)
        return;
    message_->setText(text);
    stack_->setCurrentWidget(message_);
}

QImage PreviewView::grabPicture() {
    if (renderer_ && stack_->currentWidget() == renderer_)
        return renderer_->grabFramebuffer();
    return grab().toImage();
}

void PreviewView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    drag_from_ = event->position().toPoint();
}

void PreviewView::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_from_ || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Whole steps only; the rest of the travel waits for the next move, so
    // that a slow drag turns as far as a quick one.
    const QPoint travel = event->position().toPoint() - *drag_from_;
    const int turn = travel.x() / kDragStepPixels;
    const int tilt = travel.y() / kDragStepPixels;
    if (turn == 0 && tilt == 0)
        return;
    *drag_from_ += QPoint(turn, tilt) * kDragStepPixels;
    emit dragSteps(turn, tilt);
}

void PreviewView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        drag_from_.reset();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace vimble::ui
