/*
 * Runs the modal window in which the user shapes a leaf by dragging markers over a square area.
 * The outline holds the points, their order and the selection; the markers are child widgets that
 * mirror it, one for each point id. Commands and drops change the outline first, then the markers
 * are made to agree and the area is repainted. Opening loads a leaf into the outline, and closing
 * reads it back in whatever way the window was closed. The grid settings are held by reference, so
 * changes to them reach their owner at once.
 */
#include "ui/editors/leaf_shape_editor.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QScreen>
#include <cassert>

#include "tree/error.h"
#include "ui/editors/leaf_marker.h"
#include "ui/main_window/window_texts.h"

namespace vimble::ui {

namespace {

// The close button sits in the bottom-right corner beside the leaf area.
constexpr int kButtonSize = 17;
// The window is wider and higher than the leaf area by one button, which leaves the corner at
// (kLeafAreaSize, kLeafAreaSize) free for it.
constexpr int kClientSize = kLeafAreaSize + kButtonSize;
constexpr int kButtonGlyphSize = 11;
constexpr QColor kGridColour{192, 192, 192};
// "Add point" on a marker puts the new point this far to its right.
constexpr int kAddedPointOffset = 10;

QString text(const char* s) {
    return QString::fromUtf8(s);
}

// The close button's glyph: a red disc.
QPixmap closeGlyph() {
    QImage image(kButtonGlyphSize, kButtonGlyphSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(128, 0, 0));
    painter.setBrush(QColor(255, 0, 0));
    // The pen is one pixel wide and centred on the ellipse's edge. Inset by half a pixel, the edge
    // runs from 0.5 to 10.5 and the stroke from 0 to 11, so nothing is cut off.
    painter.drawEllipse(QRectF(0.5, 0.5, kButtonGlyphSize - 1, kButtonGlyphSize - 1));
    return QPixmap::fromImage(image);
}

}  // namespace

TLeafset::TLeafset(LeafGridSettings& grid, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), grid_(grid), dialogs_(dialogs) {
    // The order of these steps matters: the form makes the pictures that new markers need, the
    // menus fill in the action pointers connected below, and placing the base point ends by
    // setting checks on the actions of both menus.
    buildForm();
    areaMenu = buildMenu(areaAddPointAction, areaMoveToCenterAction, areaRemovePointAction,
                         areaGridAction, areaSnapAction, areaGridSetupAction);
    markerMenu = buildMenu(markerAddPointAction, markerMoveToCenterAction, markerRemovePointAction,
                           markerGridAction, markerSnapAction, markerGridSetupAction);
    // The window's own menu has no point to act on.
    connect(areaAddPointAction, &QAction::triggered, this, &TLeafset::areaAddPointClicked);
    areaMoveToCenterAction->setEnabled(false);
    areaRemovePointAction->setEnabled(false);
    connect(markerAddPointAction, &QAction::triggered, this, &TLeafset::markerAddPointClicked);
    connect(markerMoveToCenterAction, &QAction::triggered, this, &TLeafset::moveToCenterClicked);
    connect(markerRemovePointAction, &QAction::triggered, this, &TLeafset::removePointClicked);
    placeBasePoint();
}

// The markers, menus and button are children of the dialog, so Qt deletes them with it.
TLeafset::~TLeafset() = default;

// ---------------------------------------------------------------- set-up

void TLeafset::buildForm() {
    setWindowTitle(text(kLeafsetCaption));
    // A fixed border with only the system menu and the close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientSize, kClientSize);
    setAcceptDrops(true);
    outline_picture_ = outlineMarkerPicture();
    base_picture_ = baseMarkerPicture();

    closeButton = new QPushButton(this);
    closeButton->setGeometry(kLeafAreaSize, kLeafAreaSize, kButtonSize, kButtonSize);
    closeButton->setIcon(QIcon(closeGlyph()));
    closeButton->setIconSize(QSize(kButtonGlyphSize, kButtonGlyphSize));
    closeButton->setFlat(true);
    connect(closeButton, &QPushButton::clicked, this, &TLeafset::closeClicked);
}

// Builds one menu and hands its actions back through the reference parameters. It is called once
// for each menu, so each has its own actions for the same commands. The grid commands are
// connected here because they act alike in both; the point commands differ and are left to the
// constructor.
QMenu* TLeafset::buildMenu(QAction*& add, QAction*& centre, QAction*& remove, QAction*& grid,
                           QAction*& snap, QAction*& set) {
    // Qt menus have no column break, so the second column follows the first
    // behind a separator, as in the main window's menu.
    auto* menu = new QMenu(this);
    add = menu->addAction(text("Add point"));
    centre = menu->addAction(text("Move to center"));
    remove = menu->addAction(text("Remove point"));
    menu->addSeparator();
    grid = menu->addAction(text("Grid"), this, &TLeafset::gridClicked);
    grid->setCheckable(true);
    snap = menu->addAction(text("Snap to grid"), this, &TLeafset::snapToGridClicked);
    snap->setCheckable(true);
    menu->addSeparator();  // the column break
    // Blank entries with nothing connected: choosing one only closes the menu.
    for (int i = 0; i < 3; ++i)
        menu->addAction(text(" "));
    menu->addSeparator();
    set = menu->addAction(text("set..."), this, &TLeafset::gridSetupClicked);
    return menu;
}

void TLeafset::placeBasePoint() {
    syncMarkers();  // the base point's marker
    // MovePoint() asserts that the marker is in the map, so the sync has to come first. The base
    // is placed under the current snap setting and may land beside the exact centre.
    MovePoint(BasePoint(), kLeafAreaCentre.x, kLeafAreaCentre.y);
    // After the base is placed, so a base snapped with an unusable interval
    // stays where that interval put it.
    grid_.GrdInterval = usableGridInterval(grid_.GrdInterval);
    showGridChecks();
}

// Sets the checks in both menus from the settings, since a click toggles only the action that was
// clicked. setChecked() does not emit triggered(), so this cannot call the click handlers again.
void TLeafset::showGridChecks() {
    for (QAction* item : {areaGridAction, markerGridAction})
        item->setChecked(grid_.GrdVisble);
    for (QAction* item : {areaSnapAction, markerSnapAction})
        item->setChecked(grid_.SnapTo);
}

GridSnap TLeafset::snap() const {
    // Built afresh for each move or insertion, so a changed setting counts from the next one.
    return GridSnap{grid_.SnapTo, grid_.GrdInterval};
}

// ---------------------------------------------------------------- opening and closing

std::optional<TLeafShape> TLeafset::editLeafShape(const TLeafShape& user_leaf) {
    // Loaded before the window is shown, so the first paint already has this leaf.
    LoadLeafShape(user_leaf);
    // On the screen's centre at every opening, as the profile editor opens:
    // left to itself the dialog would go wherever its owner window is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Blocks until the window closes. The result code is not looked at: Escape or the close box
    // keeps the edits just as the button does.
    exec();
    return StoreLeafShape();
}

void TLeafset::LoadLeafShape(const TLeafShape& shape) {
    outline_.LoadLeafShape(shape);
    syncMarkers();
    update();
}

std::optional<TLeafShape> TLeafset::StoreLeafShape() {
    std::optional<TLeafShape> shape = outline_.StoreLeafShape();
    // Matched again after storing, so the markers agree with whatever points the outline then
    // holds.
    syncMarkers();
    update();
    return shape;
}

// ---------------------------------------------------------------- the point list

void TLeafset::syncMarkers() {
    // Makes the markers agree with the outline in two passes: the first drops markers whose point
    // is gone, the second makes missing ones and moves every marker to its point's position. It
    // may be called at any time, and with nothing changed it has no visible effect.
    for (auto it = markers_.begin(); it != markers_.end();) {
        if (outline_.contains(it->first)) {
            ++it;
            continue;
        }
        // A command on a marker may run inside that marker's own event.
        it->second->hide();
        it->second->deleteLater();
        // erase() gives the next entry, so the loop must not step forward itself here.
        it = markers_.erase(it);
    }
    for (const LeafOutline::PointId id : outline_.ids()) {
        // Looking up a new id adds a null entry, and the reference lets the marker made below go
        // straight into the map.
        tlfpoint*& marker = markers_[id];
        if (marker == nullptr) {
            marker = new tlfpoint(*this, id,
                                  id == outline_.BasePoint() ? base_picture_ : outline_picture_);
            // A child added to a window already on screen stays hidden until it is shown.
            marker->show();
        }
        const PixelPoint at = outline_.position(id);
        marker->move(at.x, at.y);
    }
    // Takes back the caption that reported a full leaf as soon as there is room again. While the
    // leaf is full, the title is left as it is.
    if (!outline_.isFull())
        setWindowTitle(text(kLeafsetCaption));
}

// Gives null both for no id and for an id without a marker, such as one dragged data may name.
// Callers can pass on a lookup's result without testing it first.
tlfpoint* TLeafset::markerOf(std::optional<LeafOutline::PointId> id) const {
    if (!id)
        return nullptr;
    const auto it = markers_.find(*id);
    return it == markers_.end() ? nullptr : it->second;
}

tlfpoint* TLeafset::BasePoint() const {
    return markerOf(outline_.BasePoint());
}

tlfpoint* TLeafset::SelectedPoint() const {
    return markerOf(outline_.SelectedPoint());
}

// The marker must be one now in the map, not one already removed. Repainting the outline is left
// to the caller.
void TLeafset::MovePoint(tlfpoint* marker, int x, int y) {
    assert(marker != nullptr && markerOf(marker->id()) == marker);
    outline_.MovePoint(marker->id(), x, y, snap());
    // Read back rather than taken from x and y, because snapping may have changed them.
    const PixelPoint at = outline_.position(marker->id());
    marker->move(at.x, at.y);
}

tlfpoint* TLeafset::InsertPoint(int n, int x, int y) {
    const std::optional<LeafOutline::PointId> id = outline_.InsertPoint(n, x, y, snap());
    // Without a new point nothing has changed, so the markers need no sync; null tells the caller.
    if (!id)
        return nullptr;
    syncMarkers();
    return markerOf(id);
}

void TLeafset::RemovePoint(tlfpoint* marker) {
    if (marker == nullptr)
        return;
    // The sync then hides the marker of a removed point and queues it for deletion, so the caller
    // must not use the pointer afterwards.
    outline_.RemovePoint(marker->id());
    syncMarkers();
}

void TLeafset::ClearPoints() {
    outline_.ClearPoints();
    syncMarkers();
}

int TLeafset::CountPoints() const {
    return outline_.CountPoints();
}

tlfpoint* TLeafset::PointAt(int n) const {
    return markerOf(outline_.PointAt(n));
}

int TLeafset::IndexOfPoint(const tlfpoint* marker) const {
    assert(marker != nullptr);
    return outline_.IndexOfPoint(marker->id());
}

// ---------------------------------------------------------------- drawing

void TLeafset::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawLeaf(painter);
}

