// `vimble render TREE OUT.png [--turn A] [--tilt B] [--zoom Z] [--size WxH]
// [--seed N]`: grows the description and writes the window's wireframe of it
// as a PNG picture, so that pictures can be made in batch and in tests.

#include "app/render/render_command.h"

#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/cli/commands.h"
#include "app/cli/level_json.h"
#include "app/cli/seed_option.h"
#include "app/render/picture_frame.h"
#include "app/render/tree_picture.h"
#include "grow/growth.h"
#include "tree/error.h"
#include "tree/numeric.h"

namespace vimble::render {

namespace {

using cli::CommandLine;
using cli::kRenderCommand;
using cli::usageError;

constexpr ViewSize kDefaultSize{480, 480};

// Lower-cases A to Z in a copy of the last four characters, so "Tree.PNG" passes whatever the
// locale. The length is checked first because size() - 4 would wrap around for a shorter path.
bool endsWithPng(std::string_view path) {
    if (path.size() < 4)
        return false;
    std::string tail(path.substr(path.size() - 4));
    for (char& c : tail)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return tail == ".png";
}

// The options taken apart; on a mistake the usage line is written and the
// request is none.
struct RenderOptions {
    FrameRequest frame;
    // Stays none without --seed; growthRandom then has only the seed loaded with the tree to go
    // by.
    std::optional<uint64_t> seed;
};

// A real of the option's text, or none after writing the usage error.
std::optional<long double> realOption(const std::string& text, const std::string& what,
                                      std::ostream& err) {
    // parseReal reports bad text by throwing. Catching it here turns a mistyped option into a
    // usage error that names the option, instead of an exception leaving the command.
    try {
        return parseReal(text);
    } catch (const Error&) {
        usageError(err, kRenderCommand.name, "'" + text + "' is not a valid " + what);
        return std::nullopt;
    }
}

// Splits the text at its first x or X and reads each side as an integer, so "640x480" gives 640
// and 480. A missing cross, a side that does not parse and a side out of range all end in the same
// message and no size.
std::optional<ViewSize> sizeOption(const std::string& text, std::ostream& err) {
    const auto fail = [&]() -> std::optional<ViewSize> {
        usageError(err, kRenderCommand.name,
                   "'" + text + "' is not a valid size, WIDTHxHEIGHT in pixels, each 1.." +
                       std::to_string(kMaxPictureSide));
        return std::nullopt;
    };
    const auto cross = text.find_first_of("xX");
    if (cross == std::string::npos)
        return fail();
    // Kept in 64 bits until the range check, so that a large number is refused instead of being
    // cut to 16 bits.
    int64_t sides[2] = {0, 0};
    try {
        sides[0] = parseInteger(std::string_view(text).substr(0, cross));
        sides[1] = parseInteger(std::string_view(text).substr(cross + 1));
    } catch (const Error&) {
        return fail();
    }
    for (const int64_t side : sides)
        if (side < 1 || side > kMaxPictureSide)
            return fail();
    // The casts lose nothing, as both sides lie in 1..kMaxPictureSide here.
    return ViewSize{static_cast<int16_t>(sides[0]), static_cast<int16_t>(sides[1])};
}

// Reads the options in a fixed order and stops at the first mistake, so at most one usage error is
// written. An option left out keeps its default: angles of 0, no zoom, which makes frameTree fit
// one, and kDefaultSize for the picture.
std::optional<RenderOptions> parseOptions(const CommandLine& line, std::ostream& err) {
    RenderOptions options;
    options.frame.size = kDefaultSize;
    // 90 degrees become about 1.5708. The product is formed in long double and narrowed to double
    // only when stored.
    constexpr long double kRadiansPerDegree = std::numbers::pi_v<long double> / 180;
    if (const std::string* text = line.value("--turn")) {
        const auto degrees = realOption(*text, "angle for --turn, a number of degrees", err);
        if (!degrees)
            return std::nullopt;
        options.frame.turn_radians = static_cast<double>(*degrees * kRadiansPerDegree);
    }
    if (const std::string* text = line.value("--tilt")) {
        const auto degrees = realOption(*text, "angle for --tilt, a number of degrees", err);
        if (!degrees)
            return std::nullopt;
        options.frame.tilt_radians = static_cast<double>(*degrees * kRadiansPerDegree);
    }
    if (const std::string* text = line.value("--zoom")) {
        // Shared by both refusals below, so that text which is no number and a number out of range
        // get the same wording.
        const char* what = "zoom, a number of pixels per unit above 0";
        const auto zoom = realOption(*text, what, err);
        if (!zoom)
            return std::nullopt;
        // Held as the window holds it, a 6-byte real; one that rounds to 0
        // is no zoom either.
        if (!(*zoom > 0) || !fitsReal48(*zoom) || !(roundToReal48(*zoom) > 0)) {
            usageError(err, kRenderCommand.name, "'" + *text + "' is not a valid " + what);
            return std::nullopt;
        }
        // frameTree rounds the zoom it fits itself but takes a given one as it stands, so the
        // rounding has to happen here.
        options.frame.zoom = roundToReal48(*zoom);
    }
    if (const std::string* text = line.value("--size")) {
        const auto size = sizeOption(*text, err);
        if (!size)
            return std::nullopt;
        options.frame.size = *size;
    }
    if (const std::string* text = line.value("--seed")) {
        // parseSeed signals bad text by returning none, so the usage error is written here.
        options.seed = cli::parseSeed(*text);
        if (!options.seed) {
            usageError(err, kRenderCommand.name,
                       "'" + *text + "' is not a valid seed, a number " + cli::kSeedRange);
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace

// Everything that the command line alone can show to be wrong is checked before the tree is
// loaded, and ends in the usage exit code. Failures thrown while loading, growing, framing,
// drawing or saving are not caught here and pass to the caller.
int cmdRender(const CommandLine& line, std::ostream& /*out*/, std::ostream& err) {
    if (!cli::hasNames(kRenderCommand, line, 2, err))
        return cli::kExitUsage;
    const std::string& tree_path = line.names[0];
    const std::string& picture_path = line.names[1];
    const std::optional<RenderOptions> options = parseOptions(line, err);
    if (!options)
        return cli::kExitUsage;
    const std::optional<cli::TreeFileKind> kind =
        cli::descriptionKind(kRenderCommand, tree_path, err);
    if (!kind)
        return cli::kExitUsage;
    if (!endsWithPng(picture_path))
        return usageError(err, kRenderCommand.name,
                          "'" + picture_path + "': the picture's name must end in .png");

    const cli::LoadedTree tree = cli::loadTree(tree_path, *kind);
    if (tree.warning)
        err << "vimble: warning: " << *tree.warning << '\n';
    Random rnd = cli::growthRandom(options->seed, tree.seed);
    SegmentList segments;
    GrowTree(tree.levels, segments, rnd);
    // The frame is measured on this very growth, so it must be drawn with the same segments:
    // another seed could give another extent and so another zoom and shift.
    const PictureFrame frame = frameTree(segments, options->frame);
    // Saving comes last, so a tree that cannot be loaded, grown or framed has thrown before the
    // picture's path is touched.
    savePng(drawTreePicture(segments, frame), picture_path);
    return cli::kExitOk;
}

}  // namespace vimble::render
