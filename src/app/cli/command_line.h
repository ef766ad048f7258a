#pragma once
// The words after a command's name, taken apart the usual way: names in
// order, options anywhere among them as "--name value" or "--name=value",
// switches such as "--force" on their own, "--help" or "-h" for the
// command's own help, and "--" after which every word is a name, also one
// that begins with "-".

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vimble::cli {

using Args = std::vector<std::string>;

struct CommandSyntax {
    const char* name;                        // "plant"
    const char* usage;                       // the text of `vimble plant --help`
    std::vector<const char*> value_options;  // {"--seed", "--max-size"}
    std::vector<const char*> switches{};     // {"--force"}: options without a value
};

struct CommandLine {
    std::vector<std::string> names;
    std::map<std::string, std::string> values;  // "--seed" -> "3"
    std::set<std::string> switches;             // "--force"
    bool help = false;

    bool has(const std::string& option_switch) const { return switches.count(option_switch) > 0; }

    const std::string* value(const std::string& option) const {
        const auto it = values.find(option);
        return it == values.end() ? nullptr : &it->second;
    }
};

// Takes `args` apart for `syntax`; on a mistake it writes the one usage line
// and gives nothing.
std::optional<CommandLine> parseCommandLine(const CommandSyntax& syntax, const Args& args,
                                            std::ostream& err);

// Writes "vimble: <reason> (see vimble <command> --help)", the one line of
// every usage error, and gives the usage exit status. An empty command
// points at the program's own help.
int usageError(std::ostream& err, std::string_view command, std::string_view reason);

// An option's number as plain decimal digits that fit 64 bits: no sign, no
// blanks, nothing after them.
std::optional<uint64_t> parseDigits(std::string_view text);

}  // namespace vimble::cli
