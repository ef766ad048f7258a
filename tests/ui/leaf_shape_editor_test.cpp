// The leaf shape editor window, offscreen, through its real handlers: drops
// are QDragMoveEvent and QDropEvent objects sent to the window and markers.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/leaf_area.h"
#include "scripted_dialogs.h"
#include "tree/leaf_shape.h"
#include "tree/numeric.h"
#include "ui/editors/leaf_marker.h"
#include "ui/editors/leaf_shape_editor.h"
#include "ui/main_window/main_window.h"

namespace vimble::ui::testing {
namespace {

// Drives the leaf shape editor through its menus, mouse and drag events and modal loop, and checks
// marker positions, stored shapes, messages and drawn pixels. The fixture lends its grid settings
// and scripted dialogs to a window built on first use; some tests build windows of their own
// instead. Marker 0 is the base, normally at pixel (100, 100), and markers from 1 up form the
// outline. A shape coordinate is the distance from the base divided by 100, with Y pointing up, so
// a marker at (0, 0) stores as (-1, 1). Storing also empties the outline, so positions have to be
// read before it.
class LeafEditorTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // The window goes first, while the grid and dialogs it was given still exist; an answer
        // still queued afterwards means an expected input box never opened.
        window_.reset();
        EXPECT_TRUE(dialogs.input_answers.empty()) << "input answers left over";
    }

    // Made on first use, so a test can set the grid up first.
    TLeafset& window() {
        if (!window_)
            window_ = std::make_unique<TLeafset>(grid, dialogs);
        return *window_;
    }

    // A marker's place is its top left corner in window coordinates, not the middle of its 11 x 11
    // square.
    QPoint at(const tlfpoint* marker) const { return marker->pos(); }

    // Reads the fixture's own window, creating it if needed, so it says nothing about a TLeafset a
    // test builds itself. Starts at 1 to leave out the base.
    std::vector<QPoint> outlinePositions() {
        std::vector<QPoint> out;
        for (int i = 1; i < window().CountPoints(); ++i)
            out.push_back(at(window().PointAt(i)));
        return out;
    }

