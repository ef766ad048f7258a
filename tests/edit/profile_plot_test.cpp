/*
 * Checks the geometry of the profile editor: where layoutProfileEditor puts the captions, button
 * and plot for given caption sizes, and how the two plot types turn cells into bars and mouse
 * positions into cells and values. The layout supplies PlotLeft, from which a ProfilePlot of the
 * designed 300 by 200 size is built; StretchedProfilePlot wraps such a plot with a larger size.
 * Mouse positions go through clamp first, which for both types answers in designed coordinates.
 */
#include "edit/profile_plot.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tree/profile.h"

namespace vimble {
namespace {

constexpr ClientSize kButton{17, 17};

// The first three sizes are those of the value captions, the fourth that of the position caption.
// PlotLeft is 45 here, 5 more than the widest value caption, and the client is 45 + 300 + 5 = 350
// wide.
TEST(ProfileEditorLayout, WidestValueCaptionOfFortyPixels) {
    const ProfileEditorLayout l =
        layoutProfileEditor({ClientSize{40, 13}, {25, 13}, {10, 13}, {30, 13}}, kButton);
    EXPECT_EQ(l.client, (ClientSize{350, 223}));
    EXPECT_EQ(l.PlotLeft, 45);
    const ClientRect area = ProfilePlot{l.PlotLeft}.area();
    EXPECT_EQ(area, (ClientRect{45, 5, 345, 205}));
    EXPECT_EQ(l.topValueLabel, (ClientPoint{3, 5}));
    EXPECT_EQ(l.middleValueLabel, (ClientPoint{3, 105}));
    // The plot's base is at 205 and the caption is 13 high: 205 - 13 = 192.
    EXPECT_EQ(l.bottomValueLabel, (ClientPoint{3, 192}));  // ends on the plot's base
    EXPECT_EQ(l.positionLabel, (ClientPoint{315, 207}));
    EXPECT_EQ(l.client.width - (l.positionLabel.x + 30), 5);
    EXPECT_EQ(l.closeButton, (ClientPoint{0, 206}));  // bottom-left corner
}

TEST(ProfileEditorLayout, AnyValueCaptionCanBeTheWidest) {
    for (int widest = 0; widest < 3; ++widest) {
        // The position caption is the widest of all at 70 pixels but must not move the plot:
        // PlotLeft follows the 52 of the value caption, 52 + 5 = 57.
        std::array<ClientSize, 4> labels{ClientSize{12, 13}, {12, 13}, {12, 13}, {70, 13}};
        labels[widest].width = 52;
        const ProfileEditorLayout l = layoutProfileEditor(labels, kButton);
        EXPECT_EQ(l.PlotLeft, 57) << "label " << widest + 1;
        EXPECT_EQ(l.client.width, 362) << "label " << widest + 1;
    }
}

// 104.5 goes down to 104 and 105.5 up to 106, so neither truncating nor rounding halves up would
// pass both cases. A height of 13 divides evenly and needs no rounding.
TEST(ProfileEditorLayout, MiddleCaptionCentredWithHalvesToEven) {
    struct Case {
        int middle_height;
        int top;
    };
    // Client height 223: (223 - 14) / 2 = 104.5 and (223 - 12) / 2 = 105.5.
    for (const Case c : {Case{14, 104}, Case{12, 106}, Case{13, 105}}) {
        const ProfileEditorLayout l = layoutProfileEditor(
            {ClientSize{40, 13}, {25, c.middle_height}, {10, 13}, {30, 13}}, kButton);
        EXPECT_EQ(l.middleValueLabel.y, c.top) << "middle height " << c.middle_height;
    }
}

TEST(ProfileEditorLayout, RoomBeyondTheDesignedSizeGoesToThePlot) {
    const std::array<ClientSize, 4> labels{ClientSize{40, 13}, {25, 13}, {10, 13}, {30, 13}};
    const ProfileEditorLayout designed = layoutProfileEditor(labels, kButton);
    EXPECT_EQ(designed.plot, (ClientSize{300, 200}));
    // Asking for exactly the designed client size must change nothing.
    EXPECT_EQ(layoutProfileEditor(labels, kButton, designed.client).plot, designed.plot);

    // The client gains 650 - 350 = 300 in width and 423 - 223 = 200 in height, and the plot takes
    // all of it. Captions keep their distances from the edges: the position caption still ends 5
    // pixels from the right, 650 - 5 - 30 = 615.
    const ProfileEditorLayout l = layoutProfileEditor(labels, kButton, {650, 423});
    EXPECT_EQ(l.client, (ClientSize{650, 423}));
    EXPECT_EQ(l.PlotLeft, 45);
    EXPECT_EQ(l.plot, (ClientSize{600, 400}));
    EXPECT_EQ(l.topValueLabel, (ClientPoint{3, 5}));
    EXPECT_EQ(l.middleValueLabel, (ClientPoint{3, 205}));  // centred again
    EXPECT_EQ(l.bottomValueLabel, (ClientPoint{3, 392}));  // ends on the plot's base
    EXPECT_EQ(l.positionLabel, (ClientPoint{615, 407}));
    EXPECT_EQ(l.closeButton, (ClientPoint{0, 406}));

    // Short of the designed size in one direction: that direction keeps it.
    const ProfileEditorLayout narrow = layoutProfileEditor(labels, kButton, {100, 300});
    // The width is held at 350, while the height of 300 is 77 above the designed 223, so the plot
    // becomes 277 high.
    EXPECT_EQ(narrow.client, (ClientSize{350, 300}));
    EXPECT_EQ(narrow.plot, (ClientSize{300, 277}));
    const ProfileEditorLayout low = layoutProfileEditor(labels, kButton, {500, 10});
    EXPECT_EQ(low.client, (ClientSize{500, 223}));
    EXPECT_EQ(low.plot, (ClientSize{450, 200}));
}

struct MouseCase {
    ClientPoint offset;  // from (PlotLeft, 0)
    // Cells count from 0, but the readout shows them from 1, so cell 99 reads as 100.
    int cell;
    int value;
    const char* readout;
};

TEST(ProfilePlot, MousePositionToCellValueAndReadout) {
    const ProfilePlot plot{45};
    const MouseCase cases[] = {
        // The selection sits one pixel left of the drawn column.
        {{1, 100}, 0, 105, "(1,105)"},
        {{2, 100}, 1, 105, "(2,105)"},
        {{4, 100}, 1, 105, "(2,105)"},
        {{5, 100}, 2, 105, "(3,105)"},
        // Top left and bottom right of the plot.
        {{0, 5}, 0, 200, "(1,200)"},
        {{297, 205}, 99, 0, "(100,0)"},
        // Beyond the plot: held to the border cells and to 0..200.
        {{-30, 0}, 0, 200, "(1,200)"},
        {{299, 300}, 99, 0, "(100,0)"},
        {{1000, -1000}, 99, 200, "(100,200)"},
    };
    for (const MouseCase& c : cases) {
        // Only x is relative to PlotLeft; y is a client coordinate, and the value is its height
        // above the base: 205 - 100 = 105. Clamping comes before both lookups so that positions
        // off the plot still give a cell from 0 to 99 and a value from 0 to 200.
        const ClientPoint p = plot.clamp({plot.PlotLeft + c.offset.x, c.offset.y});
        const int cell = plot.cellAt(p.x);
        const int value = ProfilePlot::valueAt(p.y);
        EXPECT_EQ(cell, c.cell) << c.readout;
        EXPECT_EQ(value, c.value) << c.readout;
        EXPECT_EQ(readoutText(cell, value), c.readout);
    }
}

TEST(ProfilePlot, BarsStandOnTheBaseAndStayInsideThePlot) {
    const ProfilePlot plot{45};
    // Cells are 3 pixels wide and a bar rises one pixel per unit, so 100 puts its top at 205 - 100
    // = 105. Cell 99 starts at 45 + 99 * 3 = 342.
    EXPECT_EQ(plot.cellBar(0, 100), (ClientRect{45, 105, 48, 205}));
    EXPECT_EQ(plot.cellBar(99, 200), (ClientRect{342, 5, 345, 205}));
    EXPECT_EQ(plot.cellBar(10, 0).height(), 0);
    // A byte above 200 from a property file reaches the top and no further.
    EXPECT_EQ(plot.cellBar(10, 255), (ClientRect{75, 5, 78, 205}));
    EXPECT_EQ(plot.cellColumn(10), (ClientRect{75, 5, 78, 205}));
}

// 437 by 311 is no multiple of the designed size, so the bars cannot all have one whole width;
// what must hold is that neighbours share an edge and the outer bars touch the area's sides.
TEST(StretchedProfilePlot, BarsMeetAndFillTheArea) {
    for (const ClientSize size : {ClientSize{300, 200}, ClientSize{600, 400}, {437, 311}}) {
        const StretchedProfilePlot plot{ProfilePlot{45}, size};
        const ClientRect area = plot.area();
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        EXPECT_EQ(area, (ClientRect{45, 5, 45 + size.width, 5 + size.height})) << name;
        EXPECT_EQ(plot.cellBar(0, 200).left, area.left) << name;
        EXPECT_EQ(plot.cellBar(99, 200).right, area.right) << name;
        for (int cell = 0; cell < kProfileCells; ++cell) {
            const ClientRect full = plot.cellBar(cell, 200);
            EXPECT_EQ(plot.cellColumn(cell), full) << name << " cell " << cell;
            EXPECT_EQ(full.top, area.top) << name << " cell " << cell;
            EXPECT_EQ(plot.cellBar(cell, 0).height(), 0) << name << " cell " << cell;
            EXPECT_EQ(plot.cellBar(cell, 255), full) << name << " cell " << cell;
            if (cell + 1 < kProfileCells) {
                EXPECT_EQ(full.right, plot.cellBar(cell + 1, 200).left) << name << " cell " << cell;
            }
        }
    }
    const StretchedProfilePlot twice{ProfilePlot{45}, {600, 400}};
    // At twice the size a cell is 6 pixels wide and 100 units are 200 pixels high: 405 - 200 =
    // 205.
    EXPECT_EQ(twice.cellBar(0, 100), (ClientRect{45, 205, 51, 405}));
    EXPECT_EQ(twice.cellBar(99, 200), (ClientRect{639, 5, 645, 405}));
}

TEST(StretchedProfilePlot, MouseAtTheSameRelativePlaceReadsTheDesignedPoint) {
    // Every pixel of the designed plot, taken to where it lies in a larger
    // plot and back, is itself again: a stroke over the larger plot sets the
    // cells and values the same stroke sets at the designed size.
    for (const ClientSize size : {ClientSize{300, 200}, ClientSize{600, 400}, {437, 311}}) {
        const StretchedProfilePlot plot{ProfilePlot{45}, size};
        // Horizontally the range ends at 342, one cell width short of the right edge, because
        // clamp holds x there; a larger x could not come back as itself.
        for (int x = 45; x <= 45 + kPlotWidth - kCellWidth; ++x) {
            for (int y = kPlotTop; y <= kPlotBase; ++y) {
                // A rectangle without width or height stands for the point, as stretch works on
                // rectangles.
                const ClientRect there = plot.stretch({x, y, x, y});
                // Stops at the first pixel that differs, since each size tries 298 * 201 of them.
                ASSERT_EQ(plot.clamp({there.left, there.top}), (ClientPoint{x, y}))
                    << size.width << "x" << size.height << " at " << x << "," << y;
            }
        }
        // Beyond the larger plot: held to the border cells and to 0..200.
        EXPECT_EQ(plot.clamp({1000 + size.width, -50}), (ClientPoint{342, kPlotTop}));
        EXPECT_EQ(plot.clamp({0, 1000 + size.height}), (ClientPoint{45, kPlotBase}));
    }
}

}  // namespace
}  // namespace vimble
