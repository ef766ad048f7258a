// Reading the JSON form of a description. The text is taken event by event
// (a SAX parser), each level is checked and stored as soon as it is complete,
// and nothing else of the text is kept: memory stays that of the level list
// however the text is laid out, and the text is read from a file in bounded
// chunks, never whole.

#include <cassert>
#include <cstdint>
#include <istream>
#include <limits>
#include <optional>
#include <set>
#include <streambuf>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/cli/json_text.h"
#include "app/cli/level_json.h"
#include "tree/bounded_read.h"
#include "tree/error.h"
#include "tree/property_file.h"

namespace vimble::cli {

namespace {

// Each byte that is not part of a well-formed UTF-8 character, and each
// control character, as \xNN: a message must not carry raw bytes of the
// file to the terminal.
std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80   ? 1
                             : lead < 0xC2 ? 0
                             : lead < 0xE0 ? 2
                             : lead < 0xF5 ? (lead < 0xF0 ? 3 : 4)
                                           : 0;
        for (std::size_t k = 1; k < length; ++k)
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                length = 0;
        if (length == 1 && (lead < 0x20 || lead == 0x7F))
            length = 0;
        if (length == 0) {
            out += "\\x";
            out += kHex[lead >> 4];
            out += kHex[lead & 0xF];
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

// JSON is UTF-8, and a text saved as UTF-16 or UTF-32 (as some editors on
// some systems do) would only give a syntax error at its first byte. Such a
// text opens with a byte order mark, or, since JSON opens with a character
// of ASCII, with that character and the zero bytes that widen it. Says
// which it is, from the text's first bytes. Zero bytes alone are no
// character at all, and are left to the parser.
std::optional<std::string> wideEncodingOf(std::string_view head) {
    // A byte past the end matches nothing.
    const auto at = [&](std::size_t i) {
        return i < head.size() ? static_cast<unsigned>(static_cast<unsigned char>(head[i]))
                               : 0x100u;
    };
    const auto ascii = [&](std::size_t i) { return at(i) > 0 && at(i) < 0x80; };
    if ((at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF) ||
        (at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0))
        return "UTF-32";
    if ((at(0) == 0xFE && at(1) == 0xFF) || (at(0) == 0xFF && at(1) == 0xFE))
        return "UTF-16";
    if ((at(0) == 0 && at(1) == 0 && at(2) == 0 && ascii(3)) ||
        (ascii(0) && at(1) == 0 && at(2) == 0 && at(3) == 0))
        return "UTF-32";
    if ((at(0) == 0 && ascii(1)) || (ascii(0) && at(1) == 0))
        return "UTF-16";
    return std::nullopt;
}

void refuseWideEncoding(std::string_view head, const std::string& opening) {
    if (const auto encoding = wideEncodingOf(head))
        throw Error(opening + "JSON must be UTF-8, not " + *encoding + " (save it as UTF-8)");
}

// nlohmann prefixes its messages with "[json.exception.parse_error.101] ";
// the user needs only the part after it, which carries line and column.
std::string withoutJsonPrefix(const char* what) {
    std::string text = what;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find("] ");
        if (close != std::string::npos)
            text.erase(0, close + 2);
    }
    return text;
}

// A profile's cell in a message, counted from 1 as the profile editor
// shows it: "cell 1" is the array's first number.
std::string cellName(std::size_t index) {
    return "cell " + std::to_string(index + 1);
}

// Checks an integer against [lo, hi]; where() opens the message. It is
// called only for a fault: a description holds some 1400 numbers a level,
// and the text of a place is work that only a fault needs.
template <class Where>
std::optional<std::string> integerError(const JsonValue& value, int64_t lo, int64_t hi,
                                        const Where& where, int64_t& result) {
    assert(lo <= 0 && 0 <= hi);
    if (!value.is_number_integer())
        return where() + ": expected an integer, got " + describe(value);
    bool inside = false;
    if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        inside = u <= static_cast<uint64_t>(hi);
        result = inside ? static_cast<int64_t>(u) : 0;
    } else {
        result = value.get<int64_t>();
        inside = lo <= result && result <= hi;
    }
    if (!inside)
        return where() + ": " + jsonText(value) + " is outside " + std::to_string(lo) + ".." +
               std::to_string(hi);
    return std::nullopt;
}

// Where each field of the level being read goes.
using FieldSlot = std::variant<TProfile*, int8_t*, int16_t*, double*, bool*>;

struct FieldSlots {
    std::vector<const char*> names;  // stored order, without the link field
    std::vector<FieldSlot> slots;

    void operator()(const char* name, TProfile& f) { add(name, &f); }
    void operator()(const char* name, int8_t& f) { add(name, &f); }
    void operator()(const char* name, int16_t& f) { add(name, &f); }
    void operator()(const char* name, double& f) { add(name, &f); }
    void operator()(const char* name, bool& f) { add(name, &f); }
    // The link bytes mean nothing outside the running program.
    void operator()(const char*, LinkSlot&) {}

