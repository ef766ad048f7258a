#include "app/cli/level_json.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "tree/error.h"
#include "tree/leaf_shape.h"
#include "tree/numeric.h"
#include "tree/property_file.h"
#include "tree/safe_file.h"

namespace vimble::cli {

namespace {

using Json = nlohmann::json;

constexpr const char* kLinkFieldName = "Next";
// Values quoted in messages are cut short so that a message stays one line
// of reasonable length.
constexpr std::size_t kQuoteLimit = 40;

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size())
        return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (lowerAscii(tail[i]) != lowerAscii(suffix[i]))
            return false;
    return true;
}

std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// JSON text of any value, escaped, on one line.
std::string jsonText(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A short description of a value for "expected ..., got ..." messages.
std::string describe(const Json& value) {
    if (value.is_array())
        return "an array";
    if (value.is_object())
        return "an object";
    std::string text = jsonText(value);
    if (text.size() > kQuoteLimit)
        text = text.substr(0, kQuoteLimit - 3) + "...";
    return text;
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

// Reals are written so that they read back bit for bit, and always with a
// point or an exponent, so that a reader sees a real and not an integer.
std::string jsonReal(double x) {
    assert(std::isfinite(x));
    std::string text = formatShortest(x);
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";
    return text;
}

std::string levelWhere(std::size_t level_number) {
    return "level " + std::to_string(level_number);
}

// ---------------------------------------------------------------- writing

class JsonLevelWriter {
  public:
    JsonLevelWriter(std::string& out, std::size_t level_number)
        : out_(out), level_number_(level_number) {}

    void operator()(const char* name, const TProfile& profile) {
        key(name);
        out_ += '[';
        for (int i = 0; i < kProfileCells; ++i) {
            if (i > 0)
                out_ += ", ";
            out_ += std::to_string(profile.values[static_cast<std::size_t>(i)]);
        }
        out_ += ']';
    }
    void operator()(const char* name, int8_t v) {
        key(name);
        out_ += std::to_string(v);
    }
    void operator()(const char* name, int16_t v) {
        key(name);
        out_ += std::to_string(v);
    }
    void operator()(const char* name, double v) {
        if (!std::isfinite(v))
            throw Error(levelWhere(level_number_) + ": field " + quoted(name) + ": " +
                        formatShortest(v) + " cannot be written as JSON");
        key(name);
        out_ += jsonReal(v);
    }
    void operator()(const char* name, bool v) {
        key(name);
        out_ += v ? "true" : "false";
    }
    // The link bytes mean nothing outside the running program.
    void operator()(const char*, const LinkSlot&) {}

  private:
    void key(const char* name) {
        if (!first_)
            out_ += ",\n";
        first_ = false;
        out_ += "      \"";
        out_ += name;
        out_ += "\": ";
    }

    std::string& out_;
    std::size_t level_number_;
    bool first_ = true;
};

// ---------------------------------------------------------------- reading

// The field names a level object must hold, in stored order.
const std::vector<std::string>& levelFieldNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        TLevel probe;
        visitLevelFields(probe, [&](const char* name, auto&) {
            if (std::string_view(name) != kLinkFieldName)
                result.emplace_back(name);
        });
        return result;
    }();
    return names;
}

bool isLevelField(const std::string& key) {
    for (const std::string& name : levelFieldNames())
        if (name == key)
            return true;
    return false;
}

// Checks an integer against [lo, hi]; `where` opens the message.
int64_t readInteger(const Json& value, int64_t lo, int64_t hi, const std::string& where) {
    assert(lo <= 0 && 0 <= hi);
    if (!value.is_number_integer())
        throw Error(where + ": expected an integer, got " + describe(value));
    bool inside = false;
    int64_t result = 0;
    if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        inside = u <= static_cast<uint64_t>(hi);
        result = inside ? static_cast<int64_t>(u) : 0;
    } else {
        result = value.get<int64_t>();
        inside = lo <= result && result <= hi;
    }
    if (!inside)
        throw Error(where + ": " + jsonText(value) + " is outside " + std::to_string(lo) + ".." +
                    std::to_string(hi));
    return result;
}

