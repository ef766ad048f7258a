#include "app/cli/level_json.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <utility>

#include "app/cli/json_text.h"
#include "tree/error.h"
#include "tree/leaf_shape.h"
#include "tree/numeric.h"
#include "tree/property_file.h"
#include "tree/safe_file.h"

namespace vimble::cli {

namespace {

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

// Reals are written so that they read back bit for bit, and always with a
// point or an exponent, so that a reader sees a real and not an integer.
std::string jsonReal(double x) {
    assert(std::isfinite(x));
    std::string text = formatShortest(x);
    if (text.find_first_of(".eE") == std::string::npos)
        text += ".0";
    return text;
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

}  // namespace

TreeFileKind treeFileKind(std::string_view path) {
    if (endsWithNoCase(path, ".dat"))
        return TreeFileKind::Property;
    if (endsWithNoCase(path, ".json"))
        return TreeFileKind::Json;
    return TreeFileKind::Unknown;
}

std::string levelsToJson(const LevelList& levels, std::optional<uint64_t> seed) {
    std::string out = "{\n";
    if (seed)
        out += "  \"seed\": " + std::to_string(*seed) + ",\n";
    if (levels.empty())
        return out + "  \"levels\": []\n}\n";
    out += "  \"levels\": [\n";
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

LoadedTree loadTree(const std::string& path, TreeFileKind kind) {
    assert(kind != TreeFileKind::Unknown);
    LoadedTree tree;
    InitLeafShapes(tree.shapes);
    if (kind == TreeFileKind::Property) {
        tree.warning = LoadProperties(path, tree.levels, tree.shapes).warning;
    } else {
        JsonDescription description = descriptionFromJsonFile(path);
        tree.levels = std::move(description.levels);
        tree.seed = description.seed;
        tree.warning = readUserLeaf(tree.levels, tree.shapes).warning;
    }
    // Named, as every other fault of the file is: the message alone does
    // not say which of the user's files holds nothing.
    if (tree.levels.empty())
        throw Error("'" + path + "': " + kNoPropertiesSet);
    return tree;
}

void saveTree(const std::string& path, TreeFileKind kind, const LevelList& levels,
              std::optional<uint64_t> seed) {
    assert(kind != TreeFileKind::Unknown);
    if (kind == TreeFileKind::Property) {
        SaveProperties(path, levels);
        return;
    }
    // Build the whole text first: a level that cannot be written must not
    // leave half a file behind.
    const std::string text = levelsToJson(levels, seed);
    // The user's work: on the disk before it replaces the old version.
    SafeFileWriter file(path, FileSync::kToDisk);
    file.write(text);
    file.commit();
}

}  // namespace vimble::cli