    void add(const char* name, FieldSlot slot) {
        names.push_back(name);
        slots.push_back(slot);
    }
};

// The handler of the parser's events: a stack of the places the text is
// in, the level being filled, and the first fault of each of its fields.
class DescriptionReader {
  public:
    DescriptionReader(LevelList& levels, std::optional<uint64_t>& seed)
        : levels_(levels), seed_(seed) {}

    bool null() { return scalar(JsonValue(nullptr)); }
    bool boolean(bool v) { return scalar(JsonValue(v)); }
    bool number_integer(JsonValue::number_integer_t v) { return scalar(JsonValue(v)); }
    bool number_unsigned(JsonValue::number_unsigned_t v) { return scalar(JsonValue(v)); }
    bool number_float(JsonValue::number_float_t v, const std::string&) {
        return scalar(JsonValue(v));
    }
    bool string(std::string& v) { return scalar(JsonValue(std::move(v))); }
    bool binary(JsonValue::binary_t&) { return scalar(JsonValue()); }  // not in JSON text
    bool start_object(std::size_t) { return container(true); }
    bool start_array(std::size_t) { return container(false); }
    bool key(std::string& name);
    bool end_object() { return end(); }
    bool end_array() { return end(); }
    [[noreturn]] bool parse_error(std::size_t, const std::string&,
                                  const nlohmann::detail::exception& e) {
        // Syntax errors carry the line and column; a number too large for
        // a double is reported by the parser in the same way.
        throw Error(printable(withoutJsonPrefix(e.what())));
    }

  private:
    // Inside the root object, its array of levels, a level, a profile, or a
    // value that is refused or unknown and whose insides do not matter.
    enum class Place { kRootObject, kLevels, kLevel, kProfile, kSkipped };

    bool scalar(const JsonValue& value);
    bool container(bool object);
    void rootSeed(const JsonValue& value);
    bool end();
    void startLevel();
    void finishLevel();
    void finishProfile();
    void fieldValue(const JsonValue& value);
    std::string whereOf(std::size_t field) const {
        return levelWhere(level_number_) + ": field " + quoted(slots_.names[field]);
    }
    void fault(std::size_t field, std::string text) {
        if (!faults_[field])
            faults_[field] = std::move(text);
    }

    LevelList& levels_;
    std::optional<uint64_t>& seed_;
    std::vector<Place> places_;
    bool levels_seen_ = false;
    bool seed_next_ = false;  // the root's "seed" key was read, its value comes next

    // The level being read.
    std::size_t level_number_ = 0;
    TLevel level_;
    FieldSlots slots_;
    std::vector<bool> given_;
    std::vector<std::optional<std::string>> faults_;
    std::set<std::string> unknown_names_;
    std::optional<std::string> first_unknown_;
    std::optional<std::size_t> field_;  // the field whose value comes next
    bool unknown_value_next_ = false;

