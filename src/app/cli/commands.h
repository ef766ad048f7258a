#pragma once
// The command line of `vimble`. Each command takes the arguments after its
// name and returns the exit status: 0 done, 2 usage error. A command that
// fails throws vimble::Error, having written nothing; runCli turns it into
// one line "vimble: <reason>" on stderr and exit status 1.

#include <iosfwd>
#include <string>
#include <vector>

namespace vimble::cli {

using Args = std::vector<std::string>;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Dispatches on the first argument (--help, --version, new, show, convert, plant).
int runCli(const Args& args, std::ostream& out, std::ostream& err);

int cmdNew(const Args& args, std::ostream& out, std::ostream& err);
int cmdShow(const Args& args, std::ostream& out, std::ostream& err);
int cmdConvert(const Args& args, std::ostream& out, std::ostream& err);
int cmdPlant(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace vimble::cli