    // Sends what the platform sends as a marker is dragged over `onto` and
    // let go at `pos`: enter, move, and the drop when the move was accepted.
    // Returns whether the drop was taken.
    bool dragAndDrop(QWidget* onto, QPoint pos, const QMimeData& data) {
        // Qt directs the move and the drop to the widget that accepted the enter, so the enter has
        // to come first. The events keep only a pointer to the data, which must outlive this call.
        QDragEnterEvent enter(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(onto, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(onto, &move);
        if (!move.isAccepted()) {
            // A refused move ends in a leave, so Qt does not keep this widget as the drag's target
            // when the next drag begins.
            QDragLeaveEvent leave;
            QApplication::sendEvent(onto, &leave);
            return false;
        }
        return drop(onto, pos, data);
    }
    // Sends the drop alone; the caller must already have had the enter and move accepted.
    bool drop(QWidget* onto, QPoint pos, const QMimeData& data) {
        QDropEvent event(QPointF(pos), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(onto, &event);
        return event.isAccepted();
    }

    // Starts from red so that a spot the window fails to paint cannot pass for white. RGB32 pixels
    // read back fully opaque, which lets tests compare them with qRgb values exactly.
    QImage render() {
        QImage image(window().size(), QImage::Format_RGB32);
        image.fill(Qt::red);
        window().render(&image);
        return image;
    }

    // Shared with the window, not just its starting values: menu commands write here, and a test
    // may change the snapping or interval midway and see the next drop follow it.
    LeafGridSettings grid;
    ScriptedDialogs dialogs;

  private:
    // Declared after the grid and dialogs, so it is destroyed before them even if TearDown has not
    // reset it.
    std::unique_ptr<TLeafset> window_;
};

std::vector<std::string> itemTexts(const QMenu* menu) {
    std::vector<std::string> out;
    for (const QAction* item : menu->actions())
        out.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    return out;
}

// LastPoint is an index, so 2 means three points. With the base at (100, 100) they load at (100,
// 0), (150, 100) and (100, 150). All the coordinates are exact in binary, so a load and store must
// return an equal shape.
TLeafShape threePointLeaf() {
    TLeafShape shape;
    shape.LastPoint = 2;
    shape.X = {0, 0.5L, 0};
    shape.Y = {1, 0, -0.5L};
    return shape;
}

// ------------------------------------------------------------ the window

TEST_F(LeafEditorTest, FreshWindow) {
    TLeafset& w = window();
    // 217 is the 200 pixels of the leaf area plus the 17 of the close button, which sits in the
    // bottom right corner.
    EXPECT_EQ(w.size(), QSize(217, 217));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());  // not resizable
    EXPECT_EQ(w.windowTitle().toStdString(), "Leafset");
    EXPECT_EQ(w.closeButton->geometry(), QRect(200, 200, 17, 17));
    ASSERT_NE(w.BasePoint(), nullptr);
    EXPECT_EQ(at(w.BasePoint()), QPoint(100, 100));
    EXPECT_EQ(w.BasePoint()->size(), QSize(11, 11));
    // The base counts as a point, so 1 means an empty outline.
    EXPECT_EQ(w.CountPoints(), 1);
    EXPECT_EQ(w.SelectedPoint(), nullptr);

    const QImage image = render();
    EXPECT_EQ(image.pixel(101, 100), qRgb(255, 0, 0));  // the base marker's red ring
    EXPECT_EQ(image.pixel(50, 50), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(199, 199), qRgb(255, 255, 255));
    EXPECT_NE(image.pixel(205, 50), qRgb(255, 255, 255));  // beside the leaf area
}

// With snapping on, the base goes to the multiple of the interval nearest 100, and then an
// interval of 0 or 150 becomes 20. The order shows in the 150 row: 100 / 150 rounds to 1 and gives
// 150, whereas 20 put in beforehand would have given 100.
TEST_F(LeafEditorTest, BaseIsPlacedBeforeTheIntervalIsMadeUsable) {
    const struct {
        int16_t interval;
        bool snap;
        QPoint base;
        int16_t interval_after;
    } cases[] = {
        {10, false, {100, 100}, 10},
        {30, true, {90, 90}, 30},     // 100 / 30 = 3.33 rounds to 3
        {0, true, {100, 100}, 20},    // no snapping with 0
        {150, true, {150, 150}, 20},  // 100 / 150 rounds to 1
    };
    for (const auto& c : cases) {
        // A fresh copy for each row, because the constructor writes the corrected interval back
        // into the settings it is given.
        LeafGridSettings settings{c.interval, false, c.snap};
        const TLeafset w(settings, dialogs);
        EXPECT_EQ(at(w.BasePoint()), c.base) << c.interval;
        EXPECT_EQ(settings.GrdInterval, c.interval_after) << c.interval;
    }
}

TEST_F(LeafEditorTest, MenusHaveTheirItemsAndKeepTheChecksInStep) {
    grid.SnapTo = true;
    TLeafset& w = window();
    const std::vector<std::string> items{"Add point",
                                         "Move to center",
                                         "Remove point",
                                         "-",
                                         "Grid",
                                         "Snap to grid",
                                         "-",
                                         " ",
                                         " ",
                                         " ",
                                         "-",
                                         "set..."};
    EXPECT_EQ(itemTexts(w.areaMenu), items);
    EXPECT_EQ(itemTexts(w.markerMenu), items);
    // The two menus list the same items but differ here: the window's own menu has no marker to
    // act on, so the commands that need one are off.
    EXPECT_FALSE(w.areaMoveToCenterAction->isEnabled());
    EXPECT_FALSE(w.areaRemovePointAction->isEnabled());
    EXPECT_TRUE(w.markerMoveToCenterAction->isEnabled());
    EXPECT_TRUE(w.markerRemovePointAction->isEnabled());
    EXPECT_TRUE(w.areaSnapAction->isChecked() && w.markerSnapAction->isChecked());
    EXPECT_FALSE(w.areaGridAction->isChecked() || w.markerGridAction->isChecked());

    w.areaGridAction->trigger();
    EXPECT_TRUE(grid.GrdVisble);
    EXPECT_TRUE(w.areaGridAction->isChecked() && w.markerGridAction->isChecked());
    w.markerGridAction->trigger();
    EXPECT_FALSE(grid.GrdVisble);
    EXPECT_FALSE(w.areaGridAction->isChecked() || w.markerGridAction->isChecked());

    // Snapping changes later placements only.
    tlfpoint* p = w.InsertPoint(1, 37, 53);
    // At the default interval of 10, 37 rounds to 4 steps and 53 to 5, hence (40, 50).
    EXPECT_EQ(at(p), QPoint(40, 50));
    w.markerSnapAction->trigger();
    EXPECT_FALSE(grid.SnapTo);
    EXPECT_FALSE(w.areaSnapAction->isChecked() || w.markerSnapAction->isChecked());
    EXPECT_EQ(at(p), QPoint(40, 50));
    w.MovePoint(p, 37, 53);
    EXPECT_EQ(at(p), QPoint(37, 53));
}

// ------------------------------------------------------------ points

TEST_F(LeafEditorTest, MouseOverAMarkerSelectsItForItsMenu) {
    TLeafset& w = window();
    w.areaAddPointClicked();
    tlfpoint* p = w.PointAt(1);
    // No button is held: hovering alone selects the marker, so a menu opened on it knows which one
    // is meant.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(p, &move);
    EXPECT_EQ(w.SelectedPoint(), p);

    w.markerMoveToCenterAction->trigger();
    EXPECT_EQ(at(p), QPoint(100, 100));
    w.markerRemovePointAction->trigger();
    EXPECT_EQ(w.CountPoints(), 1);
    EXPECT_EQ(w.SelectedPoint(), nullptr);
    // No event loop runs here, so deletions put off with deleteLater are carried out by hand. The
    // commands below then run with the removed marker really gone, and p must not be used from
    // here on.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Nothing selected: the marker menu's commands do nothing.
    w.markerAddPointClicked();
    w.moveToCenterClicked();
    w.removePointClicked();
    EXPECT_EQ(w.CountPoints(), 1);
    // The base is never removed.
    w.markerHovered(w.BasePoint());
    w.removePointClicked();
    EXPECT_EQ(w.CountPoints(), 1);
    // The refused removal leaves the base selected, unlike a real one, which clears the selection.
    EXPECT_EQ(w.SelectedPoint(), w.BasePoint());
}

// The new point is inserted right after the selected marker in the outline, and the old second
// point moves to index 3. Its x is held to the area's edge: 195 + 10 = 205 becomes 200.
TEST_F(LeafEditorTest, AddPointOnAMarkerFollowsItTenPixelsRight) {
    const struct {
        QPoint marker;
        QPoint added;
    } cases[] = {{{100, 50}, {110, 50}}, {{195, 50}, {200, 50}}};
    for (const auto& c : cases) {
        TLeafset w(grid, dialogs);
        tlfpoint* first = w.InsertPoint(1, c.marker.x(), c.marker.y());
        tlfpoint* last = w.InsertPoint(2, 10, 10);
        w.markerHovered(first);
        w.markerAddPointAction->trigger();
        ASSERT_EQ(w.CountPoints(), 4);
        EXPECT_EQ(w.PointAt(1), first);
        EXPECT_EQ(at(w.PointAt(2)), c.added);
        EXPECT_EQ(w.PointAt(3), last);
    }
}

TEST_F(LeafEditorTest, AddPointFromTheWindowsMenuBecomesTheLastPoint) {
    TLeafset& w = window();
    tlfpoint* first = w.InsertPoint(1, 20, 20);
    tlfpoint* second = w.InsertPoint(2, 180, 20);
    w.markerHovered(first);  // a marker selected does not matter here
    w.areaAddPointAction->trigger();
    ASSERT_EQ(w.CountPoints(), 4);
    EXPECT_EQ(w.PointAt(1), first);
    EXPECT_EQ(w.PointAt(2), second);
    // The window's menu puts the new point in the top left corner, whatever marker is selected.
    EXPECT_EQ(outlinePositions(), (std::vector<QPoint>{{20, 20}, {180, 20}, {0, 0}}));
    const std::optional<TLeafShape> shape = w.StoreLeafShape();
    ASSERT_TRUE(shape);
    // Marker 3 is stored at index 2, since the base is left out of the shape.
    ASSERT_EQ(shape->LastPoint, 2);
    EXPECT_EQ(shape->X[2], -1);
    EXPECT_EQ(shape->Y[2], 1);
}

TEST_F(LeafEditorTest, TwoBackgroundAddsStoreAtTheCorner) {
    TLeafset& w = window();
    w.areaAddPointAction->trigger();
    w.areaAddPointAction->trigger();
    // Points on the same spot are kept as separate points, not merged.
    EXPECT_EQ(outlinePositions(), (std::vector<QPoint>{{0, 0}, {0, 0}}));
    const std::optional<TLeafShape> shape = w.StoreLeafShape();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->LastPoint, 1);
    EXPECT_EQ(shape->X[0], -1);
    EXPECT_EQ(shape->Y[1], 1);
    // Storing removed the outline markers; only the base is left.
    EXPECT_EQ(w.CountPoints(), 1);
}

TEST_F(LeafEditorTest, AnEighthPointIsRefusedAndSaidSo) {
    TLeafset& w = window();
    // Seven outline points and the base make the count of 8 that the refused add must leave
    // unchanged.
    for (int i = 0; i < 7; ++i)
        w.areaAddPointClicked();
    EXPECT_EQ(w.windowTitle().toStdString(), "Leafset");
    w.areaAddPointClicked();
    EXPECT_EQ(w.CountPoints(), 8);
    EXPECT_EQ(w.windowTitle().toStdString(), "Leafset - at most 7 points");
    // This selection serves twice: the marker menu's add is refused as well, and the removal below
    // has a marker to take.
    w.markerHovered(w.PointAt(3));
    w.markerAddPointClicked();
    EXPECT_EQ(w.CountPoints(), 8);

    w.removePointClicked();  // room again
    EXPECT_EQ(w.windowTitle().toStdString(), "Leafset");
    w.areaAddPointClicked();
    const std::optional<TLeafShape> shape = w.StoreLeafShape();
    ASSERT_TRUE(shape);
    // Removing one left six points and the last add made seven again, so the last index is 6.
    EXPECT_EQ(shape->LastPoint, 6);
}

// ------------------------------------------------------------ dragging

TEST_F(LeafEditorTest, DragAndDropMovesMarkers) {
    TLeafset& w = window();
    tlfpoint* p = w.InsertPoint(1, 20, 20);
    // The drag carries only the marker's id, which the window looks up again when it is dropped.
    // The caller owns the data.
    const std::unique_ptr<QMimeData> data(markerDragData(p->id()));

    EXPECT_TRUE(dragAndDrop(&w, {150, 60}, *data));
    EXPECT_EQ(at(p), QPoint(150, 60));
    // The limit is inclusive: 200 is still inside the area, while 205 and 210 are not.
    EXPECT_TRUE(dragAndDrop(&w, {200, 200}, *data));  // the area's corner
    EXPECT_EQ(at(p), QPoint(200, 200));

    // Beside or below the leaf area the drop is refused and the marker stays.
    EXPECT_FALSE(dragAndDrop(&w, {205, 60}, *data));
    EXPECT_FALSE(dragAndDrop(&w, {60, 210}, *data));
    EXPECT_EQ(at(p), QPoint(200, 200));
    // A drop that did not wait for the refusal is refused too.
    QDropEvent drop(QPointF(210, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(at(p), QPoint(200, 200));

    // Onto a marker: the target's position plus the offset inside it.
    EXPECT_TRUE(dragAndDrop(w.BasePoint(), {3, 4}, *data));
    EXPECT_EQ(at(p), QPoint(103, 104));

    // With snapping on, drops snap.
    grid.SnapTo = true;
    grid.GrdInterval = 20;
    EXPECT_TRUE(dragAndDrop(&w, {147, 62}, *data));
    // 147 / 20 = 7.35 rounds to 7 and 62 / 20 = 3.1 to 3, giving (140, 60).
    EXPECT_EQ(at(p), QPoint(140, 60));
}

TEST_F(LeafEditorTest, OnlyMarkersOfThisWindowCanBeDropped) {
    TLeafset& w = window();
    QMimeData words;
    words.setText(QStringLiteral("a leaf"));
    EXPECT_FALSE(dragAndDrop(&w, {50, 50}, words));
    // Well-formed marker data, but no marker here has the id 99. Both ways in, the window and a
    // marker, have to check that.
    const std::unique_ptr<QMimeData> gone(markerDragData(99));
    EXPECT_FALSE(dragAndDrop(&w, {50, 50}, *gone));
    EXPECT_FALSE(dragAndDrop(w.BasePoint(), {2, 2}, *gone));
    EXPECT_EQ(at(w.BasePoint()), QPoint(100, 100));
}

TEST_F(LeafEditorTest, ADraggedBaseKeepsTheLeafOnTheNextOpening) {
    TLeafset& w = window();
    const std::unique_ptr<QMimeData> base(markerDragData(w.BasePoint()->id()));
    ASSERT_TRUE(dragAndDrop(&w, {120, 100}, *base));
    // Loading does not put the base back at the centre but lays the outline around it: 120 + 50 =
    // 170 for the second point. Storing measures from the same base, so the shift cancels out.
    w.LoadLeafShape(threePointLeaf());
    EXPECT_EQ(outlinePositions(), (std::vector<QPoint>{{120, 0}, {170, 100}, {120, 150}}));
    EXPECT_EQ(w.StoreLeafShape(), threePointLeaf());
}

// ------------------------------------------------------------ grid dialog

TEST_F(LeafEditorTest, GridDialogChecksTheAnswer) {
    // The dialog refuses what is not a positive 16-bit number and keeps the old interval. 99999 is
    // beyond 32767, so it gets a range error and not the plain invalid number text. 250 is taken
    // as it is, though the constructor turns 150 into 20.
    const struct {
        std::optional<QString> answer;  // nothing: Cancel
        int16_t interval;
        std::vector<std::string> messages;
    } cases[] = {
        {QStringLiteral("30"), 30, {}},
        {QStringLiteral("250"), 250, {}},
        {std::nullopt, 10, {}},
        {QStringLiteral("0"), 10, {kInvalidNumber}},
        {QStringLiteral("-5"), 10, {kInvalidNumber}},
        {QStringLiteral("abc"), 10, {"'abc' is not a valid integer value"}},
        {QStringLiteral("99999"), 10, {"Range check error"}},
    };
    for (const auto& c : cases) {
        LeafGridSettings settings;
        ScriptedDialogs boxes;
        TLeafset w(settings, boxes);
        // Queued before the command is triggered, as the input box takes its answer while the
        // trigger is still running.
        boxes.input_answers.push_back(c.answer);
        w.markerGridSetupAction->trigger();
        ASSERT_EQ(boxes.input_boxes.size(), 1u);
        EXPECT_EQ(boxes.input_boxes[0].caption, "Grid setup");
        EXPECT_EQ(boxes.input_boxes[0].prompt, "Enter new grid interval:");
        EXPECT_EQ(boxes.input_boxes[0].default_text, "10");
        EXPECT_EQ(settings.GrdInterval, c.interval);
        EXPECT_EQ(boxes.texts(), c.messages);
    }
}

// ------------------------------------------------------------ drawing

TEST_F(LeafEditorTest, DrawsGridOutlineAndMarkers) {
    grid.GrdInterval = 50;
    TLeafset& w = window();
    // The corners make edges easy to probe: the closing edge from (100, 180) to (20, 20) has its
    // middle at (60, 100), and a line from the base to the first marker would pass through (60,
    // 60), which must stay white.
    w.InsertPoint(1, 20, 20);
    w.InsertPoint(2, 180, 20);
    w.InsertPoint(3, 100, 180);
    constexpr QRgb kWhite = qRgb(255, 255, 255);
    constexpr QRgb kSilver = qRgb(192, 192, 192);
    constexpr QRgb kBlack = qRgb(0, 0, 0);

    QImage image = render();
    EXPECT_EQ(image.pixel(150, 5), kWhite);   // no grid yet
    EXPECT_EQ(image.pixel(70, 20), kBlack);   // the top edge of the outline
    EXPECT_EQ(image.pixel(60, 100), kBlack);  // the closing edge, back to the first point
    EXPECT_EQ(image.pixel(24, 24), qRgb(128, 128, 128));  // a marker's pointer
    // One pixel below the top edge is white again, so the outline is one pixel thick there.
    EXPECT_EQ(image.pixel(70, 21), kWhite);

    w.gridClicked();
    image = render();
    for (const int t : {0, 50, 100, 150})
        EXPECT_EQ(image.pixel(t, 5), kSilver) << t;
    EXPECT_EQ(image.pixel(10, 150), kSilver);
    EXPECT_EQ(image.pixel(149, 5), kWhite);
    EXPECT_EQ(image.pixel(170, 180), kWhite);  // t = 180 is no multiple of 50
    EXPECT_EQ(image.pixel(70, 20), kBlack);    // the outline over the grid
    // The outline is not joined to the base.
    EXPECT_EQ(image.pixel(60, 60), kWhite);
}

// ------------------------------------------------------------ opening modally

TEST_F(LeafEditorTest, EditLeafShapeRunsModallyAndReturnsTheOutline) {
    TLeafset& w = window();
    bool checked = false;
    // editLeafShape blocks until the window closes, so the checks are queued beforehand and run
    // inside its modal loop. The closing click at the end is what lets the call return.
    QTimer::singleShot(0, &w, [&] {
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.isModal());
        EXPECT_EQ(outlinePositions(), (std::vector<QPoint>{{100, 0}, {150, 100}, {100, 150}}));
        w.MovePoint(w.PointAt(1), 100, 10);
        checked = true;
        w.closeButton->click();
    });
    const std::optional<TLeafShape> shape = w.editLeafShape(threePointLeaf());
    // Shows that the queued block really ran; otherwise its expectations would be skipped without
    // a word.
    EXPECT_TRUE(checked);
    EXPECT_FALSE(w.isVisible());
    ASSERT_TRUE(shape);
    TLeafShape expected = threePointLeaf();
    // The marker moved to y = 10 stores (100 - 10) / 100 = 0.9. That has no exact binary form, so
    // the expected value needs the same rounding as the stored one.
    expected.Y[0] = roundToReal48(0.9L);
    EXPECT_EQ(*shape, expected);
    EXPECT_EQ(w.CountPoints(), 1);
}

// The editor opens on the screen's centre, as the profile editor does, not
// on its owner's, and again there after the user moved it away.
TEST_F(LeafEditorTest, EveryOpeningIsCentredOnTheScreen) {
    QWidget owner;
    // The owner's centre lies near (120, 90), so centring on the owner would not pass for centring
    // on a larger screen.
    owner.setGeometry(0, 0, 240, 180);  // a main window pushed into a corner
    owner.show();
    TLeafset w(grid, dialogs, &owner);
    const QPoint screen_centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    std::vector<QPoint> centres;
    // The second round starts from where the first left the window, at (3, 4), and shows that the
    // place is worked out anew on each opening.
    for (int opening = 0; opening < 2; ++opening) {
        QTimer::singleShot(0, &w, [&] {
            // Placed as the profile editor is: the frame's corner where the
            // client area would be if it were centred.
            centres.push_back(QRect(w.pos(), w.size()).center());
            w.move(3, 4);  // dragged aside by its title bar
            w.reject();
        });
        w.editLeafShape(threePointLeaf());
    }
    EXPECT_EQ(centres, (std::vector<QPoint>{screen_centre, screen_centre}));
}

TEST_F(LeafEditorTest, ClosingWithoutOutlinePointsGivesNothing) {
    TLeafset& w = window();
    // The initial user leaf, a single point, opens empty; any close stores.
    QTimer::singleShot(0, &w, [&] { w.reject(); });
    EXPECT_EQ(w.editLeafShape(TLeafShape{}), std::nullopt);

    // The same empty start with one point added: rejecting the window still stores, and a single
    // point gives LastPoint 0, not an empty result.
    QTimer::singleShot(0, &w, [&] {
        w.areaAddPointClicked();
        w.reject();  // the close box
    });
    const std::optional<TLeafShape> shape = w.editLeafShape(TLeafShape{});
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->LastPoint, 0);
}

}  // namespace
}  // namespace vimble::ui::testing
