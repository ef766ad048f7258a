/*
 * Lets the user edit one profile in a modal window: prepareEdit copies the values into
 * ProfileBuffer, the mouse handlers and menu commands change them there, and editProfile copies
 * them back once exec returns. Positions are computed on demand from the caption sizes and the
 * window's present size, so the captions must be measured before a layout is asked for. Mouse
 * points pass through TrackMouse, which turns them into pixels of the designed, unstretched plot;
 * Drawing and LineStartCell carry a drag from press to release. Generator commands run through
 * applyToProfile, and their "set..." items first store a new parameter with askSetup.
 */
#include "ui/editors/profile_editor.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <array>
#include <cassert>

#include "edit/profile_line.h"
#include "grow/geometry.h"
#include "tree/error.h"
#include "ui/help/help_context.h"
#include "ui/main_window/window_texts.h"

namespace vimble::ui {

namespace {

constexpr int kButtonSize = 17;
constexpr int kFrameWidth = 2;

QString text(const char* s) {
    return QString::fromUtf8(s);
}

// Built from width and height, because QRect's own right() and bottom() lie one pixel short of
// left + width and top + height.
QRect rectOf(const ClientRect& r) {
    return QRect(r.left, r.top, r.width(), r.height());
}

ClientSize sizeOf(const QWidget* w) {
    return {w->width(), w->height()};
}

void place(QWidget* w, ClientPoint at) {
    w->move(at.x, at.y);
}

// The close button's glyph: a red disc.
QIcon closeGlyph() {
    QPixmap pixmap(11, 11);
    // A new QPixmap has undefined contents; without the fill, the corners around the disc could
    // show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(128, 0, 0));
    painter.setBrush(Qt::red);
    // The one-pixel pen is centred on the outline, so the half-pixel inset makes the stroke run
    // from 0 to 11 and fill the pixmap without being cut off.
    painter.drawEllipse(QRectF(0.5, 0.5, 10, 10));
    return QIcon(pixmap);
}

}  // namespace

// The menu must exist before showDrawMode, which checks one of its items. The settings are held by
// reference, so changes made here reach the caller's objects directly.
Tslider::Tslider(GeneratorSettings& generators, bool& point_draw, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), generators_(generators), point_draw_(point_draw), dialogs_(dialogs) {
    buildForm();
    buildControls();
    buildPopupMenu();
    showDrawMode();
}

// ---------------------------------------------------------------- set-up

void Tslider::buildForm() {
    setObjectName(QStringLiteral("profileEditor"));
    // A frame with the system menu and the close box only; each opening
    // sets the size, the smallest the user can then make it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    QFont form_font(text("MS Sans Serif"));
    // A size in pixels does not follow the screen's DPI setting as one in points would; the
    // captions measured in prepareEdit, and the layout built on them, depend on this font.
    form_font.setPixelSize(13);
    form_font.setBold(true);
    setFont(form_font);
    setHelpContext(this, kHelpProfileEditor);
    // The readout follows the mouse also with no button pressed.
    setMouseTracking(true);
}

void Tslider::buildControls() {
    // The design's placeholder texts; every opening replaces them.
    const auto caption = [this](const char* name, const char* placeholder) {
        auto* label = new QLabel(text(placeholder), this);
        label->setObjectName(text(name));
        // By default a QLabel guesses from the text whether it is rich text; a caption containing
        // markup characters must appear as it stands.
        label->setTextFormat(Qt::PlainText);
        // Transparent to the mouse as well, so painting goes on over it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    };
    topValueLabel = caption("topValueLabel", "width");
    middleValueLabel = caption("middleValueLabel", "width");
    bottomValueLabel = caption("bottomValueLabel", "width");
    positionLabel = caption("positionLabel", "pob");

    closeButton = new QPushButton(this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setIcon(closeGlyph());
    // Also gives the button its real size before the window is first shown, which prepareEdit
    // needs when it passes that size to the layout.
    closeButton->setFixedSize(kButtonSize, kButtonSize);
    // Enter in the window is not a close; the button is clicked.
    closeButton->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, &Tslider::closeClicked);
}

void Tslider::buildPopupMenu() {
    // Qt menus have no column break, so each "set..." item follows the
    // command whose parameter it sets; the blank items of the second column
    // are left out.
    plotMenu = new QMenu(this);
    plotMenu->setObjectName(QStringLiteral("plotMenu"));
    setHelpContext(plotMenu, kHelpProfileEditor);
    // The handler is connected to the action's triggered signal, which fires on a user's choice
    // but not on setChecked.
    const auto item = [this](const char* name, const char* caption, void (Tslider::*handler)()) {
        QAction* action = plotMenu->addAction(text(caption), this, handler);
        action->setObjectName(text(name));
        return action;
    };
    gaussAction = item("gaussAction", "Gauss", &Tslider::gaussClicked);
    gaussSetupAction = item("gaussSetupAction", "set...", &Tslider::gaussSetupClicked);
    linPlusAction = item("linPlusAction", "Lin +", &Tslider::linPlusClicked);
    linMinusAction = item("linMinusAction", "Lin -", &Tslider::linMinusClicked);
    constAction = item("constAction", "Const", &Tslider::constClicked);
    constSetupAction = item("constSetupAction", "set...", &Tslider::constSetupClicked);
    quantizeAction = item("quantizeAction", "Quatize", &Tslider::quantizeClicked);
    quantizeSetupAction = item("quantizeSetupAction", "set...", &Tslider::quantizeSetupClicked);
    averageAction = item("averageAction", "Average", &Tslider::averageClicked);
    averageSetupAction = item("averageSetupAction", "set...", &Tslider::averageSetupClicked);
    plotMenu->addSeparator();
    pointModeAction = item("pointModeAction", "Point", &Tslider::pointModeClicked);
    lineModeAction = item("lineModeAction", "Line", &Tslider::lineModeClicked);
    // Checking one mode unchecks the other, so the code elsewhere sets a single item and pointMode
    // needs to read only one.
    auto* modes = new QActionGroup(this);
    modes->setExclusive(true);
    for (QAction* mode : {pointModeAction, lineModeAction}) {
        mode->setCheckable(true);
        modes->addAction(mode);
    }
}

void Tslider::showDrawMode() {
    // setChecked does not emit triggered, so neither mode handler runs and point_draw_ is read
    // here without being written.
    pointModeAction->setChecked(point_draw_);
    lineModeAction->setChecked(!point_draw_);
}

// ---------------------------------------------------------------- opening and closing

void Tslider::prepareEdit(const ProfileCaptions& captions, const ProfileValues& values) {
    // The order must match that of ProfileCaptions and of caption_sizes_, since one index serves
    // all three.
    const std::array<QLabel*, 4> labels{topValueLabel, middleValueLabel, bottomValueLabel,
                                        positionLabel};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        labels[i]->setText(captions[i]);
        // The label must take the size of its new text before it is measured; otherwise the layout
        // would use the size left by the previous caption.
        labels[i]->adjustSize();
        caption_sizes_[i] = sizeOf(labels[i]);
    }
    // Every opening comes at the designed size, whatever size the last one
    // was given: the captions, and with them that size, change between
    // openings.
    const ProfileEditorLayout layout = layoutProfileEditor(caption_sizes_, sizeOf(closeButton));
    // The minimum is replaced before the resize because Qt holds a resize to the current limits:
    // after an opening with a minimum width of 400, asking for 360 would still give 400.
    setMinimumSize(layout.client.width, layout.client.height);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(layout.client.width, layout.client.height);
    // Called directly because a hidden window gets its resize event only when shown, and a resize
    // to the same size brings none.
    placeControls();
    // Centred in the part of the screen that the desktop leaves free. With no screen the window
    // keeps its position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    std::copy(values.begin(), values.end(), ProfileBuffer.values.begin());
    // A line starts only from a press of this opening.
    Drawing = false;
    LineStartCell = -1;
    update();
}

// Worked out anew on each call and not cached, so it cannot lag behind a resize or a change of
// captions.
ProfileEditorLayout Tslider::currentLayout() const {
    return layoutProfileEditor(caption_sizes_, sizeOf(closeButton), sizeOf(this));
}

// Pairs the plot as designed, in whose pixels cells and values are reckoned, with the rectangle it
// fills at the present window size.
StretchedProfilePlot Tslider::plot() const {
    const ProfileEditorLayout layout = currentLayout();
    return {ProfilePlot{layout.PlotLeft}, layout.plot};
}

QRect Tslider::plotArea() const {
    return rectOf(plot().area());
}

void Tslider::placeControls() {
    const ProfileEditorLayout layout = currentLayout();
    place(topValueLabel, layout.topValueLabel);
    place(middleValueLabel, layout.middleValueLabel);
    place(bottomValueLabel, layout.bottomValueLabel);
    place(positionLabel, layout.positionLabel);
    place(closeButton, layout.closeButton);
}

// Only the child widgets need moving; the plot takes its place from the same layout when it is
// next painted.
void Tslider::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeControls();
}

