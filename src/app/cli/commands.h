#pragma once
// The command line of `vimble`. Each command takes the words after its name,
// taken apart by parseCommandLine, and returns the exit status: 0 done, 2
// usage error (one line on stderr). A command that fails throws
// vimble::Error, having written nothing; runCli turns it into one line
// "vimble: <reason>" on stderr and exit status 1.

#include <iosfwd>
#include <optional>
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
// plant); `vimble COMMAND --help` prints that command's usage.
int runCli(const Args& args, std::ostream& out, std::ostream& err);

extern const CommandSpec kNewCommand;
extern const CommandSpec kShowCommand;
extern const CommandSpec kConvertCommand;
extern const CommandSpec kPlantCommand;

int cmdNew(const CommandLine& line, std::ostream& out, std::ostream& err);
int cmdShow(const CommandLine& line, std::ostream& out, std::ostream& err);
int cmdConvert(const CommandLine& line, std::ostream& out, std::ostream& err);
int cmdPlant(const CommandLine& line, std::ostream& out, std::ostream& err);

// Whether the command got exactly `count` names; if not, the usage error is
// written.
bool hasNames(const CommandSpec& spec, const CommandLine& line, std::size_t count,
              std::ostream& err);

// The kind of a description file by its name: ".dat" or ".json" in any case.
// Another name is a usage error, written here, as every command that reads
// or writes a description takes both forms and nothing else.
std::optional<TreeFileKind> descriptionKind(const CommandSpec& spec, const std::string& path,
                                            std::ostream& err);

}  // namespace vimble::cli
