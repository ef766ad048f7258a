/*
 * Splits a command's words into names, switches and option values in one pass from left to right,
 * guided by the command's syntax. The first mistake is written through usageError and ends the
 * pass, so the caller gets either a complete result or nothing with the error already reported.
 * Values stay text here, and parseDigits serves the commands that want a number.
 */
#include "app/cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "app/cli/commands.h"

namespace vimble::cli {

// With the command "plant" the hint is "(see vimble plant --help)"; with an empty one the extra
// blank is dropped, giving "(see vimble --help)".
int usageError(std::ostream& err, std::string_view command, std::string_view reason) {
    err << "vimble: " << reason << " (see vimble " << command << (command.empty() ? "" : " ")
        << "--help)\n";
    return kExitUsage;
}

std::optional<CommandLine> parseCommandLine(const CommandSyntax& syntax, const Args& args,
                                            std::ostream& err) {
    CommandLine line;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // A lone "-" is a name, as it is to most programs.
        if (options_end || word.size() < 2 || word[0] != '-') {
            line.names.push_back(word);
            continue;
        }
        if (word == "--") {
            options_end = true;
            continue;
        }
        // Parsing goes on after this, so later words are still checked.
        if (word == "--help" || word == "-h") {
            line.help = true;
            continue;
        }
        // Without "=" find gives npos and substr takes the whole word. Only the first "=" splits:
        // "--out=a=b" has the value "a=b".
        const std::size_t equals = word.find('=');
        const std::string option = word.substr(0, equals);
        if (std::find(syntax.switches.begin(), syntax.switches.end(), option) !=
            syntax.switches.end()) {
            if (equals != std::string::npos) {
                usageError(err, syntax.name, option + " takes no value");
                return std::nullopt;
            }
            if (!line.switches.insert(option).second) {
                usageError(err, syntax.name, option + " is given twice");
                return std::nullopt;
            }
            continue;
        }
        const bool takes_value = std::find(syntax.value_options.begin(), syntax.value_options.end(),
                                           option) != syntax.value_options.end();
        if (!takes_value) {
            // `vimble new --x` must not make a file called "--x"; such a
            // name can still be given as ./--x or after "--".
            usageError(err, syntax.name,
                       "unknown option \"" + option + "\" for " + std::string(syntax.name));
            return std::nullopt;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];  // whatever it looks like, the option judges it
        }
        // Catches "--seed=", an empty argument and an option that is the last word.
        if (value.empty()) {
            usageError(err, syntax.name, option + " needs a value");
            return std::nullopt;
        }
        // emplace keeps the first value and reports the second as not inserted.
        if (!line.values.emplace(option, value).second) {
            usageError(err, syntax.name, option + " is given twice");
            return std::nullopt;
        }
    }
    return line;
}

std::optional<uint64_t> parseDigits(std::string_view text) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    // Leading zeros are fine, "007" gives 7, but 18446744073709551616 is out of range and gives
    // nothing.
    const auto res = std::from_chars(text.data(), end, value);
    if (res.ec != std::errc() || res.ptr != end)
        return std::nullopt;
    return value;
}

}  // namespace vimble::cli
