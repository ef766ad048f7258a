#include "edit/profile_plot.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace vimble {
namespace {

constexpr ClientSize kButton{17, 17};

TEST(ProfileEditorLayout, WidestValueCaptionOfFortyPixels) {
    const ProfileEditorLayout l =
        layoutProfileEditor({ClientSize{40, 13}, {25, 13}, {10, 13}, {30, 13}}, kButton);
    EXPECT_EQ(l.client, (ClientSize{350, 223}));
    EXPECT_EQ(l.PlotLeft, 45);
    const ClientRect area = ProfilePlot{l.PlotLeft}.area();
    EXPECT_EQ(area, (ClientRect{45, 5, 345, 205}));
    EXPECT_EQ(l.Label1, (ClientPoint{3, 5}));
    EXPECT_EQ(l.Label2, (ClientPoint{3, 105}));
    EXPECT_EQ(l.Label3, (ClientPoint{3, 192}));  // ends on the plot's base
    EXPECT_EQ(l.Label4, (ClientPoint{315, 207}));
    EXPECT_EQ(l.client.width - (l.Label4.x + 30), 5);
    EXPECT_EQ(l.BitBtn1, (ClientPoint{0, 206}));  // bottom-left corner
}

TEST(ProfileEditorLayout, AnyValueCaptionCanBeTheWidest) {
    for (int widest = 0; widest < 3; ++widest) {
        std::array<ClientSize, 4> labels{ClientSize{12, 13}, {12, 13}, {12, 13}, {70, 13}};
        labels[widest].width = 52;
        const ProfileEditorLayout l = layoutProfileEditor(labels, kButton);
        EXPECT_EQ(l.PlotLeft, 57) << "label " << widest + 1;
        EXPECT_EQ(l.client.width, 362) << "label " << widest + 1;
    }
}

TEST(ProfileEditorLayout, MiddleCaptionCentredWithHalvesToEven) {
    struct Case {
        int middle_height;
        int top;
    };
    // Client height 223: (223 - 14) / 2 = 104.5 and (223 - 12) / 2 = 105.5.
    for (const Case c : {Case{14, 104}, Case{12, 106}, Case{13, 105}}) {
        const ProfileEditorLayout l = layoutProfileEditor(
            {ClientSize{40, 13}, {25, c.middle_height}, {10, 13}, {30, 13}}, kButton);
        EXPECT_EQ(l.Label2.y, c.top) << "middle height " << c.middle_height;
    }
}

struct MouseCase {
    ClientPoint offset;  // from (PlotLeft, 0)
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
    EXPECT_EQ(plot.cellBar(0, 100), (ClientRect{45, 105, 48, 205}));
    EXPECT_EQ(plot.cellBar(99, 200), (ClientRect{342, 5, 345, 205}));
    EXPECT_EQ(plot.cellBar(10, 0).height(), 0);
    // A byte above 200 from a property file reaches the top and no further.
    EXPECT_EQ(plot.cellBar(10, 255), (ClientRect{75, 5, 78, 205}));
    EXPECT_EQ(plot.cellColumn(10), (ClientRect{75, 5, 78, 205}));
}

}  // namespace
}  // namespace vimble
