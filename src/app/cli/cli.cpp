// The command line's entry: picks the command and is the last place where a
// failure becomes the one line "vimble: <reason>".

#include <ostream>

#include "app/cli/commands.h"
#include "tree/error.h"

namespace vimble::cli {

namespace {

constexpr const char* kUsage =
    "Usage: vimble COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  new OUT.dat                        write a tree description of one level with\n"
    "                                     the default values\n"
    "  show TREE.dat                      print a tree description as JSON\n"
    "  convert IN OUT                     convert a description between .dat and .json,\n"
    "                                     chosen by the names' extensions\n"
    "  plant TREE.dat OUT.cob [--seed N]  grow the tree and write it as a model file\n"
    "  --help, -h                         print this help\n"
    "  --version                          print the version\n";

}  // namespace

int runCli(const Args& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUsage;
        return kExitUsage;
    }
    const std::string& command = args.front();
    const Args rest(args.begin() + 1, args.end());
    const bool lone = rest.empty();
    if ((command == "--help" || command == "-h") && lone) {
        out << kUsage;
        return kExitOk;
    }
    if (command == "--version" && lone) {
        out << "vimble " << VIMBLE_VERSION << '\n';
        return kExitOk;
    }
    if (command == "--help" || command == "-h" || command == "--version") {
        err << "vimble: usage: vimble " << command << " (no further arguments)\n";
        return kExitUsage;
    }
    try {
        if (command == "new")
            return cmdNew(rest, out, err);
        if (command == "show")
            return cmdShow(rest, out, err);
        if (command == "convert")
            return cmdConvert(rest, out, err);
        if (command == "plant")
            return cmdPlant(rest, out, err);
    } catch (const Error& e) {
        // The commands report their own failures; this catches whatever a
        // command let through, so the user still gets a single line.
        err << "vimble: " << e.what() << '\n';
        return kExitFailure;
    }
    err << "vimble: unknown command \"" << command << "\" (try \"vimble --help\")\n";
    return kExitUsage;
}

}  // namespace vimble::cli
