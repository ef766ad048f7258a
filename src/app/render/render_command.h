#pragma once
// `vimble render`: the one command that needs Qt. The program hands it to
// the command line (runCli) when it is built with the window.

#include <iosfwd>

#include "app/cli/command_line.h"

namespace vimble::render {

int cmdRender(const cli::CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace vimble::render