// The result of exec is ignored: there is no cancel, and leaving with Escape also returns the
// edited values. done has already run finishEdit by the time exec returns.
ProfileValues Tslider::editProfile(const ProfileCaptions& captions, const ProfileValues& values) {
    prepareEdit(captions, values);
    exec();
    ProfileValues out;
    std::copy(ProfileBuffer.values.begin(), ProfileBuffer.values.end(), out.begin());
    return out;
}

void Tslider::done(int result) {
    // Comes first because QDialog::done emits the finished signal, and whoever listens should find
    // the sum up to date.
    finishEdit();
    QDialog::done(result);
}

void Tslider::finishEdit() {
    ProfileSum(ProfileBuffer);
    Drawing = false;
}

void Tslider::closeClicked() {
    // Closing a visible QDialog rejects it, which leads to done, so the button needs no clean-up
    // of its own.
    close();
}

// ---------------------------------------------------------------- painting

void Tslider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawPlot(painter);
}

// Paints from back to front: the white ground, the frame, then the bars. It reads ProfileBuffer as
// it is, so a change shows only after an update.
void Tslider::DrawPlot(QPainter& painter) const {
    const StretchedProfilePlot stretched = plot();
    const ClientRect area = stretched.area();
    painter.fillRect(rectOf(area), Qt::white);
    // A sunken frame: shadow along the left and the top, highlight along
    // the right and the bottom.
    const int frame_left = area.left - kFrameWidth;
    const int frame_right = area.right + 1;
    const int frame_top = area.top - kFrameWidth;
    const int frame_bottom = area.bottom + 1;
    QPen pen(palette().color(QPalette::Dark), kFrameWidth, Qt::SolidLine, Qt::SquareCap,
             Qt::MiterJoin);
    painter.setPen(pen);
    const QPoint shadow[] = {
        {frame_left, frame_bottom}, {frame_left, frame_top}, {frame_right, frame_top}};
    painter.drawPolyline(shadow, 3);
    pen.setColor(palette().color(QPalette::Light));
    painter.setPen(pen);
    // Both lines pass through the top right and bottom left corners; this one is drawn second, so
    // the highlight wins there.
    const QPoint light[] = {
        {frame_right, frame_top}, {frame_right, frame_bottom}, {frame_left, frame_bottom}};
    painter.drawPolyline(light, 3);
    for (int i = 0; i < kProfileCells; ++i)
        DrawCell(painter, i, Qt::black);
}

