// `vimble render`: the window's wireframe of a grown tree as a PNG picture.
// The pictures are read back with Qt and checked where the window's
// projection puts the tree. Only a program built with Qt has the command.

#include <gtest/gtest.h>

#include <sstream>

#include "app/cli/commands.h"

namespace vimble {
namespace {

// These tests exercise the render command at three levels: runCli called in this process, the
// built program run in a TempFolder, and the framing and drawing functions called directly. The
// picture tests grow the same sample here with the same seed, frame it with the same request and
// compare the result with the PNG the program saved. The helpers between them reduce an image to
// dark pixels near a point and to the box of what was drawn. The first test needs no Qt; the
// others are compiled only with VIMBLE_HAVE_RENDER.
TEST(RenderCommand, ABuildWithoutQtSaysSo) {
    // The handler is paired with the command here, so the test runs alike in builds with and
    // without Qt.
    const cli::Command unavailable{&cli::kRenderCommand, cli::cmdRenderUnavailable};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(cli::runCli({"render", "tree.json", "tree.png"}, out, err, {&unavailable, 1}),
              cli::kExitFailure);
    EXPECT_EQ(err.str(),
              "vimble: render is not available: this vimble was built without the Qt libraries\n");
    // Its usage is there all the same, and without it there is no such command.
    err.str("");
    EXPECT_EQ(cli::runCli({"render", "--help"}, out, err, {&unavailable, 1}), cli::kExitOk);
    // out was not cleared after the first call, so this also shows that the refusal wrote nothing
    // to stdout.
    EXPECT_EQ(out.str(), cli::kRenderCommand.usage);
    // With no extra commands passed, the same words are a usage mistake, not a failure of a known
    // command.
    EXPECT_EQ(cli::runCli({"render", "tree.json", "tree.png"}, out, err), cli::kExitUsage);
    EXPECT_EQ(err.str(), "vimble: unknown command \"render\" (see vimble --help)\n");
}

}  // namespace
}  // namespace vimble

#ifdef VIMBLE_HAVE_RENDER

#include <QColor>
#include <QImage>
#include <QRect>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "app/cli/sample_library.h"
#include "app/render/picture_frame.h"
#include "app/render/tree_picture.h"
#include "app/run_vimble.h"
#include "app/test_errors.h"
#include "grow/growth.h"
#include "tree/error.h"