void TLeafset::DrawLeaf(QPainter& painter) const {
    painter.fillRect(QRect(0, 0, kLeafAreaSize, kLeafAreaSize), Qt::white);
    // Lines end one pixel short of the far edge, inside the white area.
    constexpr int kFar = kLeafAreaSize - 1;
    if (grid_.GrdVisble) {
        painter.setPen(kGridColour);
        for (const int t : gridLinePositions(grid_.GrdInterval)) {
            painter.drawLine(t, 0, t, kFar);
            painter.drawLine(0, t, kFar, t);
        }
    }
    // The closed outline through the markers' top-left pixels, in list order;
    // it is not joined to the base, which only marks the origin. The markers
    // are child widgets and paint over it.
    QPolygon outline;
    // Starts at 1 to pass over the base: with a count of 4, the polygon has three corners.
    for (int i = 1; i < outline_.CountPoints(); ++i) {
        const PixelPoint at = outline_.position(*outline_.PointAt(i));
        outline << QPoint(at.x, at.y);
    }
    // Two points draw as a single line; one alone draws nothing and is seen only by its marker.
    if (outline.size() >= 2) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(outline);
    }
}

// ---------------------------------------------------------------- dragging

bool TLeafset::canDropAt(int x, int y) const {
    return acceptsDrop(x, y);
}

