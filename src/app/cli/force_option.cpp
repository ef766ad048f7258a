/*
 * Stops a command with an Error when a file it is to replace is write-protected, and does no check
 * at all when the switch is given.
 */
#include "app/cli/force_option.h"

#include "tree/error.h"
#include "tree/write_protection.h"

namespace vimble::cli {

void refuseWriteProtected(const CommandSyntax& syntax, const CommandLine& line,
                          const std::vector<std::string>& files) {
    if (line.has(kForceOption))
        return;
    if (const std::optional<std::string> file = firstWriteProtected(files))
        throw Error("'" + *file + "' is write-protected; " + syntax.name + " with " + kForceOption +
                    " to replace it");
}

}  // namespace vimble::cli