namespace vimble {
namespace {

namespace fs = std::filesystem;
using render::FrameRequest;
using render::frameTree;
using render::PictureFrame;
using render::pictureProjection;
using testing::errorOf;
using testing::RunResult;
using testing::TempFolder;
using testing::writeFileText;

// qGray runs from 0 to 255. A light grey such as 200 is neither dark here nor white for isWhite.
bool isDark(QRgb pixel) {
    return qGray(pixel) < 128;
}
// The mask drops the alpha byte, so 0xFFFFFFFF and 0x00FFFFFF both count as white.
bool isWhite(QRgb pixel) {
    return (pixel & 0xFFFFFF) == 0xFFFFFF;
}

// A dark pixel at p or next to it: a line's end may fall on either side of
// the exact point.
bool darkNear(const QImage& picture, render::PicturePoint p) {
    // Points on the border have neighbours outside the image, so valid() must be asked before
    // pixel().
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (picture.valid(p.x + dx, p.y + dy) && isDark(picture.pixel(p.x + dx, p.y + dy)))
                return true;
    return false;
}

// The box of the picture's pixels that are not white.
QRect drawnBox(const QImage& picture) {
    // A default QRect is null, and uniting with it yields the other rectangle, so the first drawn
    // pixel starts the box. An all-white picture returns QRect() itself.
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (!isWhite(picture.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The description must hold a seed, as it is dereferenced unchecked. Using that seed makes this
// the tree the program grows when no --seed is given.
SegmentList grownSample(const cli::LoadedTree& tree) {
    Random rnd(*tree.seed);
    SegmentList segments;
    GrowTree(tree.levels, segments, rnd);
    return segments;
}

// The first and the last point of the trunk, level 1.
std::pair<TPoint3D, TPoint3D> trunkEnds(const SegmentList& segments) {
    // Needs at least two segments, because the trunk starts at index 1. Level counts from 0 here:
    // with levels 0, 0, 0, 1 at indices 1 to 4, last stops at 3.
    std::size_t last = 1;
    while (last + 1 < segments.size() && segments[last + 1].Level == 0)
        ++last;
    return {segments[1].StartPoint, segments[last].EndPoint};
}

class RenderTest : public ::testing::Test {
  protected:
    RenderTest() : samples_(cli::SampleLibrary::forProgram(fs::path(VIMBLE_EXE))) {}

    // Renders through the program and reads the picture back.
    QImage render(const std::vector<std::string>& args) {
        // args must hold the tree file and then the picture's name, since args[1] is the file
        // opened below.
        std::vector<std::string> all{"render"};
        all.insert(all.end(), args.begin(), args.end());
        const RunResult r = folder_.run(all);
        EXPECT_EQ(r.status, 0) << r.err;
        // Even a successful run fails the test if it prints a warning.
        EXPECT_EQ(r.err, "");
        QImage picture;
        // The program runs in folder_'s work folder, so a relative name resolves to the same file
        // here. A failed load is recorded but still returns a null image.
        EXPECT_TRUE(picture.load(QString::fromStdString((folder_ / args[1]).string()), "PNG"));
        return picture;
    }

    cli::SampleLibrary samples_;
    TempFolder folder_;
};

TEST_F(RenderTest, TheTreeIsWhereTheWindowsProjectionPutsIt) {
    const std::string sapling = samples_.pathOf("sapling").string();
    const cli::LoadedTree tree = samples_.load("sapling");
    const SegmentList segments = grownSample(tree);
    const auto [base, top] = trunkEnds(segments);
    // Each row pairs options with the request they must turn into. Degrees become radians, so
    // --tilt -60 is -pi/3, and no options mean a fitted 480 by 480 picture.
    const struct {
        std::vector<std::string> options;
        FrameRequest request;
    } cases[] = {
        {{}, {0, 0, std::nullopt, {480, 480}}},
        {{"--size", "200x300"}, {0, 0, std::nullopt, {200, 300}}},
        {{"--turn=90", "--tilt", "-60", "--size", "300x200"},
         {std::numbers::pi / 2, -std::numbers::pi / 3, std::nullopt, {300, 200}}},
        {{"--zoom", "12.5", "--turn", "-45", "--size", "320x240"},
         {-std::numbers::pi / 4, 0, 12.5L, {320, 240}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> args{sapling, "sapling.png"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const QImage picture = render(args);
        // Stops the test on a wrong size, since the pixel checks below compare positions in a
        // picture of the requested size.
        ASSERT_EQ(picture.size(), QSize(c.request.size.W, c.request.size.H));

        const PictureFrame frame = frameTree(segments, c.request);
        if (c.request.zoom) {
            EXPECT_EQ(frame.view.Zoom, *c.request.zoom);
        }
        // The trunk's ends are checked through the projection alone, because the comparison below
        // would also pass if both pictures were drawn wrongly in the same way.
        EXPECT_TRUE(darkNear(picture, pictureProjection(base, frame)));
        EXPECT_TRUE(darkNear(picture, pictureProjection(top, frame)));
        // The picture is the drawing of that frame, pixel for pixel.
        EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32),
                  render::drawTreePicture(segments, frame));

        // Centred: as much white on the left as on the right, above as below.
        const QRect box = drawnBox(picture);
        // right() is the last drawn column. In a width of 480, left 19 and right 460 leave 19
        // white columns on each side.
        EXPECT_LE(std::abs(box.left() - (picture.width() - 1 - box.right())), 2);
        EXPECT_LE(std::abs(box.top() - (picture.height() - 1 - box.bottom())), 2);
        if (!c.request.zoom) {
            // Fitted: the tree spans the picture on one axis, less the margin.
            const int margin = std::min(picture.width(), picture.height()) / 25;
            // For 480 by 480 the margin is 480 / 25 = 19, for 200 by 300 it is 8. Both axes must
            // keep it, but one zoom serves both, so only one axis need reach it.
            EXPECT_GE(box.left(), margin - 1);
            EXPECT_GE(box.top(), margin - 1);
            EXPECT_TRUE(std::abs(box.left() - margin) <= 2 || std::abs(box.top() - margin) <= 2)
                << box.left() << ", " << box.top();
        }
    }
}

TEST_F(RenderTest, TheDescriptionsSeedGrowsTheSampleUnlessOneIsGiven) {
    const std::string oak = samples_.pathOf("oak").string();
    const QImage own = render({oak, "own.png", "--size", "120x100"});
    EXPECT_EQ(render({oak, "seeded.png", "--size", "120x100", "--seed",
                      std::to_string(*samples_.load("oak").seed)}),
              own);
    // A different seed must change the picture, or the equality above would hold even if --seed
    // were ignored.
    EXPECT_NE(render({oak, "other.png", "--size", "120x100", "--seed", "99"}), own);
}

TEST(PictureFrame, TreesWithNothingToDrawKeepTheWindowsZoom) {
    SegmentList empty;
    SegmentList stub_only;
    // A blank entry fills index 0, because the trunk starts at index 1, as in trunkEnds.
    stub_only.append(TSegment{});
    SegmentList dot = stub_only;
    dot.append(TSegment{});  // a segment of no length at the origin
    // None of the three has any extent from which a fitted zoom could be worked out, so the
    // default of ViewState must remain.
    for (const SegmentList* segments : {&empty, &stub_only, &dot}) {
        const PictureFrame frame = frameTree(*segments, FrameRequest{0, 0, std::nullopt, {50, 40}});
        EXPECT_EQ(frame.view.Zoom, ViewState().Zoom);
        EXPECT_EQ(frame.size.W, 50);
        EXPECT_EQ(frame.size.H, 40);
    }
    const QImage blank = render::drawTreePicture(stub_only, frameTree(stub_only, {}));
    EXPECT_EQ(drawnBox(blank), QRect());
}

TEST(PictureFrame, AStickFillsThePictureFromBottomToTop) {
    SegmentList stick;
    stick.append(TSegment{});
    TSegment trunk;
    trunk.EndPoint = {0, 0, 1e6};  // far beyond any window zoom
    stick.append(trunk);
    // The margin is 4, so the 1e6 long stick has to shrink into the 192 pixels between y = 4 and y
    // = 196.
    const PictureFrame frame = frameTree(stick, FrameRequest{0, 0, std::nullopt, {100, 200}});
    const render::PicturePoint base = pictureProjection(trunk.StartPoint, frame);
    const render::PicturePoint top = pictureProjection(trunk.EndPoint, frame);
    // A vertical stick has no width, so it stands in the middle column, 100 / 2.
    EXPECT_EQ(base.x, 50);
    EXPECT_EQ(top.x, 50);
    // A margin of 100 / 25 pixels, and half a hairline beyond each end.
    EXPECT_NEAR(top.y, 4, 1);
    EXPECT_NEAR(base.y, 196, 1);
    const QRect box = drawnBox(render::drawTreePicture(stick, frame));
    EXPECT_NEAR(box.top(), 4, 1);
    // bottom() names the last drawn row, hence 200 - 1 - 4 = 195, one less than the projected
    // base.
    EXPECT_NEAR(box.bottom(), 195, 1);
}

TEST(PictureFrame, AZoomThatThrowsTheTreeOutOfRangeIsReported) {
    SegmentList stick;
    stick.append(TSegment{});
    TSegment trunk;
    trunk.EndPoint = {0, 0, 10};
    stick.append(trunk);
    // A zoom given by the caller is not adjusted to fit, so frameTree must throw when the tree's
    // points leave the coordinate range.
    EXPECT_EQ(errorOf([&] {
                  frameTree(stick, FrameRequest{0, 0, 1e4L, {100, 100}});
              }),
              "at zoom 10000 the tree reaches beyond the picture's coordinates (Range check "
              "error)");
}

TEST(RenderCommand, MistakesWriteNothing) {
    TempFolder folder;
    const std::string sapling =
        cli::SampleLibrary::forProgram(fs::path(VIMBLE_EXE)).pathOf("sapling").string();
    // The old content is not a PNG, so a run that opens or truncates its output before failing
    // shows up at the end.
    writeFileText(folder / "keep.png", "old");
    // Status 2 stands for mistakes in the command line, 1 for failures met while carrying out a
    // valid one. The largest seed is paired with an impossible zoom: failing with the zoom's
    // message shows that the seed itself was accepted.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{sapling}, 2, "vimble: render takes 2 names, not 1"},
        {{sapling, "keep.png", "--size", "0x10"}, 2, "vimble: '0x10' is not a valid size"},
        {{sapling, "keep.png", "--size", "8193x10"}, 2, "vimble: '8193x10' is not a valid size"},
        {{sapling, "keep.png", "--size", "100"}, 2, "vimble: '100' is not a valid size"},
        {{sapling, "keep.png", "--size", "10x"}, 2, "vimble: '10x' is not a valid size"},
        {{sapling, "keep.png", "--zoom", "0"}, 2, "vimble: '0' is not a valid zoom"},
        {{sapling, "keep.png", "--zoom", "1e-50"}, 2, "vimble: '1e-50' is not a valid zoom"},
        {{sapling, "keep.png", "--zoom", "-3"}, 2, "vimble: '-3' is not a valid zoom"},
        {{sapling, "keep.png", "--turn", "right"}, 2, "vimble: 'right' is not a valid angle"},
        {{sapling, "keep.png", "--tilt", "nan"}, 2, "vimble: 'nan' is not a valid angle"},
        {{sapling, "keep.png", "--seed", "-1"}, 2, "vimble: '-1' is not a valid seed"},
        // One past the largest 64-bit seed, and the largest itself below.
        {{sapling, "keep.png", "--seed", "18446744073709551616"},
         2,
         "vimble: '18446744073709551616' is not a valid seed, a number 0..18446744073709551615"},
        {{sapling, "keep.png", "--seed", "18446744073709551615", "--zoom", "1e9"},
         1,
         "vimble: at zoom 1000000000 the tree"},
        {{sapling, "keep.jpg"}, 2, "vimble: 'keep.jpg': the picture's name must end in .png"},
        {{"tree.txt", "keep.png"}, 2, "vimble: 'tree.txt': unknown file type"},
        {{"missing.json", "keep.png"}, 1, "vimble: "},
        {{sapling, "keep.png", "--zoom", "1e9"}, 1, "vimble: at zoom 1000000000 the tree"},
        {{sapling, "no-such-folder/a.png"}, 1, "vimble: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> all{"render"};
        all.insert(all.end(), c.args.begin(), c.args.end());
        testing::expectFailureLine(folder.run(all), c.status, c.message);
    }
    // All rows ran in the same folder, so one look afterwards covers them all, including stray
    // files under other names.
    EXPECT_EQ(folder.files(), std::vector<std::string>{"keep.png"});
    EXPECT_EQ(testing::readFileText(folder / "keep.png"), "old");
}

}  // namespace
}  // namespace vimble

#endif  // VIMBLE_HAVE_RENDER