    // The profile being read: its cell count so far.
    std::size_t cells_ = 0;
    std::optional<std::string> cell_fault_;
};

bool DescriptionReader::key(std::string& name) {
    assert(!places_.empty());
    const JsonValue as_json(name);
    if (places_.back() == Place::kRootObject) {
        if (name == "seed") {
            if (seed_next_ || seed_)
                throw Error("field \"seed\" appears twice");
            seed_next_ = true;
            return true;
        }
        if (name != "levels")
            throw Error("unknown field " + jsonText(as_json) +
                        " (only \"levels\" and \"seed\" belong here)");
        if (levels_seen_)
            throw Error("field \"levels\" appears twice");
        levels_seen_ = true;
        return true;
    }
    if (places_.back() != Place::kLevel)
        return true;  // a key inside a value that is refused anyway
    // The parsed object would keep only the last of two equal keys; a key
    // given twice is almost always an editing slip, so it is refused.
    const auto twice = [&] {
        return Error(levelWhere(level_number_) + ": field " + jsonText(as_json) + " appears twice");
    };
    for (std::size_t i = 0; i < slots_.names.size(); ++i) {
        if (name == slots_.names[i]) {
            if (given_[i])
                throw twice();
            given_[i] = true;
            field_ = i;
            return true;
        }
    }
    if (!unknown_names_.insert(name).second)
        throw twice();
    if (!first_unknown_)
        first_unknown_ = levelWhere(level_number_) + ": unknown field " + jsonText(as_json);
    unknown_value_next_ = true;
    return true;
}

bool DescriptionReader::scalar(const JsonValue& value) {
    if (places_.empty())
        throw Error("expected an object {\"levels\": [...]}, got " + describe(value));
    switch (places_.back()) {
        case Place::kRootObject:
            if (seed_next_) {
                rootSeed(value);
                break;
            }
            throw Error("field \"levels\": expected an array of levels, got " + describe(value));
        case Place::kLevels:
            ++level_number_;
            throw Error(levelWhere(level_number_) + ": expected an object, got " + describe(value));
        case Place::kLevel:
            fieldValue(value);
            break;
        case Place::kProfile: {
            const std::size_t cell = cells_++;
            if (cell >= kProfileCells)
                break;
            int64_t v = 0;
            auto error = integerError(
                value, 0, std::numeric_limits<uint8_t>::max(),
                [&] { return whereOf(*field_) + ": " + cellName(cell); }, v);
            if (error && !cell_fault_)
                cell_fault_ = std::move(error);
            std::get<TProfile*>(slots_.slots[*field_])->values[cell] = static_cast<uint8_t>(v);
            break;
        }
        case Place::kSkipped:
            break;
    }
    return true;
}

bool DescriptionReader::container(bool object) {
    const JsonValue shape = object ? JsonValue::object() : JsonValue::array();
    if (places_.empty()) {
        if (!object)
            throw Error("expected an object {\"levels\": [...]}, got an array");
        places_.push_back(Place::kRootObject);
        return true;
    }
    switch (places_.back()) {
        case Place::kRootObject:
            if (seed_next_)
                rootSeed(shape);
            if (object)
                throw Error("field \"levels\": expected an array of levels, got an object");
            places_.push_back(Place::kLevels);
            return true;
        case Place::kLevels:
            ++level_number_;
            if (!object)
                throw Error(levelWhere(level_number_) + ": expected an object, got an array");
            startLevel();
            places_.push_back(Place::kLevel);
            return true;
        case Place::kLevel:
            if (!unknown_value_next_ && !object &&
                std::holds_alternative<TProfile*>(slots_.slots[*field_])) {
                cells_ = 0;
                cell_fault_.reset();
                places_.push_back(Place::kProfile);
                return true;
            }
            fieldValue(shape);
            break;
        case Place::kProfile: {
            const std::size_t cell = cells_++;
            if (cell < kProfileCells && !cell_fault_)
                cell_fault_ = whereOf(*field_) + ": " + cellName(cell) +
                              ": expected an integer, got " + describe(shape);
            break;
        }
        case Place::kSkipped:
            break;
    }
    places_.push_back(Place::kSkipped);
    return true;
}

bool DescriptionReader::end() {
    assert(!places_.empty());
    const Place place = places_.back();
    places_.pop_back();
    if (place == Place::kRootObject && !levels_seen_)
        throw Error("field \"levels\" is missing");
    if (place == Place::kLevel)
        finishLevel();
    if (place == Place::kProfile)
        finishProfile();
    return true;
}

// The seed the description was made with: what `--seed` takes, a plain
// unsigned 64-bit number, so that every seed a user can give is kept.
void DescriptionReader::rootSeed(const JsonValue& value) {
    seed_next_ = false;
    if (!value.is_number_unsigned()) {
        throw Error("field \"seed\": expected an integer 0.." +
                    std::to_string(std::numeric_limits<uint64_t>::max()) + ", got " +
                    describe(value));
    }
    seed_ = value.get<uint64_t>();
}

void DescriptionReader::startLevel() {
    if (level_number_ > static_cast<std::size_t>(kMaxLevels))
        throw Error(levelWhere(level_number_) + ": a description has at most " +
                    std::to_string(kMaxLevels) + " levels");
    level_ = TLevel{};
    slots_ = FieldSlots{};
    visitLevelFields(level_, slots_);
    given_.assign(slots_.names.size(), false);
    faults_.assign(slots_.names.size(), std::nullopt);
    unknown_names_.clear();
    first_unknown_.reset();
    field_.reset();
    unknown_value_next_ = false;
}

void DescriptionReader::finishProfile() {
    const std::size_t field = *field_;
    if (cells_ != static_cast<std::size_t>(kProfileCells))
        fault(field, whereOf(field) + ": expected an array of " + std::to_string(kProfileCells) +
                         " integers, got " + std::to_string(cells_) + " values");
    else if (cell_fault_)
        fault(field, *cell_fault_);
    field_.reset();
}

void DescriptionReader::fieldValue(const JsonValue& value) {
    if (unknown_value_next_) {
        unknown_value_next_ = false;
        return;
    }
    assert(field_);
    const std::size_t field = *field_;
    field_.reset();
    const auto where = [&] { return whereOf(field); };
    std::visit(
        [&](auto* slot) {
            using T = std::remove_pointer_t<decltype(slot)>;
            if constexpr (std::is_same_v<T, TProfile>) {
                fault(field, where() + ": expected an array of " + std::to_string(kProfileCells) +
                                 " integers, got " + describe(value));
            } else if constexpr (std::is_same_v<T, bool>) {
                if (value.is_boolean())
                    *slot = value.get<bool>();
                else
                    fault(field, where() + ": expected true or false, got " + describe(value));
            } else if constexpr (std::is_same_v<T, double>) {
                // The parser refuses numbers beyond a double, so every number
                // here is finite.
                if (value.is_number())
                    *slot = value.get<double>();
                else
                    fault(field, where() + ": expected a number, got " + describe(value));
            } else {
                int64_t v = 0;
                if (auto error = integerError(value, std::numeric_limits<T>::min(),
                                              std::numeric_limits<T>::max(), where, v))
                    fault(field, std::move(*error));
                *slot = static_cast<T>(v);
            }
        },
        slots_.slots[field]);
}

void DescriptionReader::finishLevel() {
    // Unknown names first: a misspelt field is also a missing one, and
    // naming the misspelling is the more helpful message.
    if (first_unknown_)
        throw Error(*first_unknown_);
    for (std::size_t i = 0; i < slots_.names.size(); ++i) {
        if (faults_[i])
            throw Error(*faults_[i]);
        if (!given_[i])
            throw Error(whereOf(i) + " is missing");
    }
    levels_.append(level_);
}

// A read buffer over a file that hands the parser bounded chunks, stops at
// kMaxJsonBytes and refuses a string or number longer than any description
// holds, so that the parser never gathers an unbounded token.
class JsonFileBuffer : public std::streambuf {
  public:
    explicit JsonFileBuffer(const std::string& path) : reader_(path, kMaxJsonBytes) {
        if (reader_.knownTooLarge())
            throw Error(tooLargeForADescription(path, kMaxJsonBytes));
    }

