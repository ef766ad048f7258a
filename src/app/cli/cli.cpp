// The command line's entry: picks the command and is the last place where a
// failure becomes the one line "vimble: <reason>".

#include <array>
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
    "  new OUT                            write a tree description of one level with\n"
    "                                     the default values\n"
    "  show TREE                          print a tree description as JSON\n"
    "  convert IN OUT                     convert a description between .dat and .json\n"
    "  plant TREE OUT [--seed N] [--max-size SIZE]\n"
    "                                     grow the tree and write it as a model file:\n"
    "                                     COB, OBJ (+ MTL), glTF binary or DXF, chosen\n"
    "                                     by OUT's extension (.cob, .obj, .glb, .dxf)\n"
    "  forest OUT.glb --species NAME:COUNT,... --area WxD [--seed N]\n"
    "                                     grow seeded variants of a few trees and\n"
    "                                     write a forest of them as one glTF binary\n"
    "                                     file, every variant's meshes stored once\n"
    "  render TREE OUT.png [--turn A --tilt B --zoom Z --size WxH --seed N]\n"
    "                                     grow the tree and draw its wireframe into a\n"
    "                                     PNG picture, without a display\n"
    "  samples                            list the sample trees\n"
    "  new --sample NAME OUT              write a sample tree's description\n"
    "  --help, -h                         print this help\n"
    "  --version                          print the version\n"
    "\n"
    "A description (TREE, IN, OUT of new and convert) is a property file (.dat) or\n"
    "its JSON form (.json), told apart by the name's extension.\n"
    "Options take their value as --seed 3 or --seed=3. \"vimble COMMAND --help\"\n"
    "prints the usage of one command.\n";

// An entry is found by its syntax's name. The array size must match the number of entries: with
// fewer, the rest would hold null syntax pointers, which the lookup in runCommand dereferences.
// `render` is in the help text but not here, so it is found only when the caller of runCli passes
// it in `more`.
const std::array<Command, 6> kCommands{{
    {&kNewCommand, cmdNew},
    {&kShowCommand, cmdShow},
    {&kConvertCommand, cmdConvert},
    {&kPlantCommand, cmdPlant},
    {&kForestCommand, cmdForest},
    {&kSamplesCommand, cmdSamples},
}};

// Parses the words by the command's own syntax and runs it. The command's status is passed on
// unchanged, so a usage error it finds itself still gives 2.
int dispatch(const Command& command, const Args& rest, std::ostream& out, std::ostream& err) {
    const std::optional<CommandLine> line = parseCommandLine(*command.syntax, rest, err);
    if (!line)
        return kExitUsage;
    // Help is answered before the command runs, so `vimble convert --help` needs no names. The
    // whole line has been parsed by then, so an unknown option beside --help is still a usage
    // error.
    if (line->help) {
        out << command.syntax->usage;
        return kExitOk;
    }
    // Just these two exception types become an exit status; another type would pass through to the
    // caller of runCli.
    try {
        return command.run(*line, out, err);
    } catch (const Error& e) {
        // The one place where a failure becomes the line the user reads.
        err << "vimble: " << e.what() << '\n';
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        err << "vimble: " << kOutOfMemory << '\n';
        return kExitFailure;
    }
}

int runCommand(const Args& args, std::ostream& out, std::ostream& err,
               std::span<const Command> more) {
    // This must come first: front() and begin() + 1 below need at least one word.
    if (args.empty())
        return usageError(err, "", "no command given");
    const std::string& word = args.front();
    const Args rest(args.begin() + 1, args.end());
    // These are the program's own options only as the first word. After a command's name they go
    // to dispatch, so `vimble plant --help` prints plant's usage.
    if (word == "--help" || word == "-h" || word == "--version") {
        if (!rest.empty())
            return usageError(err, "", word + " takes no arguments");
        if (word == "--version")
            out << "vimble " << VIMBLE_VERSION << '\n';
        else
            out << kUsage;
        return kExitOk;
    }
    // The built-in table is searched first, so a command in `more` cannot replace one of the same
    // name.
    for (const Command& command : kCommands)
        if (word == command.syntax->name)
            return dispatch(command, rest, out, err);
    for (const Command& command : more)
        if (word == command.syntax->name)
            return dispatch(command, rest, out, err);
    return usageError(err, "", "unknown command \"" + word + "\"");
}

}  // namespace

// The error line is complete when this gives false, so the caller just returns kExitUsage. With
// one name for convert it reads "convert takes 2 names, not 1".
bool hasNames(const CommandSyntax& syntax, const CommandLine& line, std::size_t count,
              std::ostream& err) {
    if (line.names.size() == count)
        return true;
    usageError(err, syntax.name,
               std::string(syntax.name) + " takes " + std::to_string(count) +
                   (count == 1 ? " name" : " names") + ", not " +
                   std::to_string(line.names.size()));
    return false;
}

std::optional<TreeFileKind> descriptionKind(const CommandSyntax& syntax, const std::string& path,
                                            std::ostream& err) {
    const TreeFileKind kind = treeFileKind(path);
    if (kind == TreeFileKind::Unknown) {
        usageError(err, syntax.name,
                   "'" + path + "': unknown file type; a description's name ends in .dat or .json");
        return std::nullopt;
    }
    return kind;
}

// Without extra commands the span is empty, and `render` is answered as an unknown command.
int runCli(const Args& args, std::ostream& out, std::ostream& err) {
    return runCli(args, out, err, {});
}

int runCli(const Args& args, std::ostream& out, std::ostream& err, std::span<const Command> more) {
    const int status = runCommand(args, out, err, more);
    // A listing that did not reach its reader (a full disk behind a
    // redirection, a closed pipe) is a failure, not a success.
    out.flush();
    // Only a success is overridden. After a usage error or a failure the reason is already on
    // `err`, and its status 2 or 1 stays.
    if (status == kExitOk && !out) {
        err << "vimble: cannot write the output\n";
        return kExitFailure;
    }
    return status;
}

}  // namespace vimble::cli
