#pragma once
// The command line of `vimble`. Each command takes the words after its name,
// taken apart by parseCommandLine, and returns the exit status: 0 done, 2
// usage error (one line on stderr). A command that fails throws
// vimble::Error, having written nothing; runCli turns it into one line
// "vimble: <reason>" on stderr and exit status 1.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/command_line.h"
#include "app/cli/level_json.h"

namespace vimble::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Dispatches on the first argument (--help, --version, new, show, convert,
// plant, forest, samples); `vimble COMMAND --help` prints that command's usage.
int runCli(const Args& args, std::ostream& out, std::ostream& err);

struct Command {
    const CommandSyntax* syntax;
    int (*run)(const CommandLine&, std::ostream&, std::ostream&);
};

// The same with the commands that the program adds from libraries above
// this one: `render` needs Qt's painter.
int runCli(const Args& args, std::ostream& out, std::ostream& err, std::span<const Command> more);

extern const CommandSyntax kNewCommand;
extern const CommandSyntax kShowCommand;
extern const CommandSyntax kConvertCommand;
extern const CommandSyntax kPlantCommand;
extern const CommandSyntax kForestCommand;
extern const CommandSyntax kSamplesCommand;
extern const CommandSyntax kRenderCommand;

int cmdNew(const CommandLine& line, std::ostream& out, std::ostream& err);
int cmdShow(const CommandLine& line, std::ostream& out, std::ostream& err);
int cmdConvert(const CommandLine& line, std::ostream& out, std::ostream& err);
int cmdPlant(const CommandLine& line, std::ostream& out, std::ostream& err);
int cmdForest(const CommandLine& line, std::ostream& out, std::ostream& err);
int cmdSamples(const CommandLine& line, std::ostream& out, std::ostream& err);
// `vimble new --sample NAME OUT`: writes the sample as a description of `kind`.
int newFromSample(const std::string& name, const std::string& path, TreeFileKind kind,
                  std::ostream& err);
// What a build without Qt runs for `render`: it says that there is none.
int cmdRenderUnavailable(const CommandLine& line, std::ostream& out, std::ostream& err);

// Whether the command got exactly `count` names; if not, the usage error is
// written.
bool hasNames(const CommandSyntax& syntax, const CommandLine& line, std::size_t count,
              std::ostream& err);

// The kind of a description file by its name: ".dat" or ".json" in any case.
// Another name is a usage error, written here, as every command that reads
// or writes a description takes both forms and nothing else.
std::optional<TreeFileKind> descriptionKind(const CommandSyntax& syntax, const std::string& path,
                                            std::ostream& err);

}  // namespace vimble::cli
