#pragma once
// Small pieces of text shared by the JSON writer and reader of descriptions:
// how a level, a field and a value are named in messages.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vimble::cli {

using JsonValue = nlohmann::json;

inline std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

inline std::string levelWhere(std::size_t level_number) {
    return "level " + std::to_string(level_number);
}

// JSON text of a value, escaped, on one line.
inline std::string jsonText(const JsonValue& value) {
    return value.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

// A value as "expected ..., got ..." messages quote it, cut short so that a
// message stays one line of reasonable length.
inline std::string describe(const JsonValue& value) {
    constexpr std::size_t kQuoteLimit = 40;
    if (value.is_array())
        return "an array";
    if (value.is_object())
        return "an object";
    std::string text = jsonText(value);
    if (text.size() > kQuoteLimit) {
        // Cut before a character, never inside one: the message must stay
        // valid UTF-8 (continuation bytes are 10xxxxxx).
        std::size_t cut = kQuoteLimit - 3;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text = text.substr(0, cut) + "...";
    }
    return text;
}

}  // namespace vimble::cli
