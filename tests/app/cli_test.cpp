// The commands new, show and convert, driven through the built program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/commands.h"
#include "app/cli/level_json.h"
#include "app/run_vimble.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/profile.h"
#include "tree/property_file.h"

namespace vimble {
namespace {

using testing::readFileText;
using testing::RunResult;
using testing::writeFileText;
using OrderedJson = nlohmann::ordered_json;

// Drives the command line with small tree descriptions and checks the exit status, the text on
// both output streams and the files left behind. Most tests build a LevelList in memory, write it
// as .dat or .json into a temporary folder, run the program there and compare the result with
// bytes or JSON text made in process by propertyBytes and cli::levelsToJson. The failure tests
// start from one valid description and spoil a single thing in each copy, so the expected message
// has one cause. Two tests call cli::runCli directly, where the built program would not do.
LevelList defaultLevels(int count) {
    // The settings stay at their defaults because the tests of new compare the program's files
    // with this list byte for byte; another deviation here would have to be matched there.
    const GeneratorSettings settings;
    LevelList levels;
    for (int i = 0; i < count; ++i)
        levels.AddLevel(settings.Deviation);
    return levels;
}

// Three levels, the trunk carrying a user leaf of three points, and values on
// level 3 that a careless writer would mangle.
LevelList threeLevelsWithUserLeaf() {
    // The leaf's coordinates are stored as 50 + 50 * v: the point (-0.5, 1) becomes 25, 100.
    // ShowsThreeLevelsWithUserLeaf spells out the whole block that results, so a change of a point
    // here has to be carried over to it.
    LevelList levels = defaultLevels(3);
    TLeafShape leaf;
    leaf.LastPoint = 2;
    leaf.X = {0, 0.5L, -0.5L};
    leaf.Y = {0, 1, 1};
    writeUserLeafBlock(levels[0], leaf);
    TLevel& third = levels[2];
    // The lowest 8-bit value; the next two lines take both ends of the 16-bit range, where a wrong
    // width or a lost sign would show.
    third.LengthCuts = -128;
    third.ChildMin = -32768;
    third.ChildMax = 32767;
    third.LeafNumber = 12;
    third.AbsoluteDir = true;
    // The sum is 0.30000000000000004 as a double, not 0.3, so a writer that prints too few digits
    // changes it.
    third.Length = 0.1 + 0.2;
    third.LeafSize = -0.0;
    third.LeafDist = 1e-300;
    // The smallest positive double, a subnormal; a reader or writer that flushes such values to
    // zero loses it.
    third.StartAngleNoise = 5e-324;
    return levels;
}

// Checks a refused command: the given status, a single line on the error stream that starts with
// the program's name and contains `part`, and nothing on standard output. The count is an ASSERT
// because the lines after it index lines[0]; it leaves only this helper, and the calling test goes
// on.
void expectOneErrorLine(const RunResult& r, int status, const std::string& part) {
    EXPECT_EQ(r.status, status);
    const auto lines = r.errLines();
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_EQ(lines[0].rfind("vimble: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(part), std::string::npos) << lines[0];
    EXPECT_EQ(r.out, "");
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder and
// no test sees another's files. Commands are given bare file names, and at() turns the same name
// into the path by which the test reads or prepares that file.
class CliTest : public ::testing::Test {
  protected:
    RunResult run(const std::vector<std::string>& args) { return dir_.run(args); }
    std::filesystem::path at(const std::string& name) const { return dir_ / name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(at(name)); }

    testing::TempFolder dir_;
};

TEST_F(CliTest, NewWritesTheDefaultLevelAndShowPrintsIt) {
    const RunResult made = run({"new", "tree.dat"});
    ASSERT_EQ(made.status, 0) << made.err;
    // One line that names the file and points at the fuller sample trees.
    ASSERT_EQ(made.errLines().size(), 1u) << made.err;
    // Searching backwards from position 0 can match only at position 0, so this is a test for a
    // prefix. The note goes to the error stream although the command succeeds with status 0.
    EXPECT_EQ(made.err.rfind("vimble: note: 'tree.dat' ", 0), 0u) << made.err;
    EXPECT_NE(made.err.find("\"vimble samples\""), std::string::npos) << made.err;
    EXPECT_NE(made.err.find("--sample NAME OUT"), std::string::npos) << made.err;
    EXPECT_EQ(readFileText(at("tree.dat")), propertyBytes(defaultLevels(1)));

    const RunResult shown = run({"show", "tree.dat"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    // The ordered JSON type keeps the keys as they stand in the text; the plain nlohmann::json
    // sorts them, and the comparison of key order below would then say nothing about the output.
    const OrderedJson doc = OrderedJson::parse(shown.out);
    ASSERT_EQ(doc.size(), 1u);
    ASSERT_EQ(doc["levels"].size(), 1u);
    const OrderedJson& level = doc["levels"][0];

    // Keys in stored order, without the link field.
    std::vector<std::string> expected_keys;
    // Its values are not looked at; it is only there for visitLevelFields to walk, so a field
    // added to TLevel is expected in the output without a change here.
    TLevel probe;
    visitLevelFields(probe, [&](const char* name, auto&) {
        if (std::string(name) != "Next")
            expected_keys.emplace_back(name);
    });
    std::vector<std::string> keys;
    for (const auto& item : level.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, expected_keys);

    // The kind of number is checked apart from its value because nlohmann's comparison converts
    // between kinds: 10.0 would also equal 10.
    EXPECT_TRUE(level["LengthCuts"].is_number_integer());
    EXPECT_EQ(level["LengthCuts"], 10);
    EXPECT_EQ(level["DiameterProfile"].size(), 100u);
    EXPECT_EQ(level["DiameterProfile"][0], 200);
    EXPECT_EQ(level["DiameterProfile"][50], 99);
    EXPECT_EQ(level["DiameterProfile"][99], 0);
    EXPECT_EQ(level["LeafAngleProfile"], OrderedJson(std::vector<int>(100, 140)));
    EXPECT_TRUE(level["MaxDiameter"].is_number_float());
    // Compared exactly, not within a tolerance: the printed text has to read back as the same
    // double.
    EXPECT_EQ(level["MaxDiameter"].get<double>(), 0.2);
    EXPECT_EQ(level["AbsoluteAngle"], false);
    // Each profile stays on one line for reading by eye.
    EXPECT_NE(shown.out.find("\"LeafAngleProfile\": [140, 140, "), std::string::npos);
}

// The upper-case ending shows that the form is chosen from the name without regard to case.
TEST_F(CliTest, NewWithJsonNameWritesTheJsonForm) {
    ASSERT_EQ(run({"new", "tree.JSON"}).status, 0);
    EXPECT_EQ(readFileText(at("tree.JSON")), cli::levelsToJson(defaultLevels(1)));
}

TEST_F(CliTest, ShowsThreeLevelsWithUserLeaf) {
    SaveProperties(at("three.dat").string(), threeLevelsWithUserLeaf());
    const RunResult shown = run({"show", "three.dat"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    const auto doc = nlohmann::json::parse(shown.out);
    const auto& levels = doc["levels"];
    ASSERT_EQ(levels.size(), 3u);

    // The mark 3, 1, 4, 5, then the index of the last point, 2, then x and y of the three points:
    // (0, 0) as 50, 50, (0.5, 1) as 75, 100 and (-0.5, 1) as 25, 100.
    const std::vector<int> block{3, 1, 4, 5, 2, 50, 50, 75, 100, 25, 100};
    const auto& length_profile = levels[0]["LengthProfile"];
    // Only the 11 entries of the block are taken; the profile goes on after them with values this
    // test does not look at.
    EXPECT_EQ(std::vector<int>(length_profile.begin(), length_profile.begin() + 11), block);
    EXPECT_EQ(levels[0]["MaxDiameter"].get<double>(), 0.2);
    EXPECT_EQ(levels[1]["MaxDiameter"].get<double>(), 100.0);

    const auto& third = levels[2];
    EXPECT_EQ(third["LengthCuts"], -128);
    EXPECT_EQ(third["ChildMin"], -32768);
    EXPECT_EQ(third["ChildMax"], 32767);
    EXPECT_EQ(third["AbsoluteDir"], true);
    EXPECT_EQ(third["Length"].get<double>(), 0.1 + 0.2);
    // -0.0 == 0.0 holds, so an equality check could not tell whether the sign survived.
    EXPECT_TRUE(std::signbit(third["LeafSize"].get<double>()));
    EXPECT_EQ(third["LeafDist"].get<double>(), 1e-300);
    EXPECT_EQ(third["StartAngleNoise"].get<double>(), 5e-324);
}

// Goes through JSON and back with the extreme values of level 3, so one lost digit or sign changes
// a byte of the result.
TEST_F(CliTest, DatToJsonToDatIsByteIdentical) {
    const std::string original = propertyBytes(threeLevelsWithUserLeaf());
    writeFileText(at("a.dat"), original);
    ASSERT_EQ(run({"convert", "a.dat", "a.json"}).status, 0);
    ASSERT_EQ(run({"convert", "a.json", "b.DAT"}).status, 0);
    EXPECT_EQ(readFileText(at("b.DAT")), original);

    // Same kind on both sides: a normalising copy, here of already normal files.
    ASSERT_EQ(run({"convert", "a.json", "c.json"}).status, 0);
    EXPECT_EQ(readFileText(at("c.json")), readFileText(at("a.json")));
    ASSERT_EQ(run({"convert", "a.dat", "d.dat"}).status, 0);
    EXPECT_EQ(readFileText(at("d.dat")), original);
}

TEST_F(CliTest, DatCopyClearsTheLinkBytes) {
    std::string bytes = propertyBytes(defaultLevels(2));
    const std::string normal = bytes;
    // A level's record takes 1523 bytes. This sets a link byte in the first record, and the next
    // line one at offset 1514 of the second, so the copy has to clear the field in both.
    bytes[1511] = '\x12';
    bytes[1523 + 1514] = '\x7f';
    writeFileText(at("linked.dat"), bytes);
    ASSERT_EQ(run({"convert", "linked.dat", "clean.dat"}).status, 0);
    EXPECT_EQ(readFileText(at("clean.dat")), normal);
}

// A description of no levels cannot be grown, planted or stored as a
// property file; both forms of it are refused alike by every command.
TEST_F(CliTest, EmptyDescriptionsAreRefusedInBothForms) {
    writeFileText(at("empty.dat"), "");
    writeFileText(at("empty.json"), R"({"levels": []})");
    for (const std::string input : {"empty.dat", "empty.json"}) {
        SCOPED_TRACE(input);
        // The message names the file that holds nothing.
        const std::string said = "vimble: '" + input + "': No properties set.";
        expectOneErrorLine(run({"show", input}), 1, said);
        expectOneErrorLine(run({"convert", input, "back.dat"}), 1, said);
        expectOneErrorLine(run({"convert", input, "back.json"}), 1, said);
        expectOneErrorLine(run({"plant", input, "tree.cob"}), 1, said);
    }
    // The complete listing shows that neither back.dat, back.json nor tree.cob was created, nor a
    // temporary file under some other name.
    EXPECT_EQ(dir_.files(), (std::vector<std::string>{"empty.dat", "empty.json"}));
}

TEST_F(CliTest, UserLeafOfMoreThanSevenPointsWarnsButLoads) {
    LevelList levels = defaultLevels(2);
    // The fifth byte is the index of the last point, not a count: 7 means the eight points 0 to 7,
    // one more than the seven allowed.
    const uint8_t block[] = {3, 1, 4, 5, 7};
    std::copy(std::begin(block), std::end(block), levels[0].LengthProfile.values.begin());
    SaveProperties(at("big-leaf.dat").string(), levels);

    const RunResult shown = run({"show", "big-leaf.dat"});
    EXPECT_EQ(shown.status, 0);
    // The whole stream is compared, so the warning comes once and names no file; that is why the
    // run on the JSON form further down can be expected to print the same text.
    EXPECT_EQ(shown.err, std::string("vimble: warning: ") + kInvalidUserLeaf + "\n");
    const auto doc = nlohmann::json::parse(shown.out);
    ASSERT_EQ(doc["levels"].size(), 2u);
    EXPECT_EQ(doc["levels"][0]["LengthProfile"][4], 7);

    // The same warning from the JSON form, and the file is still converted.
    const RunResult converted = run({"convert", "big-leaf.dat", "big-leaf.json"});
    EXPECT_EQ(converted.status, 0);
    EXPECT_EQ(converted.errLines().size(), 1u);
    const RunResult back = run({"convert", "big-leaf.json", "again.dat"});
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.err, shown.err);
    // The block that drew the warning is carried through both conversions unchanged, not repaired
    // or dropped.
    EXPECT_EQ(readFileText(at("again.dat")), readFileText(at("big-leaf.dat")));
}

// Each failing command: exit status, a part of its one message line, and
// the output file that must not appear.
struct FailureCase {
    const char* label;
    std::vector<std::string> args;
    int status;
    const char* message_part;
    // Null when the command has no output file to look for; the listing compared at the end of the
    // test covers those cases.
    const char* must_not_exist;
};

// Adds a set of input files to the empty folder. Each has one defect except good.dat, which serves
// the cases where the command line itself is at fault.
class CliFailureTest : public CliTest {
  protected:
    void SetUp() override {
        const std::string good = propertyBytes(defaultLevels(2));
        writeFileText(at("good.dat"), good);
        // The first record is whole and the second stops after 700 of its 1523 bytes, so the
        // message has to speak of level 2.
        writeFileText(at("truncated.dat"), good.substr(0, 1523 + 700));
        writeJson("string.json", [](auto& doc) { doc["levels"][0]["Length"] = "long"; });
        writeJson("int8.json", [](auto& doc) { doc["levels"][1]["LengthCuts"] = 300; });
        writeJson("missing.json", [](auto& doc) { doc["levels"][0].erase("LeafNumber"); });
        // The key is added beside the correct ones, so no field is missing and only the unknown
        // name can be reported.
        writeJson("unknown.json", [](auto& doc) { doc["levels"][1]["Lenght"] = 5.0; });
        writeFileText(at("malformed.json"), "{\"levels\": [\n  {,}\n]}\n");
        // The binary form can hold a NaN but JSON has no way to write one, so this file loads and
        // the failure comes only when JSON is produced, for convert and show alike.
        LevelList with_nan = defaultLevels(1);
        with_nan[0].LeafDist = std::nan("");
        writeFileText(at("nan.dat"), propertyBytes(with_nan));
        // The name ends in .json, so the command gets past the check of the name and fails when it
        // tries to read.
        std::filesystem::create_directory(at("folder.json"));
    }

    // A template because each edit is a lambda with a type of its own. The edit changes the parsed
    // document in place, after which it is written out again as valid JSON, so the reader gets as
    // far as checking the fields.
    template <class Edit>
    void writeJson(const std::string& name, Edit edit) {
        auto doc = nlohmann::json::parse(cli::levelsToJson(defaultLevels(2)));
        edit(doc);
        writeFileText(at(name), doc.dump(2));
    }
};

TEST_F(CliFailureTest, EachFailureIsOneLineAndWritesNothing) {
    // Taken after SetUp and before the first command, so it is exactly the set of files that must
    // still be there, and nothing more, at the end.
    const std::vector<std::string> inputs = dir_.files();
    // Status 1 stands for a file that cannot be read, understood or written in the wanted form,
    // status 2 for a command line that is wrong in itself. The second kind is found before a file
    // is opened: good.txt does not exist, yet it is refused for its ending and not as missing. A
    // number out of range has to be refused, not wrapped: 300 cut to 8 bits would quietly become
    // 44.
    const std::vector<FailureCase> cases = {
        {"truncated record",
         {"convert", "truncated.dat", "out.json"},
         1,
         "truncated.dat",
         "out.json"},
        {"truncated record shown", {"show", "truncated.dat"}, 1, "level 2", nullptr},
        {"missing file", {"convert", "nowhere.dat", "out.json"}, 1, "nowhere.dat", "out.json"},
        {"missing file shown", {"show", "nowhere.dat"}, 1, "Cannot open", nullptr},
        {"folder shown",
         {"show", "folder.json"},
         1,
         "vimble: Cannot read 'folder.json': ",
         nullptr},
        {"folder converted",
         {"convert", "folder.json", "out.dat"},
         1,
         "vimble: Cannot read 'folder.json': ",
         "out.dat"},
        {"string for a number",
         {"convert", "string.json", "out.dat"},
         1,
         "level 1: field \"Length\": expected a number, got \"long\"",
         "out.dat"},
        {"int8 out of range",
         {"convert", "int8.json", "out.dat"},
         1,
         "level 2: field \"LengthCuts\": 300 is outside -128..127",
         "out.dat"},
        {"missing field",
         {"convert", "missing.json", "out.dat"},
         1,
         "level 1: field \"LeafNumber\" is missing",
         "out.dat"},
        {"unknown field",
         {"convert", "unknown.json", "out.dat"},
         1,
         "level 2: unknown field \"Lenght\"",
         "out.dat"},
        {"malformed JSON",
         {"convert", "malformed.json", "out.dat"},
         1,
         "line 2, column",
         "out.dat"},
        {"real that JSON cannot hold",
         {"convert", "nan.dat", "out.json"},
         1,
         "level 1: field \"LeafDist\": nan cannot be written as JSON",
         "out.json"},
        {"real that JSON cannot hold, shown", {"show", "nan.dat"}, 1, "LeafDist", nullptr},
        {"unknown output extension",
         {"convert", "good.dat", "out.txt"},
         2,
         "vimble: 'out.txt': unknown file type; a description's name ends in .dat or .json (see "
         "vimble convert --help)",
         "out.txt"},
        {"unknown input extension",
         {"convert", "good.txt", "out.json"},
         2,
         "'good.txt'",
         "out.json"},
        {"new under an unknown extension", {"new", "tree.txt"}, 2, "'tree.txt'", "tree.txt"},
        {"new under no extension", {"new", "tree"}, 2, "'tree'", "tree"},
        {"show without an extension", {"show", "/dev/zero"}, 2, "'/dev/zero'", nullptr},
        {"convert with one name",
         {"convert", "good.dat"},
         2,
         "vimble: convert takes 2 names, not 1 (see vimble convert --help)",
         nullptr},
        {"convert with three names",
         {"convert", "good.dat", "a.json", "b.json"},
         2,
         "vimble: convert takes 2 names, not 3 (see vimble convert --help)",
         "a.json"},
        {"new without a name",
         {"new"},
         2,
         "vimble: new takes 1 name, not 0 (see vimble new --help)",
         nullptr},
        {"show with two names", {"show", "good.dat", "good.dat"}, 2, "show takes 1 name", nullptr},
        {"unknown command",
         {"grow", "good.dat"},
         2,
         "vimble: unknown command \"grow\" (see vimble --help)",
         nullptr},
        {"help with an argument",
         {"--help", "new"},
         2,
         "vimble: --help takes no arguments (see vimble --help)",
         nullptr},
        {"option where a name belongs",
         {"new", "--frob"},
         2,
         "vimble: unknown option \"--frob\" for new (see vimble new --help)",
         "--frob"},
        {"option after the names", {"show", "good.dat", "-x"}, 2, "unknown option \"-x\"", nullptr},
        {"an option of another command",
         {"show", "good.dat", "--seed=3"},
         2,
         "\"--seed\"",
         nullptr},
    };
    for (const FailureCase& c : cases) {
        // A failed check is reported at its line inside expectOneErrorLine, which is the same for
        // all cases; the label tells them apart.
        SCOPED_TRACE(c.label);
        expectOneErrorLine(run(c.args), c.status, c.message_part);
        // Has to come before exists(), which takes a std::string: building one from a null pointer
        // is undefined.
        if (c.must_not_exist) {
            EXPECT_FALSE(exists(c.must_not_exist)) << c.must_not_exist;
        }
    }
    // No temporary files left behind either.
    EXPECT_EQ(dir_.files(), inputs);
}

// The input is refused only once its fields are checked, so the old file must survive until the
// whole description has been accepted.
TEST_F(CliFailureTest, FailedConvertKeepsTheOldTarget) {
    writeFileText(at("out.dat"), "keep");
    expectOneErrorLine(run({"convert", "int8.json", "out.dat"}), 1, "LengthCuts");
    EXPECT_EQ(readFileText(at("out.dat")), "keep");
}

TEST(CliUsage, NoCommandIsAUsageError) {
    // In process: the program itself opens the main window when it is given
    // no arguments, so only the command line's own entry can be asked.
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(cli::runCli({}, out, err), cli::kExitUsage);
    EXPECT_EQ(err.str(), "vimble: no command given (see vimble --help)\n");
    EXPECT_EQ(out.str(), "");
}

TEST(CliOutput, AListingThatCannotBeWrittenIsAFailure) {
    // As when standard output is a full disk: the stream refuses the text.
    for (const char* command : {"--help", "--version"}) {
        std::ostringstream out;
        std::ostringstream err;
        // With badbit set, every insertion into the stream fails and stores nothing, so the
        // command can notice the loss only by checking the stream's state.
        out.setstate(std::ios::badbit);
        EXPECT_EQ(cli::runCli({command}, out, err), cli::kExitFailure) << command;
        EXPECT_EQ(err.str(), "vimble: cannot write the output\n");
    }
}

TEST_F(CliTest, HelpAndVersion) {
    for (const char* flag : {"--help", "-h"}) {
        const RunResult help = run({flag});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        for (const char* line :
             {"new OUT", "show TREE", "convert IN OUT",
              "plant TREE OUT [--seed N] [--max-size SIZE]", "vimble COMMAND --help"})
            EXPECT_NE(help.out.find(line), std::string::npos) << line;
    }
    const RunResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // Compared with the macro rather than a literal, so a new version number needs no change here.
    EXPECT_EQ(version.out, std::string("vimble ") + VIMBLE_VERSION + "\n");
}

// Every command prints its own usage for --help or -h, wherever among its
// words, and does nothing else.
TEST_F(CliTest, EachCommandHasItsOwnHelp) {
    for (const char* command : {"new", "show", "convert", "plant"}) {
        SCOPED_TRACE(command);
        // The first list is written out with its type because the element type of the braced range
        // is deduced from it; the shorter ones cannot supply it. In the third, help has to win
        // over the names around it: tree.dat does not exist, and new and show would refuse two
        // names.
        for (const std::vector<std::string>& args : {std::vector<std::string>{command, "--help"},
                                                     {command, "-h"},
                                                     {command, "tree.dat", "--help", "out.json"}}) {
            const RunResult r = run(args);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.rfind(std::string("Usage: vimble ") + command + " ", 0), 0u) << r.out;
        }
    }
    EXPECT_NE(run({"plant", "-h"}).out.find("--max-size SIZE"), std::string::npos);
    // The folder starts empty, so this also shows that new, given tree.dat together with --help,
    // did not create it.
    EXPECT_TRUE(dir_.files().empty());
}

// Every command that reads a description takes both forms, and every one
// that writes one writes the form its name asks for.
TEST_F(CliTest, BothFormsEverywhere) {
    ASSERT_EQ(run({"new", "a.json"}).status, 0);
    ASSERT_EQ(run({"new", "b.DAT"}).status, 0);
    EXPECT_EQ(readFileText(at("b.DAT")), propertyBytes(defaultLevels(1)));
    EXPECT_EQ(run({"show", "a.json"}).out, run({"show", "b.DAT"}).out);
    // The two runs differ in the form of the input and in the spelling of the option, --seed=9
    // against --seed 9. The same levels and the same seed have to give the same bytes.
    ASSERT_EQ(run({"plant", "a.json", "a.cob", "--seed=9"}).status, 0);
    ASSERT_EQ(run({"plant", "b.DAT", "b.cob", "--seed", "9"}).status, 0);
    EXPECT_EQ(readFileText(at("a.cob")), readFileText(at("b.cob")));
}

// A device that never ends, named as a description, is read no further than
// the largest description could reach.
TEST_F(CliTest, AnEndlessInputEndsWithAnError) {
    // The links are needed because a command picks the form by the name and refuses /dev/zero
    // itself for having no ending; through them the name passes and the reading meets the endless
    // device.
    std::filesystem::create_symlink("/dev/zero", at("zero.dat"));
    std::filesystem::create_symlink("/dev/zero", at("zero.json"));
    expectOneErrorLine(run({"show", "zero.dat"}), 1, "is too large for a description");
    // The JSON form stops for a different reason than the binary one, hence the different text:
    // its limit of 4096 bytes is passed long before the input could end.
    expectOneErrorLine(run({"convert", "zero.json", "out.dat"}), 1, "longer than 4096 bytes");
    expectOneErrorLine(run({"plant", "zero.dat", "out.cob"}), 1, "is too large for a description");
    EXPECT_FALSE(exists("out.dat"));
    EXPECT_FALSE(exists("out.cob"));
}

}  // namespace
}  // namespace vimble