class JsonLevelReader {
  public:
    JsonLevelReader(const Json& object, std::size_t level_number)
        : object_(object), level_number_(level_number) {}

    void operator()(const char* name, TProfile& profile) {
        const Json& value = field(name);
        const std::string where = whereOf(name);
        if (!value.is_array())
            throw Error(where + ": expected an array of " + std::to_string(kProfileCells) +
                        " integers, got " + describe(value));
        if (value.size() != static_cast<std::size_t>(kProfileCells))
            throw Error(where + ": expected an array of " + std::to_string(kProfileCells) +
                        " integers, got " + std::to_string(value.size()) + " values");
        for (std::size_t i = 0; i < value.size(); ++i)
            profile.values[i] =
                static_cast<uint8_t>(readInteger(value[i], 0, std::numeric_limits<uint8_t>::max(),
                                                 where + ": cell " + std::to_string(i)));
        // The sum is recomputed by every reader before use; a fresh level holds 0.
        profile.sum = 0;
    }
    void operator()(const char* name, int8_t& v) { v = integer<int8_t>(name); }
    void operator()(const char* name, int16_t& v) { v = integer<int16_t>(name); }
    void operator()(const char* name, double& v) {
        const Json& value = field(name);
        if (!value.is_number())
            throw Error(whereOf(name) + ": expected a number, got " + describe(value));
        v = value.get<double>();
        // Integers beyond the double range cannot come from the parser, but a
        // huge unsigned value still rounds; only infinities are refused.
        if (!std::isfinite(v))
            throw Error(whereOf(name) + ": " + jsonText(value) + " is not a finite number");
    }
    void operator()(const char* name, bool& v) {
        const Json& value = field(name);
        if (!value.is_boolean())
            throw Error(whereOf(name) + ": expected true or false, got " + describe(value));
        v = value.get<bool>();
    }
    void operator()(const char*, LinkSlot& v) { v = LinkSlot{}; }

  private:
    std::string whereOf(const char* name) const {
        return levelWhere(level_number_) + ": field " + quoted(name);
    }

    const Json& field(const char* name) const {
        const auto it = object_.find(name);
        if (it == object_.end())
            throw Error(whereOf(name) + " is missing");
        return *it;
    }

    template <class T>
    T integer(const char* name) {
        return static_cast<T>(readInteger(field(name), std::numeric_limits<T>::min(),
                                          std::numeric_limits<T>::max(), whereOf(name)));
    }

    const Json& object_;
    std::size_t level_number_;
};

// The parsed object keeps only the last of two equal keys; a key given twice
// is almost always an editing slip, so it is refused while parsing.
class DuplicateKeyCheck {
  public:
    bool operator()(int /*depth*/, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
                if (isLevelDepth())
                    ++level_count_;
                containers_.push_back(Container{true, {}});
                break;
            case Json::parse_event_t::array_start:
                containers_.push_back(Container{false, {}});
                break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                assert(!containers_.empty());
                containers_.pop_back();
                break;
            case Json::parse_event_t::key: {
                assert(!containers_.empty() && containers_.back().is_object);
                const auto& key = parsed.get_ref<const std::string&>();
                if (!containers_.back().keys.insert(key).second)
                    throw Error((insideLevel() ? levelWhere(level_count_) + ": " : std::string()) +
                                "field " + jsonText(parsed) + " appears twice");
                break;
            }
            case Json::parse_event_t::value:
                break;
        }
        return true;
    }

  private:
    struct Container {
        bool is_object;
        std::set<std::string> keys;
    };
    // A level is an object directly inside an array of the root object.
    bool isLevelDepth() const {
        return containers_.size() == 2 && containers_[0].is_object && !containers_[1].is_object;
    }
    bool insideLevel() const {
        return containers_.size() == 3 && containers_[0].is_object && !containers_[1].is_object;
    }

    std::vector<Container> containers_;
    std::size_t level_count_ = 0;
};

}  // namespace

