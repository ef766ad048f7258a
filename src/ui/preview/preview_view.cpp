#include "ui/preview/preview_view.h"

#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QWheelEvent>

#include "ui/preview/prepared_tree.h"
#include "ui/preview/preview_mesher.h"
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
    mesher_ = std::make_unique<PreviewMesher>(
        [this](MeshOutcome outcome) { meshed(std::move(outcome)); });

    // Over the picture, not in the stack: the tree stays visible beneath it.
    progress_ = new QLabel(this);
    progress_->setAutoFillBackground(true);
    progress_->setContextMenuPolicy(Qt::NoContextMenu);
    progress_->setAttribute(Qt::WA_TransparentForMouseEvents);
    progress_->setMargin(3);
    progress_->hide();
    progress_delay_ = new QTimer(this);
    progress_delay_->setSingleShot(true);
    progress_delay_->setInterval(kProgressAfterMs);
    connect(progress_delay_, &QTimer::timeout, this, &PreviewView::updateProgress);
    wind_frames_ = new QTimer(this);
    wind_frames_->setInterval(kWindFrameMs);
    connect(wind_frames_, &QTimer::timeout, this,
            [this] { setWindTime(static_cast<double>(wind_clock_.elapsed()) / 1000); });

    if (!glAvailable()) {
        gl_failed_ = true;
        showMessage(kNoOpenGlText);
        return;
    }
    // Made now, while the window is not yet shown (see the top of the header).
    renderer_ = new PreviewRenderer(format_, this);
    renderer_->setView(view_);
    connect(renderer_, &PreviewRenderer::unusable, this, [this] {
        gl_failed_ = true;
        showMessage(kNoOpenGlText);
        updateProgress();
    });
    connect(renderer_, &PreviewRenderer::progressed, this, &PreviewView::updateProgress);
    stack_->addWidget(renderer_);
    stack_->setCurrentWidget(renderer_);
}

PreviewView::~PreviewView() {
    // The thread is stopped while everything it could hand a tree to lives.
    mesher_.reset();
}

bool PreviewView::glAvailable() {
    if (!gl_available_)
        gl_available_ = canMakeContext(format_);
    return *gl_available_;
}

QString PreviewView::message() const {
    return stack_->currentWidget() == message_ ? message_->text() : QString();
}

QString PreviewView::progress() const {
    return progress_->isVisible() ? progress_->text() : QString();
}

void PreviewView::setProgressDelay(int ms) {
    progress_delay_->setInterval(ms);
}

bool PreviewView::busy() const {
    if (gl_failed_ || !renderer_)
        return false;
    return mesher_->busy() || renderer_->busy();
}

void PreviewView::setTree(TreeMesh wood_and_leaves) {
    if (gl_failed_)
        return;
    mesher_->prepareMeshes(std::move(wood_and_leaves));
    meshed_with_wind_ = false;
    progress_delay_->start();
}

void PreviewView::showTreeOf(const SegmentList& segments, const LevelList& levels,
                             const LeafShapes& shapes, const Random& rnd) {
    // Without OpenGL there is nothing to show it with.
    if (gl_failed_)
        return;
    mesher_->meshTree(segments, levels, shapes, rnd, leaf_form_, wind_);
    meshed_with_wind_ = wind_;
    progress_delay_->start();
}

bool PreviewView::setWind(bool on) {
    wind_ = on;
    if (renderer_)
        renderer_->setWind(on);
    updateWindFrames();
    return on && !meshed_with_wind_ && !gl_failed_;
}

bool PreviewView::windAnimating() const {
    return wind_frames_->isActive();
}

void PreviewView::setWindTime(double seconds) {
    if (renderer_)
        renderer_->setWindTime(seconds);
}

void PreviewView::updateWindFrames() {
    const bool run = wind_ && renderer_ && !gl_failed_ && isVisible();
    if (run && !wind_frames_->isActive()) {
        wind_clock_.start();
        wind_frames_->start();
    } else if (!run) {
        wind_frames_->stop();
    }
}

void PreviewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateWindFrames();
}

void PreviewView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateWindFrames();
}

void PreviewView::meshed(MeshOutcome outcome) {
    if (!renderer_)
        return;
    if (!outcome.tree) {
        // The export would refuse this tree with the same text; an empty
        // preview without a word would look like a tree without wood.
        renderer_->setTree(prepareTree(TreeMesh{}));
        showMessage(kCannotShadeText + QString::fromStdString(outcome.error));
    } else {
        renderer_->setTree(std::move(*outcome.tree));
        showRenderer();
    }
    updateProgress();
}

void PreviewView::updateProgress() {
    // Shown only once a tree has been on its way for a while, and only over
    // the picture.
    QString text;
    if (renderer_ && !gl_failed_ && !progress_delay_->isActive() &&
        stack_->currentWidget() == renderer_) {
        if (mesher_->busy())
            text = kMeshingText;
        else if (renderer_->uploadPercent() < 100 && renderer_->busy())
            text = QString(kLoadingText).arg(renderer_->uploadPercent());
    }
    if (text.isEmpty()) {
        progress_->hide();
        return;
    }
    progress_->setText(text);
    progress_->adjustSize();
    progress_->move(0, 0);
    progress_->raise();
    progress_->show();
}

void PreviewView::setView(const ViewState& view) {
    view_ = view;
    if (renderer_)
        renderer_->setView(view);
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
    // One drag at a time, as in the wireframe: a second button pressed
    // during a drag neither ends it nor starts another.
    const Qt::MouseButton button = event->button();
    if ((button != Qt::LeftButton && button != Qt::MiddleButton) || drag_button_ != Qt::NoButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    drag_button_ = button;
    drag_from_ = event->position().toPoint();
    setCursor(button == Qt::LeftButton ? Qt::SizeAllCursor : Qt::ClosedHandCursor);
    event->accept();
}

void PreviewView::mouseMoveEvent(QMouseEvent* event) {
    if (drag_button_ == Qt::NoButton) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    if (drag_button_ == Qt::MiddleButton) {
        const QPoint delta = at - drag_from_;
        drag_from_ = at;
        if (!delta.isNull())
            emit panned(delta);
        return;
    }
    // Whole steps only; the rest of the travel waits for the next move, so
    // that a slow drag turns as far as a quick one.
    const QPoint travel = at - drag_from_;
    const int turn = travel.x() / kDragStepPixels;
    const int tilt = travel.y() / kDragStepPixels;
    if (turn == 0 && tilt == 0)
        return;
    drag_from_ += QPoint(turn, tilt) * kDragStepPixels;
    emit dragSteps(turn, tilt);
}

void PreviewView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != drag_button_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    drag_button_ = Qt::NoButton;
    unsetCursor();
}

void PreviewView::wheelEvent(QWheelEvent* event) {
    // A sideways wheel says nothing to the zoom; it goes on to the parent.
    const int eighths = event->angleDelta().y();
    if (eighths == 0) {
        event->ignore();
        return;
    }
    emit wheeled(event->position(), eighths);
    event->accept();
}

}  // namespace vimble::ui
