// The command line's entry: picks the command and is the last place where a
// failure becomes the one line "vimble: <reason>".

#include <new>
#include <ostream>
#include <string>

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
    "  plant TREE.dat OUT [--seed N]      grow the tree and write it as a model file:\n"
    "                                     COB, OBJ (+ MTL), glTF binary or DXF, chosen\n"
    "                                     by OUT's extension (.cob, .obj, .glb, .dxf)\n"
    "  --help, -h                         print this help\n"
    "  --version                          print the version\n";

// A word that looks like an option where a file name belongs is a mistake
// (`vimble new --help` must not make a file called "--help"). A file whose
// name begins with "-" can still be named as ./-name.
const std::string* strayOption(const std::string& command, const Args& rest) {
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (command == "plant" && rest[i] == "--seed") {
            ++i;  // the seed's value, whatever it looks like, is plant's to judge
            continue;
        }
        if (rest[i].size() > 1 && rest[i][0] == '-')
            return &rest[i];
    }
    return nullptr;
}

int dispatch(const std::string& command, const Args& rest, std::ostream& out, std::ostream& err) {
    if (const std::string* option = strayOption(command, rest)) {
        err << "vimble: usage: unknown option \"" << *option << "\" for " << command
            << " (try \"vimble --help\")\n";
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
        // The one place where a failure becomes the line the user reads.
        err << "vimble: " << e.what() << '\n';
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        err << "vimble: " << kOutOfMemory << '\n';
        return kExitFailure;
    }
    err << "vimble: unknown command \"" << command << "\" (try \"vimble --help\")\n";
    return kExitUsage;
}

}  // namespace

int runCli(const Args& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUsage;
        return kExitUsage;
    }
    const std::string& command = args.front();
    const Args rest(args.begin() + 1, args.end());
    const bool lone = rest.empty();
    int status = kExitOk;
    if ((command == "--help" || command == "-h") && lone) {
        out << kUsage;
    } else if (command == "--version" && lone) {
        out << "vimble " << VIMBLE_VERSION << '\n';
    } else if (command == "--help" || command == "-h" || command == "--version") {
        err << "vimble: usage: vimble " << command << " (no further arguments)\n";
        return kExitUsage;
    } else {
        status = dispatch(command, rest, out, err);
    }
    // A listing that did not reach its reader (a full disk behind a
    // redirection, a closed pipe) is a failure, not a success.
    out.flush();
    if (status == kExitOk && !out) {
        err << "vimble: cannot write the output\n";
        return kExitFailure;
    }
    return status;
}

}  // namespace vimble::cli