TreeFileKind treeFileKind(std::string_view path) {
    if (endsWithNoCase(path, ".dat"))
        return TreeFileKind::Property;
    if (endsWithNoCase(path, ".json"))
        return TreeFileKind::Json;
    return TreeFileKind::Unknown;
}

std::string levelsToJson(const LevelList& levels) {
    if (levels.empty())
        return "{\n  \"levels\": []\n}\n";
    std::string out = "{\n  \"levels\": [\n";
    std::size_t number = 0;
    for (const TLevel& level : levels) {
        ++number;
        if (number > 1)
            out += ",\n";
        out += "    {\n";
        JsonLevelWriter writer(out, number);
        visitLevelFields(level, writer);
        out += "\n    }";
    }
    out += "\n  ]\n}\n";
    return out;
}

LevelList levelsFromJson(std::string_view text) {
    Json root;
    DuplicateKeyCheck duplicate_check;
    try {
        root = Json::parse(text.data(), text.data() + text.size(),
                           [&duplicate_check](int depth, Json::parse_event_t event, Json& parsed) {
                               return duplicate_check(depth, event, parsed);
                           });
    } catch (const Json::exception& e) {
        // Syntax errors carry the line and column; a number too large for a
        // double is reported by the parser in the same way.
        throw Error(withoutJsonPrefix(e.what()));
    }

    if (!root.is_object())
        throw Error("expected an object {\"levels\": [...]}, got " + describe(root));
    for (const auto& item : root.items())
        if (item.key() != "levels")
            throw Error("unknown field " + jsonText(Json(item.key())) +
                        " (only \"levels\" belongs here)");
    const auto list = root.find("levels");
    if (list == root.end())
        throw Error("field \"levels\" is missing");
    if (!list->is_array())
        throw Error("field \"levels\": expected an array of levels, got " + describe(*list));

    LevelList levels;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& object = (*list)[i];
        const std::size_t number = i + 1;
        if (!object.is_object())
            throw Error(levelWhere(number) + ": expected an object, got " + describe(object));
        // Unknown names first: a misspelt field is also a missing one, and
        // naming the misspelling is the more helpful message.
        for (const auto& item : object.items())
            if (!isLevelField(item.key()))
                throw Error(levelWhere(number) + ": unknown field " + jsonText(Json(item.key())));
        TLevel level;
        JsonLevelReader reader(object, number);
        visitLevelFields(level, reader);
        levels.append(level);
    }
    return levels;
}

LoadedTree loadTree(const std::string& path, TreeFileKind kind) {
    assert(kind != TreeFileKind::Unknown);
    LoadedTree tree;
    if (kind == TreeFileKind::Property) {
        // Only the levels are wanted; the leaf table is scratch.
        LeafShapes shapes{};
        tree.warning = LoadProperties(path, tree.levels, shapes).warning;
        return tree;
    }
    const std::string text = readWholeFile(path);
    try {
        tree.levels = levelsFromJson(text);
    } catch (const Error& e) {
        throw Error("'" + path + "': " + e.what());
    }
    TLeafShape scratch;
    if (!tree.levels.empty() && hasUserLeafBlock(tree.levels[0]) &&
        !readUserLeafBlock(tree.levels[0], scratch))
        tree.warning = kInvalidUserLeaf;
    return tree;
}

void saveTree(const std::string& path, TreeFileKind kind, const LevelList& levels) {
    assert(kind != TreeFileKind::Unknown);
    if (kind == TreeFileKind::Property) {
        SaveProperties(path, levels);
        return;
    }
    // Build the whole text first: a level that cannot be written must not
    // leave half a file behind.
    const std::string text = levelsToJson(levels);
    SafeFileWriter file(path);
    file.write(text);
    file.commit();
}

}  // namespace vimble::cli
