// How `vimble render` frames a tree whose lines are thick: the pens count
// as much as the points, so no line runs off the picture and the drawing
// is centred and fills it, less the margin, as a thin one does.

#ifdef VIMBLE_HAVE_RENDER

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdlib>

#include "app/render/picture_frame.h"
#include "app/render/tree_picture.h"

namespace vimble {
namespace {

using render::FrameRequest;
using render::frameTree;

// The box of the picture's pixels that are not white.
QRect drawnBox(const QImage& picture) {
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                box |= QRect(x, y, 1, 1);
    return box;
}

TSegment fromOrigin(TPoint3D to, double diameter) {
    return TSegment{.StartPoint = {}, .EndPoint = to, .Diameter = diameter};
}

TEST(PictureFrame, ThickLinesAreFramedWithTheirPens) {
    const struct {
        const char* label;
        TSegment segment;
        ViewSize size;
    } cases[] = {
        // Half as wide as it is long: the pen sticks out at both ends.
        {"a short post", fromOrigin({0, 0, 1}, 1), {200, 200}},
        // Little more than its pen: the points alone would zoom it up a
        // thousand times.
        {"a stub", fromOrigin({0, 0, 0.01}, 2), {200, 200}},
        {"a bar across a wide picture", fromOrigin({0, 3, 0}, 1.5), {300, 120}},
        {"a bar across a tall picture", fromOrigin({0, 3, 0}, 1.5), {120, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SegmentList segments;
        segments.append(TSegment{});  // the root stub, which is not drawn
        segments.append(c.segment);
        const render::PictureFrame frame =
            frameTree(segments, FrameRequest{0, 0, std::nullopt, c.size});
        ASSERT_TRUE(frame.view.DrawWidth);
        ASSERT_GT(penWidth(c.segment, frame.view), 10);
        const QImage picture = render::drawTreePicture(segments, frame);
        const QRect box = drawnBox(picture);
        const int margin = std::max(2, std::min<int>(c.size.W, c.size.H) / 25);
        // Inside the margin on every side, pens included.
        EXPECT_GE(box.left(), margin - 1) << box.left();
        EXPECT_GE(box.top(), margin - 1) << box.top();
        EXPECT_LE(box.right(), c.size.W - margin) << box.right();
        EXPECT_LE(box.bottom(), c.size.H - margin) << box.bottom();
        // Centred, and reaching the margin on one axis.
        EXPECT_LE(std::abs(box.left() - (c.size.W - 1 - box.right())), 2);
        EXPECT_LE(std::abs(box.top() - (c.size.H - 1 - box.bottom())), 2);
        EXPECT_TRUE(std::abs(box.left() - margin) <= 2 || std::abs(box.top() - margin) <= 2)
            << box.left() << ", " << box.top();
    }
}

}  // namespace
}  // namespace vimble

#endif  // VIMBLE_HAVE_RENDER
