// The JSON form of the level list, tested without the program around it.

#include "app/cli/level_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/run_vimble.h"
#include "tree/error.h"
#include "tree/profile.h"

namespace vimble::cli {
namespace {

using Json = nlohmann::json;

LevelList defaultLevels(int count) {
    const GeneratorSettings settings;
    LevelList levels;
    for (int i = 0; i < count; ++i)
        levels.AddLevel(settings.Deviation);
    return levels;
}

// Gives the message of the Error an action throws. Any other exception type passes through and
// fails the test. An action that throws nothing gives a fixed text that no expected message
// equals, so the failure shows what happened.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(LevelJson, ReadsBackEveryValueExactly) {
    LevelList levels = defaultLevels(3);
    TLevel& second = levels[1];
    // The values sit where a conversion is most likely to lose something: both ends of the 8-bit
    // and 16-bit ranges, the largest and the smallest positive double, 1/3, which has no finite
    // decimal form, and a negative zero. They go into the middle level, so a mix-up with either
    // neighbour would show too.
    second.LengthCuts = 127;
    second.DiameterCuts = -128;
    second.ChildMin = -32768;
    second.ChildMax = 32767;
    second.AbsoluteAngle = true;
    second.LeafProfile.values[0] = 255;
    second.Length = std::numeric_limits<double>::max();
    second.LeafSize = std::numeric_limits<double>::denorm_min();
    second.LeafDist = 1.0 / 3;
    second.AngleNoise = 1e22;
    second.DirNoise = -0.0;
    second.StartAngleNoise = -123456.789e-200;