// The cell must lie in 0 to kProfileCells - 1. The assert checks this in debug builds only, and
// the value is read without a further test.
void Tslider::DrawCell(QPainter& painter, int cell, const QColor& colour) const {
    assert(cell >= 0 && cell < kProfileCells);
    painter.fillRect(rectOf(plot().cellBar(cell, ProfileBuffer.values[cell])), colour);
}

// ---------------------------------------------------------------- the mouse

QPoint Tslider::TrackMouse(QPoint pos) {
    // From here on the point is in the designed plot's pixels, whatever the
    // window's size.
    const StretchedProfilePlot stretched = plot();
    // While a button is held, Qt keeps sending positions from outside the plot and even outside
    // the window. Clamping them here is what lets the handlers use the resulting cell as an index
    // without checking it.
    const ClientPoint held = stretched.clamp({pos.x(), pos.y()});
    setWindowTitle(QString::fromStdString(
        readoutText(stretched.designed.cellAt(held.x), ProfilePlot::valueAt(held.y))));
    return {held.x, held.y};
}

// The menu item is the mode in force for the mouse; point_draw_ is the copy kept for the settings.
bool Tslider::pointMode() const {
    return pointModeAction->isChecked();
}

// The readout is updated before the button is tested, so it follows a press of any button. A press
// beside the plot counts as one on its nearest edge.
void Tslider::mouseButtonDown(Qt::MouseButton button, QPoint pos) {
    pos = TrackMouse(pos);
    if (button != Qt::LeftButton)
        return;
    Drawing = true;
    if (pointMode()) {
        // A click without movement changes nothing; nor can it end a line.
        LineStartCell = -1;
        return;
    }
    // pos is already in designed pixels, so the plain ProfilePlot is right here; the stretched one
    // would scale the point a second time.
    LineStartCell = static_cast<int16_t>(ProfilePlot{PlotLeft()}.cellAt(pos.x()));
    LineStartValue = static_cast<int16_t>(ProfilePlot::valueAt(pos.y()));
}

void Tslider::mouseMoved(Qt::MouseButtons buttons, QPoint pos) {
    pos = TrackMouse(pos);
    // A release the window never saw (a menu took the mouse mid-drag) must
    // not leave it painting with no button down.
    if (!(buttons & Qt::LeftButton))
        Drawing = false;
    if (!Drawing || !pointMode())
        return;
    const StretchedProfilePlot stretched = plot();
    const int cell = stretched.designed.cellAt(pos.x());
    // Only the cell under this event changes. When the mouse moves fast, the cells it jumps over
    // between two events keep their values.
    ProfileBuffer.values[cell] = static_cast<uint8_t>(ProfilePlot::valueAt(pos.y()));
    // Only that column is painted again.
    update(rectOf(stretched.cellColumn(cell)));
}

