#include "ui/view_pane/view_pane.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <numbers>

#include "tree/error.h"
#include "tree/numeric.h"
#include "ui/help/help_context.h"
#include "ui/help/help_system.h"
#include "ui/main_window/model.h"
#include "ui/main_window/window_texts.h"
#include "ui/platform/dialogs.h"
#include "ui/preview/preview_view.h"
#include "ui/view_pane/view_area.h"
#include "ui/view_pane/view_mouse.h"
#include "view/fit.h"

namespace vimble::ui {

namespace {

// Sizes of the window design, in pixels.
constexpr int kScrollBarThickness = 9;
constexpr int kTiltBarLength = 97;
constexpr int kTurnBarLength = 89;
// The view area of the design, which the bars' lengths are measured
// against: a larger view stretches them in proportion.
constexpr int kDesignedViewWidth = 524 - 371;
constexpr int kDesignedViewHeight = 384 - 17;
// Fit leaves this much white around the tree.
constexpr int kFitMargin = 8;

QString text(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

ViewPane::ViewPane(const Model& model, Dialogs& dialogs, HelpSystem& help, QWidget* parent)
    : QWidget(parent), model_(model), dialogs_(dialogs), help_(help) {
    buildViews();
    buildBars();
    buildMenu();
}

// ---------------------------------------------------------------- set-up

void ViewPane::buildViews() {
    viewArea = new ViewArea(model_.segments, view_, dialogs_, this);
    viewArea->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(viewArea, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showViewMenu(viewArea, pos); });
    connect(viewArea, &ViewArea::dragged, this, &ViewPane::viewDragged);
    connect(viewArea, &ViewArea::pannedBy, this, &ViewPane::viewPanned);
    connect(viewArea, &ViewArea::wheelTurned, this, &ViewPane::viewWheeled);
    connect(viewArea, &ViewArea::drawRequested, this, &ViewPane::updatePreview);

    // The shaded preview takes the wireframe's place when chosen; the
    // wireframe stays the default.
    preview = new PreviewView(this);
    preview->hide();
    preview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(preview, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { showViewMenu(preview, pos); });
    // A drag turns and tilts through the bars, whose handlers set the
    // angles and redraw both views.
    connect(preview, &PreviewView::dragSteps, this, [this](int turn, int tilt) {
        turnBar->setValue(turnBar->value() + turn);
        tiltBar->setValue(tiltBar->value() + tilt);
    });
    // A middle drag and the wheel move and zoom the picture as they do on
    // the wireframe; the preview follows the view that both share.
    connect(preview, &PreviewView::panned, this, &ViewPane::viewPanned);
    connect(preview, &PreviewView::wheeled, this, &ViewPane::viewWheeled);
}

void ViewPane::buildBars() {
    // Both bars start at 0, so positioning them from the settings runs their
    // change handlers.
    turnBar = new QScrollBar(Qt::Horizontal, this);
    turnBar->setRange(-10, 10);
    turnBar->setSingleStep(1);
    turnBar->setPageStep(5);
    turnBar->resize(kTurnBarLength, kScrollBarThickness);
    tiltBar = new QScrollBar(Qt::Vertical, this);
    tiltBar->setRange(-10, 10);
    tiltBar->setSingleStep(1);
    tiltBar->setPageStep(4);
    tiltBar->resize(kScrollBarThickness, kTiltBarLength);
    for (QScrollBar* bar : {turnBar, tiltBar}) {
        setHelpContext(bar, kHelpView);
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(bar, &QWidget::customContextMenuRequested, this,
                [this, bar](const QPoint& pos) { showViewMenu(bar, pos); });
    }
    connect(turnBar, &QScrollBar::valueChanged, this, &ViewPane::turnBarChanged);
    connect(tiltBar, &QScrollBar::valueChanged, this, &ViewPane::tiltBarChanged);
}

void ViewPane::buildMenu() {
    // Qt menus have no column break, so the second column follows the first
    // behind a separator; items and order are those of the two columns.
    viewMenu = new QMenu(this);
    setHelpContext(viewMenu, kHelpView);
    viewMenu->installEventFilter(this);
    const auto blank_item = [this] { return viewMenu->addAction(text(" ")); };
    userViewAction = viewMenu->addAction(text("User view"), this, &ViewPane::userViewClicked);
    perspectiveAction =
        viewMenu->addAction(text("Perspective"), this, &ViewPane::perspectiveClicked);
    sideViewAction = viewMenu->addAction(text("Side view"), this, &ViewPane::sideViewClicked);
    topViewAction = viewMenu->addAction(text("Top view"), this, &ViewPane::topViewClicked);
    viewMenu->addSeparator();  // N1
    zoomAction = viewMenu->addAction(text("Zoom..."), this, &ViewPane::zoomClicked);
    drawWidthAction = viewMenu->addAction(text("Draw width"), this, &ViewPane::drawWidthClicked);
    drawWidthAction->setCheckable(true);
    drawWidthAction->setChecked(true);
    redrawAction = viewMenu->addAction(text("Redraw"), this, &ViewPane::redrawClicked);
    viewMenu->addSeparator();  // the column break
    setUserViewAction = viewMenu->addAction(text("set"), this, &ViewPane::setUserViewClicked);
    blankAction = blank_item();
    blank_item();              // N3
    blank_item();              // N4
    viewMenu->addSeparator();  // N5
    blank_item();              // N7
    blank_item();              // N6
    autoRedrawAction = viewMenu->addAction(text("Auto"), this, &ViewPane::autoRedrawClicked);
    autoRedrawAction->setCheckable(true);
    autoRedrawAction->setChecked(true);
    // Beyond the designed items: frame the whole tree, and the preview.
    viewMenu->addSeparator();
    fitAction = viewMenu->addAction(text("Fit"), this, &ViewPane::fitClicked);
    fitAction->setToolTip(text("Zoom and move the picture so that the whole tree shows"));
    viewMenu->addSeparator();
    shadedPreviewAction =
        viewMenu->addAction(text("Shaded preview"), this, &ViewPane::shadedPreviewClicked);
    shadedPreviewAction->setCheckable(true);
    windAction = viewMenu->addAction(text("Wind"), this, &ViewPane::windClicked);
    windAction->setCheckable(true);
    windAction->setEnabled(false);  // until the preview shows
    windAction->setToolTip(
        text("Move the shaded tree in the wind as a game engine moves a planted glTF model "
             "by the wind data it carries"));
}

void ViewPane::addMenuCommands(std::initializer_list<QAction*> commands) {
    viewMenu->addSeparator();
    for (QAction* command : commands)
        viewMenu->addAction(command);
}

void ViewPane::showViewMenu(QWidget* over, const QPoint& pos) {
    viewMenu->popup(over->mapToGlobal(pos));
}

bool ViewPane::eventFilter(QObject* watched, QEvent* event) {
    // F1 while the menu is open shows the menu's topic.
    if (watched == viewMenu && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            viewMenu->close();
            help_.showContext(helpContextFor(viewMenu));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- layout

void ViewPane::placeAt(const QRect& rect) {
    setGeometry(rect);
    viewArea->setGeometry(0, 0, rect.width(), rect.height());
    preview->setGeometry(viewArea->geometry());
    placeBars();
}

void ViewPane::placeBars() {
    // The bars keep their designed lengths in the designed view and stretch
    // with a larger one, so that a step of the bar is not lost in a big view.
    const QSize view = viewArea->size();
    turnBar->resize(std::max(kTurnBarLength, kTurnBarLength * view.width() / kDesignedViewWidth),
                    kScrollBarThickness);
    tiltBar->resize(kScrollBarThickness,
                    std::max(kTiltBarLength, kTiltBarLength * view.height() / kDesignedViewHeight));
    tiltBar->move(0, view.height() - tiltBar->height() - turnBar->height());
    turnBar->move(tiltBar->width(), view.height() - turnBar->height());
    turnBar->raise();
    tiltBar->raise();
}

// ---------------------------------------------------------------- settings

void ViewPane::restoreView(const ViewState& stored) {
    // The bars start at 0; a stored angle that puts a bar elsewhere is
    // replaced by the bar's angle through its change handler.
    view_.CurZradians = stored.CurZradians;
    view_.CurXYradians = stored.CurXYradians;
    moveBarsToAngles();
    view_.UsrZradians = stored.UsrZradians;
    view_.UsrXYradians = stored.UsrXYradians;
    view_.Zoom = stored.Zoom;
    autoRedrawAction->setChecked(stored.AutoRedraw);
    view_.AutoRedraw = stored.AutoRedraw;
    drawWidthAction->setChecked(stored.DrawWidth);
    view_.DrawWidth = stored.DrawWidth;
}

ViewState ViewPane::viewToKeep() const {
    ViewState kept = view_;
    kept.AutoRedraw = autoRedrawAction->isChecked();
    kept.DrawWidth = drawWidthAction->isChecked();
    return kept;
}

// ---------------------------------------------------------------- drawing

void ViewPane::drawTree() {
    viewArea->DrawTree();
}

void ViewPane::showLeafForm(LeafForm form) {
    if (preview->leafForm() == form)
        return;
    preview->setLeafForm(form);
    preview_stamp_.reset();
    updatePreview();
}

ViewPane::PreviewStamp ViewPane::previewStamp() const {
    PreviewStamp stamp;
    stamp.segments = model_.segments.size();
    stamp.branches = model_.segments.BranchCount;
    if (!model_.segments.empty()) {
        const TPoint3D& tip = model_.segments.back().EndPoint;
        stamp.tip_x = tip.X;
        stamp.tip_y = tip.Y;
        stamp.tip_z = tip.Z;
    }
    return stamp;
}

// The preview is given the tree again only when the tree moved on, and only
// while it is shown; it meshes on a thread of its own and says so while a
// large tree takes long. It meshes from the generator every Plant of this
// tree starts from, so it shows what Plant writes.
void ViewPane::updatePreview() {
    if (!preview->isVisible())
        return;
    const PreviewStamp stamp = previewStamp();
    if (preview_stamp_ != stamp) {
        preview->showTreeOf(model_.segments, model_.levels, model_.shapes, model_.plantingRandom());
        preview_stamp_ = stamp;
    }
    preview->setView(view_);
}

// ---------------------------------------------------------------- the bars and the menu

void ViewPane::turnBarChanged(int position) {
    view_.CurZradians = angleOfScrollPosition(position);
    viewArea->DrawTree();
}

void ViewPane::tiltBarChanged(int position) {
    view_.CurXYradians = angleOfScrollPosition(position);
    viewArea->DrawTree();
}

void ViewPane::moveBarsToAngles() {
    turnBar->setValue(scrollPositionOf(view_.CurZradians));
    tiltBar->setValue(scrollPositionOf(view_.CurXYradians));
}

// The four view items redraw only through the bars: a bar that moves
// redraws (and rounds its angle to the bar's step); a bar that stays leaves
// the angle exactly as set.
void ViewPane::userViewClicked() {
    view_.CurXYradians = view_.UsrXYradians;
    view_.CurZradians = view_.UsrZradians;
    moveBarsToAngles();
}

void ViewPane::perspectiveClicked() {
    view_.CurXYradians = 0;
    view_.CurZradians = 0;
    moveBarsToAngles();
}

void ViewPane::sideViewClicked() {
    view_.CurXYradians = -std::numbers::pi / 4;
    view_.CurZradians = 0;
    moveBarsToAngles();
}

void ViewPane::topViewClicked() {
    view_.CurXYradians = std::numbers::pi / 2;
    view_.CurZradians = 0;
    moveBarsToAngles();
}

void ViewPane::setUserViewClicked() {
    view_.UsrXYradians = view_.CurXYradians;
    view_.UsrZradians = view_.CurZradians;
}

void ViewPane::zoomClicked() {
    const QString answer = dialogs_.inputBox(text("Constant setup"), text("Enter new Zoom factor:"),
                                             QString::fromStdString(formatReal48(view_.Zoom)));
    long double zoom = 0;
    try {
        zoom = roundToReal48(parseReal(answer.toStdString()));
    } catch (const Error& e) {
        dialogs_.error(QString::fromStdString(e.what()));
        return;
    }
    if (zoom > 0)
        view_.Zoom = zoom;
    else
        dialogs_.warning(text(kInvalidNumber));
    viewArea->DrawTree();
}

void ViewPane::drawWidthClicked() {
    view_.DrawWidth = drawWidthAction->isChecked();
    viewArea->DrawTree();
}

void ViewPane::redrawClicked() {
    viewArea->DrawTree();
}

void ViewPane::autoRedrawClicked() {
    view_.AutoRedraw = autoRedrawAction->isChecked();
    if (view_.AutoRedraw)
        viewArea->DrawTree();
}

void ViewPane::shadedPreviewClicked() {
    const bool shaded = shadedPreviewAction->isChecked();
    preview->setVisible(shaded);
    viewArea->setVisible(!shaded);
    // The wind blows in the preview alone; it rests while the wireframe
    // shows and goes on when the preview is back.
    windAction->setEnabled(shaded);
    turnBar->raise();
    tiltBar->raise();
    if (shaded)
        updatePreview();
    else
        viewArea->DrawTree();
}

void ViewPane::windClicked() {
    // A tree meshed without wind data is meshed again with it.
    if (preview->setWind(windAction->isChecked()))
        preview_stamp_.reset();
    updatePreview();
}

// ---------------------------------------------------------------- the mouse and Fit

bool ViewPane::fitsDrawing(const ViewState& view) const {
    return drawable(projectedBounds(model_.segments, view), view, viewArea->viewSize());
}

void ViewPane::showAnglesOnBars() {
    const QSignalBlocker quiet_turn(turnBar);
    const QSignalBlocker quiet_tilt(tiltBar);
    moveBarsToAngles();
}

void ViewPane::viewDragged(QPoint delta) {
    ViewState turned = view_;
    dragView(turned, delta.x(), delta.y());
    if (!fitsDrawing(turned))
        return;
    view_ = turned;
    showAnglesOnBars();
    viewArea->DrawTree();
}

void ViewPane::viewPanned(QPoint delta) {
    ViewState moved = view_;
    moved.OffsetX += delta.x();
    moved.OffsetY += delta.y();
    if (!fitsDrawing(moved))
        return;
    view_ = moved;
    viewArea->DrawTree();
}

void ViewPane::viewWheeled(QPointF at, int eighths) {
    const ViewFrame frame =
        zoomAbout(view_, viewArea->viewSize(), at.x(), at.y(), wheelZoomFactor(eighths));
    ViewState zoomed = view_;
    zoomed.Zoom = frame.zoom;
    zoomed.OffsetX = frame.offset_x;
    zoomed.OffsetY = frame.offset_y;
    // Zooming in stops where the tree would no longer fit 16-bit
    // coordinates, rather than ending in a range error.
    if (!fitsDrawing(zoomed))
        return;
    view_ = zoomed;
    viewArea->DrawTree();
}

void ViewPane::fitClicked() {
    if (model_.segments.size() <= 1) {
        dialogs_.warning(text(kNoTreeGrown));
        return;
    }
    const std::optional<ViewFrame> frame =
        fitView(model_.segments, view_, viewArea->viewSize(), kFitMargin);
    if (!frame)
        return;
    view_.Zoom = frame->zoom;
    view_.OffsetX = frame->offset_x;
    view_.OffsetY = frame->offset_y;
    viewArea->DrawTree();
}

}  // namespace vimble::ui