    // Whether the reading stopped at a fault of the buffer's own, whose
    // message names the file already.
    bool failed() const { return failed_; }

  protected:
    int_type underflow() override {
        try {
            return nextChunk();
        } catch (const Error&) {
            failed_ = true;
            throw;
        }
    }

  private:
    int_type nextChunk() {
        const std::size_t n = reader_.read(chunk_, sizeof chunk_);
        if (n == 0) {
            if (reader_.overLimit())
                throw Error(tooLargeForADescription(reader_.path(), kMaxJsonBytes));
            return traits_type::eof();
        }
        if (first_chunk_) {
            first_chunk_ = false;
            refuseWideEncoding(std::string_view(chunk_, n), "'" + reader_.path() + "': ");
        }
        watchTokens(n);
        setg(chunk_, chunk_, chunk_ + n);
        return traits_type::to_int_type(chunk_[0]);
    }

    void watchTokens(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const char c = chunk_[i];
            if (in_string_) {
                if (escaped_) {
                    escaped_ = false;
                } else if (c == '\\') {
                    escaped_ = true;
                } else if (c == '"') {
                    in_string_ = false;
                    token_ = 0;
                    continue;
                }
            } else if (c == '"') {
                in_string_ = true;
                token_ = 0;
                continue;
            } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == ',' || c == ':' ||
                       c == '[' || c == ']' || c == '{' || c == '}') {
                token_ = 0;
                continue;
            }
            if (++token_ > kMaxTokenBytes)
                throw Error("'" + reader_.path() + "': a string or number longer than " +
                            std::to_string(kMaxTokenBytes) + " bytes, which no description holds");
        }
    }

    static constexpr std::size_t kMaxTokenBytes = 4096;
    BoundedFileReader reader_;
    char chunk_[1 << 16];
    bool in_string_ = false;
    bool escaped_ = false;
    std::size_t token_ = 0;
    bool first_chunk_ = true;
    bool failed_ = false;
};

}  // namespace

JsonDescription descriptionFromJson(std::string_view text) {
    refuseWideEncoding(text, "");
    JsonDescription description;
    DescriptionReader reader(description.levels, description.seed);
    JsonValue::sax_parse(text, &reader);
    return description;
}

LevelList levelsFromJson(std::string_view text) {
    return descriptionFromJson(text).levels;
}

JsonDescription descriptionFromJsonFile(const std::string& path) {
    JsonFileBuffer buffer(path);
    std::istream in(&buffer);
    JsonDescription description;
    DescriptionReader reader(description.levels, description.seed);
    try {
        JsonValue::sax_parse(in, &reader);
    } catch (const Error& e) {
        // The buffer's own refusals, and the reader's failures under it,
        // name the file already.
        if (buffer.failed())
            throw;
        throw Error("'" + path + "': " + e.what());
    }
    return description;
}

LevelList levelsFromJsonFile(const std::string& path) {
    return descriptionFromJsonFile(path).levels;
}

}  // namespace vimble::cli