void Tslider::mouseButtonUp(Qt::MouseButton button, QPoint pos) {
    pos = TrackMouse(pos);
    if (button != Qt::LeftButton)
        return;
    Drawing = false;
    // The start belongs to this drag only, whatever the mode now is.
    const ProfilePoint start{LineStartCell, LineStartValue};
    LineStartCell = -1;
    // A negative start means no press in Line mode came before this release. A switch to Point
    // mode during the drag drops the line as well.
    if (pointMode() || start.cell < 0)
        return;
    // A press at cell 10 with value 20 and a release at cell 40 with value 80 passes {10, 20} and
    // {40, 80}. Nothing is written to the profile until this call, so no preview of the line
    // appears while dragging.
    drawProfileLine(ProfileBuffer, start,
                    {ProfilePlot{PlotLeft()}.cellAt(pos.x()), ProfilePlot::valueAt(pos.y())});
    update();
}

void Tslider::mousePressEvent(QMouseEvent* event) {
    mouseButtonDown(event->button(), event->position().toPoint());
}

void Tslider::mouseMoveEvent(QMouseEvent* event) {
    // A move event names no single button, so the held ones are passed on; mouseMoved needs them
    // to notice a missed release.
    mouseMoved(event->buttons(), event->position().toPoint());
}

void Tslider::mouseReleaseEvent(QMouseEvent* event) {
    mouseButtonUp(event->button(), event->position().toPoint());
}

void Tslider::contextMenuEvent(QContextMenuEvent* event) {
    // popup returns at once, unlike exec; the chosen command runs later through its action.
    plotMenu->popup(event->globalPos());
}

// ---------------------------------------------------------------- the menu

template <class Operation>
void Tslider::applyToProfile(Operation operation) {
    // Errors stop here, since an exception must not escape into Qt's event loop. The repaint below
    // follows a failure too, so the plot shows whatever the buffer then holds.
    try {
        operation(ProfileBuffer);
    } catch (const Error& e) {
        // Only a setting from a hand-edited settings file can get here.
        dialogs_.error(QString::fromUtf8(e.what()));
    }
    update();
}

// The result tells the caller whether to go on with its command. When storeSetupAnswer returns
// false a warning appears but the command still runs, with the settings as they then stand; an
// Error is shown and ends it.
bool Tslider::askSetup(ProfileSetup setup) {
    const SetupDialogText dialog = setupDialogText(setup);
    const QString answer =
        dialogs_.inputBox(text(dialog.caption), text(dialog.prompt),
                          QString::fromStdString(setupDefaultText(generators_, setup)));
    try {
        if (!storeSetupAnswer(generators_, setup, answer.toStdString()))
            dialogs_.warning(text(kInvalidNumber));
    } catch (const Error& e) {
        dialogs_.error(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void Tslider::gaussClicked() {
    // Deviation is read when the operation runs, so a value just stored by the "set..." item is
    // already in effect.
    applyToProfile([this](TProfile& p) { GaussProfile(p, generators_.Deviation); });
}

// Setting a parameter also applies it: the command follows at once, without a second choice from
// the menu. The other "set..." handlers work the same way.
void Tslider::gaussSetupClicked() {
    if (askSetup(ProfileSetup::kGauss))
        gaussClicked();
}

void Tslider::linPlusClicked() {
    // The flag alone separates the two linear commands: true for "Lin +", false for "Lin -".
    applyToProfile([](TProfile& p) { LinProfile(p, true); });
}

void Tslider::linMinusClicked() {
    applyToProfile([](TProfile& p) { LinProfile(p, false); });
}

void Tslider::constClicked() {
    applyToProfile([this](TProfile& p) { ConstProfile(p, generators_.Constant); });
}

void Tslider::constSetupClicked() {
    if (askSetup(ProfileSetup::kConstant))
        constClicked();
}

void Tslider::quantizeClicked() {
    applyToProfile([this](TProfile& p) { QuantizeProfile(p, generators_.Quants); });
}

void Tslider::quantizeSetupClicked() {
    if (askSetup(ProfileSetup::kQuantize))
        quantizeClicked();
}

void Tslider::averageClicked() {
    applyToProfile([this](TProfile& p) { AverageProfile(p, generators_.Average); });
}

void Tslider::averageSetupClicked() {
    if (askSetup(ProfileSetup::kAverage))
        averageClicked();
}

void Tslider::pointModeClicked() {
    // A click in the menu has already checked the item; setting it here keeps the menu and
    // point_draw_ in step when the method is called directly.
    pointModeAction->setChecked(true);
    point_draw_ = true;
}

void Tslider::lineModeClicked() {
    lineModeAction->setChecked(true);
    point_draw_ = false;
}

}  // namespace vimble::ui
