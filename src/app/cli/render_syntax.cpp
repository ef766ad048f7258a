// The usage of `vimble render`, known to every build, and the stand-in that
// a build without the Qt libraries runs: the drawing needs Qt's painter.

#include <ostream>

#include "app/cli/commands.h"
#include "tree/error.h"

namespace vimble::cli {

const CommandSyntax kRenderCommand{
    "render",
    "Usage: vimble render TREE OUT.png [--turn A] [--tilt B] [--zoom Z] [--size WxH]\n"
    "                    [--seed N]\n"
    "\n"
    "Grows the tree description TREE (.dat or .json) and draws it as the window\n"
    "draws it, a black wireframe on white, into the picture OUT.png. Needs no\n"
    "display. The tree is centred in the picture.\n"
    "\n"
    "Options:\n"
    "  --turn A    turn about the vertical axis, in degrees (default 0)\n"
    "  --tilt B    tilt, in degrees: heights are drawn times cos B (default 0)\n"
    "  --zoom Z    pixels per model unit (default: the tree fills the picture)\n"
    "  --size WxH  the picture's width and height in pixels, 1..8192 each\n"
    "              (default 480x480)\n"
    "  --seed N    seed the generator with N (0..18446744073709551615); without\n"
    "              it the description's own seed (\"seed\" of the JSON form),\n"
    "              else the clock\n",
    {"--turn", "--tilt", "--zoom", "--size", "--seed"}};

int cmdRenderUnavailable(const CommandLine& /*line*/, std::ostream& /*out*/,
                         std::ostream& /*err*/) {
    throw Error("render is not available: this vimble was built without the Qt libraries");
}

}  // namespace vimble::cli