    const LevelList back = levelsFromJson(levelsToJson(levels));
    ASSERT_EQ(back.CountLevels(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back[i], levels[i]) << "level " << i + 1;
    // Negative zero compares equal to zero, so the sign needs a check of its own.
    EXPECT_TRUE(std::signbit(back[1].DirNoise));
}

TEST(LevelJson, RealsAreWrittenAsRealsAndIntegersAsIntegers) {
    LevelList levels = defaultLevels(1);
    // A whole number this large must still be written as a real, in exponent form.
    levels[0].AngleNoise = 1e21;
    const std::string text = levelsToJson(levels);
    // The punctuation belongs to the pattern: `5.0,` would not match `5,` or `5.00,`.
    // StartAngleNoise ends with a line break and no comma because it is the last field of a level.
    for (const char* part : {"\"Length\": 5.0,", "\"MaxDiameter\": 0.2,", "\"AngleNoise\": 1e+21,",
                             "\"LeafDistNoise\": 0.0,", "\"LengthCuts\": 10,",
                             "\"AbsoluteDir\": false,", "\"StartAngleNoise\": 0.0\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_EQ(text.find("Next"), std::string::npos);
}

TEST(LevelJson, IntegersAreAcceptedWhereRealsBelong) {
    // This Json type keeps its keys sorted, so dump() gives them in another order than
    // levelsToJson writes. The tests that go through it therefore also rely on the reader taking a
    // level's fields in any order.
    Json doc = Json::parse(levelsToJson(defaultLevels(1)));
    doc["levels"][0]["Length"] = 7;
    doc["levels"][0]["LeafSize"] = -2;
    const LevelList levels = levelsFromJson(doc.dump());
    EXPECT_EQ(levels[0].Length, 7.0);
    EXPECT_EQ(levels[0].LeafSize, -2.0);
}

TEST(LevelJson, RealsThatJsonCannotHoldAreRefused) {
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        LevelList levels = defaultLevels(2);
        // Index 1 is the second level; messages count levels from 1.
        levels[1].LeafSize = bad;
        const std::string message = errorOf([&] { levelsToJson(levels); });
        EXPECT_EQ(message.rfind("level 2: field \"LeafSize\": ", 0), 0u) << message;
    }
}

// One way to spoil a good description: the edit is applied to a parsed copy, and the message is
// what reading the result must say, in full.
struct EditCase {
    const char* label;
    std::function<void(Json&)> edit;
    const char* message;
};

TEST(LevelJson, RefusesWrongShapesTypesAndRanges) {
    const Json base = Json::parse(levelsToJson(defaultLevels(2)));
    // In the messages levels and cells count from 1, so `[1]["LeafProfile"][99]` is cell 100 of
    // level 2. Erasing one entry of a profile leaves 99 values. Integers are strict where reals
    // are not: 10.0 is refused for LengthCuts though it is whole, while 7 is accepted for Length.
    const std::vector<EditCase> cases = {
        {"profile too short", [](Json& d) { d["levels"][0]["ChildProfile"].erase(0); },
         "level 1: field \"ChildProfile\": expected an array of 100 integers, got 99 values"},
        {"profile not an array", [](Json& d) { d["levels"][0]["ChildProfile"] = 7; },
         "level 1: field \"ChildProfile\": expected an array of 100 integers, got 7"},
        // Cells are counted from 1, as the profile editor shows them.
        {"cell above a byte", [](Json& d) { d["levels"][1]["LeafProfile"][99] = 256; },
         "level 2: field \"LeafProfile\": cell 100: 256 is outside 0..255"},
        {"negative cell", [](Json& d) { d["levels"][1]["LeafProfile"][0] = -1; },
         "level 2: field \"LeafProfile\": cell 1: -1 is outside 0..255"},
        {"fractional cell", [](Json& d) { d["levels"][0]["DirProfile"][3] = 1.5; },
         "level 1: field \"DirProfile\": cell 4: expected an integer, got 1.5"},
        {"int16 above", [](Json& d) { d["levels"][0]["ChildMax"] = 32768; },
         "level 1: field \"ChildMax\": 32768 is outside -32768..32767"},
        {"int16 below", [](Json& d) { d["levels"][0]["ChildMin"] = -32769; },
         "level 1: field \"ChildMin\": -32769 is outside -32768..32767"},
        {"int8 from a huge unsigned",
         [](Json& d) { d["levels"][0]["LeafType"] = std::numeric_limits<uint64_t>::max(); },
         "level 1: field \"LeafType\": 18446744073709551615 is outside -128..127"},
        {"int8 written as a real", [](Json& d) { d["levels"][0]["LengthCuts"] = 10.0; },
         "level 1: field \"LengthCuts\": expected an integer, got 10.0"},
        {"boolean as a number", [](Json& d) { d["levels"][0]["AbsoluteAngle"] = 1; },
         "level 1: field \"AbsoluteAngle\": expected true or false, got 1"},
        {"real as null", [](Json& d) { d["levels"][1]["LeafDist"] = nullptr; },
         "level 2: field \"LeafDist\": expected a number, got null"},
        {"real as an array", [](Json& d) { d["levels"][1]["LeafDist"] = Json::array({1}); },
         "level 2: field \"LeafDist\": expected a number, got an array"},
        {"link field", [](Json& d) { d["levels"][0]["Next"] = 0; },
         "level 1: unknown field \"Next\""},
        {"level not an object", [](Json& d) { d["levels"][1] = 5; },
         "level 2: expected an object, got 5"},
        {"levels not an array", [](Json& d) { d["levels"] = "none"; },
         "field \"levels\": expected an array of levels, got \"none\""},
        {"no levels", [](Json& d) { d.erase("levels"); }, "field \"levels\" is missing"},
        {"extra top-level field", [](Json& d) { d["comment"] = "oak"; },
         "unknown field \"comment\" (only \"levels\" and \"seed\" belong here)"},
        {"root not an object", [](Json& d) { d = Json::array(); },
         "expected an object {\"levels\": [...]}, got an array"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from a fresh copy, so that its message comes from its own edit and not
        // from an earlier one.
        Json doc = base;
        c.edit(doc);
        EXPECT_EQ(errorOf([&] { levelsFromJson(doc.dump()); }), c.message);
    }
}

// Replaces the n-th (0-based) occurrence of `from`.
std::string replaceNth(std::string text, const std::string& from, const std::string& to, int n) {
    // Occurrence 0 is the first match. With two levels in the text, n = 1 reaches the field in the
    // second level. Each search starts one character after the last match.
    std::size_t at = text.find(from);
    for (int i = 0; i < n && at != std::string::npos; ++i)
        at = text.find(from, at + 1);
    // A pattern that is not found fails the test here and leaves the text unchanged; otherwise a
    // change in how levels are written would turn a case into a plain good description.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(LevelJson, RefusesTextThatIsNotCleanJson) {
    const std::string text = levelsToJson(defaultLevels(2));
    // These cases are built as text because a Json object cannot hold the same key twice, a number
    // beyond a double or a missing comma. Only the start of each message is given, since the rest
    // of a parse error is the library's own wording.
    const struct {
        const char* label;
        std::string input;
        const char* message_start;
    } cases[] = {
        {"key given twice in a level",
         replaceNth(text, "\"LengthCuts\": 10,", "\"LengthCuts\": 10, \"LengthCuts\": 11,", 1),
         "level 2: field \"LengthCuts\" appears twice"},
        {"key given twice at the top", "{\"levels\": [], \"levels\": []}",
         "field \"levels\" appears twice"},
        {"number beyond a double", replaceNth(text, "\"Length\": 5.0", "\"Length\": 1e999", 0),
         "number overflow parsing '1e999'"},
        {"missing comma", replaceNth(text, "\"LeafType\": 1,", "\"LeafType\": 1", 0),
         "parse error at line 21, column 19: syntax error"},
        {"empty text", "", "parse error at line 1, column 1: "},
        {"trailing text", text + "x", "parse error at line "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string message = errorOf([&] { levelsFromJson(c.input); });
        EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
        // The program reports an error as one line, so a line break in the parser's message must
        // not come through.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// Each fault names the level it is in, counting every element of the list,
// whatever kind of fault comes first.
TEST(LevelJson, FaultsNameTheirLevel) {
    // Cuts the text of one complete level out of a description, to be placed at will in the inputs
    // below. It starts at the first brace indented by four spaces. For the end, the last `]`
    // closes the list, and the last `}` before it closes the level; searching from the very end
    // would find the root's brace instead. The + 1 keeps the closing brace.
    const std::string level = [] {
        const std::string text = levelsToJson(defaultLevels(1));
        const std::size_t open = text.find("    {");
        return text.substr(open, text.rfind('}', text.rfind(']')) + 1 - open);
    }();
    // An empty message marks input that must be read without error.
    const struct {
        const char* label;
        std::string input;
        const char* message;
    } cases[] = {
        {"a number before a level with a key twice", R"({"levels":[1,{"A":1,"A":2}]})",
         "level 1: expected an object, got 1"},
        {"a key twice after a good level", "{\"levels\":[" + level + R"(,{"A":1,"A":2}]})",
         "level 2: field \"A\" appears twice"},
        {"an array in place of the second level", "{\"levels\":[" + level + ",[]]}",
         "level 2: expected an object, got an array"},
        {"a good level, then an unknown field", "{\"levels\":[" + level + R"(,{"X":1}]})",
         "level 2: unknown field \"X\""},
        {"an empty third level", "{\"levels\":[" + level + "," + level + ",{}]}",
         "level 3: field \"DiameterProfile\" is missing"},
        {"one good level reads", "{\"levels\":[" + level + "]}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (*c.message == '\0') {
            EXPECT_EQ(levelsFromJson(c.input).CountLevels(), 1);
            continue;
        }
        EXPECT_EQ(errorOf([&] { levelsFromJson(c.input); }), c.message);
    }
}

// Values nested where numbers belong are refused, however deep, with the
// field and cell they are in.
TEST(LevelJson, NestedValuesNameTheirCell) {
    Json doc = Json::parse(levelsToJson(defaultLevels(2)));
    // Index 7 is cell 8. The message tells only the kind of the outermost value, an array, and
    // nothing of what is nested in it.
    doc["levels"][1]["LeafProfile"][7] = Json::parse(R"([[{"a": [1, 2]}]])");
    EXPECT_EQ(errorOf([&] { levelsFromJson(doc.dump()); }),
              "level 2: field \"LeafProfile\": cell 8: expected an integer, got an array");
    doc = Json::parse(levelsToJson(defaultLevels(2)));
    doc["levels"][0]["Length"] = Json::parse(R"({"x": {"y": 1}})");
    EXPECT_EQ(errorOf([&] { levelsFromJson(doc.dump()); }),
              "level 1: field \"Length\": expected a number, got an object");
    doc = Json::parse(levelsToJson(defaultLevels(1)));
    // One element past the 100 makes 101, and the count is reported before the odd type of the
    // extra element.
    doc["levels"][0]["ChildProfile"].push_back(Json::array({1}));
    EXPECT_EQ(errorOf([&] { levelsFromJson(doc.dump()); }),
              "level 1: field \"ChildProfile\": expected an array of 100 integers, got 101 values");
}

TEST(LevelJson, RawBytesInAParseErrorAreEscaped) {
    // An empty `shown` is found in every message, so the control character row checks only the
    // position at the start and the printable bytes below.
    const struct {
        const char* label;
        std::string input;
        const char* shown;
    } cases[] = {
        {"a stray byte", "{\"levels\": [\xFF]}", "\\xFF"},
        {"a broken character in a string", "{\"levels\": [\"\xC3(\"]}", "\\xC3"},
        {"a control character", "{\"levels\": [tr\x01ue]}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string message = errorOf([&] { levelsFromJson(c.input); });
        EXPECT_EQ(message.rfind("parse error at line 1, column ", 0), 0u) << message;
        EXPECT_NE(message.find(c.shown), std::string::npos) << message;
        // The unsigned type matters: as a signed char, a byte such as 0xFF would be negative.
        // Allowed are 0x20 to 0x7E, which also rules out line breaks and the raw bytes of the
        // input.
        for (unsigned char b : message)
            EXPECT_TRUE(b >= 0x20 && b < 0x7F) << message;
    }
}

TEST(LevelJson, ALongQuotedValueIsCutBetweenCharacters) {
    // The quote of a wrong value is cut to 40 bytes; a cut inside a two-byte
    // character made the message invalid UTF-8.
    const std::string input = "\"" + std::string(35, 'a') + "\xC3\xA9" + "bbbb\"";
    const std::string message = errorOf([&] { levelsFromJson(input); });
    EXPECT_NE(message.find(std::string(35, 'a') + "..."), std::string::npos) << message;
    // Half a character would leave its first byte, 0xC3, in the message; the whole character has
    // to go.
    EXPECT_EQ(message.find("\xC3"), std::string::npos) << message;
}

// A file is read in chunks and no further than the largest description's
// text can reach; a string or number longer than any description holds
// stops the reading at once.
TEST(LevelJson, FilesAreReadWithinBounds) {
    const testing::TempFolder dir;
    const std::string too_large = (dir / "large.json").string();
    testing::writeFileText(too_large, "");
    // One byte over the limit is enough for the size to be refused.
    std::filesystem::resize_file(too_large, kMaxJsonBytes + 1);  // sparse: takes no disk
    const std::string long_string = (dir / "string.json").string();
    // 1 << 20 is 1048576 letters, far more than the 4096 bytes a string may have, in a file far
    // below the size limit. The number below has 5001 digits and passes the same bound.
    testing::writeFileText(long_string, "{\"levels\": [\"" + std::string(1 << 20, 'x') + "\"]}");
    const std::string long_number = (dir / "number.json").string();
    testing::writeFileText(long_number, "{\"levels\": [1" + std::string(5000, '0') + "]}");
    // The link gives an endless device a name like a description's. Its size says nothing of how
    // much can be read, so only a bound kept while reading ends this case.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.json");
    const std::string zero = (dir / "zero.json").string();

    // The product is 1073709056, and its first factor is the 32767 levels that the message for a
    // file too large speaks of.
    EXPECT_EQ(kMaxJsonBytes, 32767u * 32768u);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {too_large, "'" + too_large + "' is too large for a description: more than " +
                        std::to_string(kMaxJsonBytes) +
                        " bytes (a description has at most 32767 levels)"},
        {long_string,
         "'" + long_string +
             "': a string or number longer than 4096 bytes, which no description holds"},
        {long_number,
         "'" + long_number +
             "': a string or number longer than 4096 bytes, which no description holds"},
        // Endless zero bytes are one endless token.
        {zero,
         "'" + zero + "': a string or number longer than 4096 bytes, which no description holds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { levelsFromJsonFile(c.path); }), c.message);
}

// The text of a description in a wider encoding than UTF-8: each of its
// ASCII characters `width` bytes, the character's byte first (little-endian)
// or last, after a byte order mark when asked.
std::string widened(const std::string& text, int width, bool little_endian, bool mark) {
    std::string out;
    // Writes one character as `width` bytes. In little-endian order byte i holds bits 8 * i and
    // up; in big-endian order the highest byte comes first. For 'A', 0x41, at width 2 the bytes
    // are 41 00 or 00 41.
    const auto put = [&](unsigned code) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (little_endian ? i : width - 1 - i);
            out += static_cast<char>((code >> shift) & 0xFF);
        }
    };
    // The mark is an ordinary character to put(), so its bytes follow the chosen order: FF FE for
    // two bytes little-endian, FE FF for big-endian.
    if (mark)
        put(0xFEFF);
    // Going through unsigned char keeps a negative char from filling the upper bytes with ones.
    for (const char c : text)
        put(static_cast<unsigned char>(c));
    return out;
}

// A description saved as UTF-16 or UTF-32, with or without a byte order
// mark, is told apart from one that is broken: the message says what the
// text must be, for a text and, naming it, for a file.
TEST(LevelJson, WideEncodingsAreRefusedAsNotUtf8) {
    const std::string text = levelsToJson(defaultLevels(1));
    const testing::TempFolder dir;
    const std::string path = (dir / "wide.json").string();
    // Two widths, two byte orders, and a mark or none make eight encodings, each tried as a text
    // and as a file. The file is written anew every time under the same name.
    for (const int width : {2, 4}) {
        for (const bool little_endian : {true, false}) {
            for (const bool mark : {true, false}) {
                const std::string bytes = widened(text, width, little_endian, mark);
                SCOPED_TRACE(std::to_string(width) + (little_endian ? " LE" : " BE") +
                             (mark ? " with a mark" : ""));
                // Byte order and mark do not show in the message; only the width decides between
                // 16 and 32.
                const std::string said = std::string("JSON must be UTF-8, not UTF-") +
                                         (width == 2 ? "16" : "32") + " (save it as UTF-8)";
                EXPECT_EQ(errorOf([&] { levelsFromJson(bytes); }), said);
                testing::writeFileText(path, bytes);
                EXPECT_EQ(errorOf([&] { levelsFromJsonFile(path); }), "'" + path + "': " + said);
            }
        }
    }
    // The same text in UTF-8 reads, and so does a text of zero bytes get
    // the parser's own word, not a guess at its encoding.
    EXPECT_EQ(levelsFromJson(text).CountLevels(), 1);
    // Zero bytes are plentiful in widened ASCII text, so a reader that merely looked for them
    // would call this input UTF-16 or UTF-32.
    EXPECT_EQ(errorOf([&] { levelsFromJson(std::string(8, '\0')); }).rfind("parse error", 0), 0u);
}

// A folder named as a description is named once in the message, as every
// other file that cannot be read is.
TEST(LevelJson, AFolderIsNamedOnce) {
    const testing::TempFolder dir;
    const std::string path = (dir / "folder.json").string();
    std::filesystem::create_directory(path);
    // The whole message is compared, so the path may stand in it once and no more.
    EXPECT_EQ(errorOf([&] { levelsFromJsonFile(path); }),
              "Cannot read '" + path + "': Is a directory");
}

TEST(LevelJson, FileKindFollowsTheExtensionInAnyCase) {
    // Only the ending of the last path component counts: the folder `dir.json` does not make
    // TREE.DAT a JSON file, and `x.dat.json` goes by its last extension. A bare `dat` has no dot
    // and so no extension, and the `~` of `tree.dat~` makes it a different one.
    const struct {
        const char* path;
        TreeFileKind kind;
    } cases[] = {
        {"tree.dat", TreeFileKind::Property}, {"dir.json/TREE.DAT", TreeFileKind::Property},
        {"a.Json", TreeFileKind::Json},       {"x.dat.json", TreeFileKind::Json},
        {"tree.cob", TreeFileKind::Unknown},  {"dat", TreeFileKind::Unknown},
        {"tree.dat~", TreeFileKind::Unknown}, {"", TreeFileKind::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(treeFileKind(c.path), c.kind) << c.path;
}

}  // namespace
}  // namespace vimble::cli