// Null means foreign data or a point not in the outline, and the drag handlers refuse both.
tlfpoint* TLeafset::draggedMarker(const QMimeData* drag_data) const {
    return markerOf(draggedMarkerId(drag_data));
}

void TLeafset::markerDropped(tlfpoint* dragged, int x, int y) {
    if (dragged == nullptr)
        return;
    MovePoint(dragged, x, y);
    update();
}

void TLeafset::markerDroppedOnMarker(tlfpoint* dragged, tlfpoint* target, int x, int y) {
    if (dragged == nullptr || target == nullptr)
        return;
    // Turns a spot inside the target into one in the window: with the target at (100, 50), a drop
    // at (3, 4) asks for (103, 54). This also serves a marker dropped on itself, which is how a
    // move of a few pixels arrives.
    MovePoint(dragged, target->x() + x, target->y() + y);
    update();
}

void TLeafset::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that is refused on entering gets no move events, so both must pass the same test.
    dragMoveEvent(event);
}

void TLeafset::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint at = event->position().toPoint();
    if (draggedMarker(event->mimeData()) != nullptr && canDropAt(at.x(), at.y()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TLeafset::dropEvent(QDropEvent* event) {
    const QPoint at = event->position().toPoint();
    tlfpoint* dragged = draggedMarker(event->mimeData());
    if (dragged == nullptr || !canDropAt(at.x(), at.y())) {
        event->ignore();
        return;
    }
    markerDropped(dragged, at.x(), at.y());
    event->acceptProposedAction();
}

// ---------------------------------------------------------------- menus

void TLeafset::markerHovered(tlfpoint* marker) {
    // The selection is what the marker menu's commands act on; null clears it.
    outline_.selectPoint(marker != nullptr ? std::optional(marker->id()) : std::nullopt);
}

void TLeafset::contextMenuEvent(QContextMenuEvent* event) {
    areaMenu->popup(event->globalPos());
    event->accept();
}

void TLeafset::showPointMenu(tlfpoint* marker, const QPoint& global_pos) {
    // Selected before the menu opens: popup() returns at once, and the command chosen later finds
    // its point only through the selection.
    markerHovered(marker);
    // Not exec(): "Remove point" deletes the marker whose event opened the menu.
    markerMenu->popup(global_pos);
}

void TLeafset::addPointAfter(int n, int x, int y) {
    // A leaf keeps at most seven points; an eighth would be lost on closing.
    if (InsertPoint(n, x, y) == nullptr)
        setWindowTitle(text(kLeafsetFullCaption));
    // Needed after a success for the new outline; the changed caption shows by itself.
    update();
}

void TLeafset::areaAddPointClicked() {
    // The new point is asked for in the area's top-left corner, not where the menu was opened.
    addPointAfter(CountPoints(), 0, 0);
}

void TLeafset::markerAddPointClicked() {
    const tlfpoint* selected = SelectedPoint();
    // Nothing may be selected by the time the command runs.
    if (selected == nullptr)
        return;
    // The offset keeps the new marker from hiding the selected one: from (50, 20) it asks for (60,
    // 20), before any snapping.
    addPointAfter(IndexOfPoint(selected), selected->x() + kAddedPointOffset, selected->y());
}

void TLeafset::moveToCenterClicked() {
    tlfpoint* selected = SelectedPoint();
    if (selected == nullptr)
        return;
    MovePoint(selected, kLeafAreaCentre.x, kLeafAreaCentre.y);
    update();
}

void TLeafset::removePointClicked() {
    // With nothing selected this passes null, which RemovePoint() ignores.
    RemovePoint(SelectedPoint());
    update();
}

void TLeafset::gridClicked() {
    // The setting is flipped, not copied from the clicked action; both menus are then set to match
    // it.
    grid_.GrdVisble = !grid_.GrdVisble;
    showGridChecks();
    update();
}

void TLeafset::snapToGridClicked() {
    // Points already placed stay where they are.
    grid_.SnapTo = !grid_.SnapTo;
    showGridChecks();
}

void TLeafset::gridSetupClicked() {
    // The box starts with the present interval, so an answer left unchanged gives the same number
    // back.
    const QString answer = dialogs_.inputBox(text("Grid setup"), text("Enter new grid interval:"),
                                             QString::number(grid_.GrdInterval));
    std::optional<int16_t> interval;
    try {
        // Three outcomes: a number becomes the new interval, an empty result brings the invalid
        // number warning, and an Error shows its own message. Only the first changes the setting,
        // and points already placed are not snapped anew.
        interval = parseGridInterval(answer.toStdString());
    } catch (const Error& e) {
        dialogs_.error(QString::fromStdString(e.what()));
        return;
    }
    if (interval)
        grid_.GrdInterval = *interval;
    else
        dialogs_.warning(text(kInvalidNumber));
    // Redraws the grid lines at the new spacing.
    update();
}

void TLeafset::closeClicked() {
    // Ends the exec() in editLeafShape(), which then stores the outline; nothing is saved here.
    accept();
}

}  // namespace vimble::ui
