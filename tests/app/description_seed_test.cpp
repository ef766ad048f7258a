// The seed a JSON description may carry: read and written by the JSON form,
// used by plant and render when no --seed is given, and never made up for a
// property file, which has no room for one.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/cli/level_json.h"
#include "app/run_vimble.h"
#include "app/test_errors.h"
#include "tree/error.h"
#include "tree/profile.h"
#include "tree/property_file.h"

namespace vimble {
namespace {

using cli::descriptionFromJson;
using cli::levelsToJson;
using testing::errorOf;
using testing::readFileText;
using testing::RunResult;
using testing::TempFolder;
using testing::writeFileText;
using Json = nlohmann::ordered_json;

// A trunk with branches and leaves: enough draws that two seeds differ.
LevelList smallTree() {
    const GeneratorSettings settings;
    LevelList levels;
    levels.AddLevel(settings.Deviation);
    levels.AddLevel(settings.Deviation);
    levels[0].ChildMin = levels[0].ChildMax = 4;
    levels[1].LeafNumber = 3;
    return levels;
}

// levelsToJson opens with the root's brace, so substr(1) drops that brace and the seed key goes in
// front of the levels. The seed text is pasted in as it stands, which lets a caller pass a string,
// an array or even `1, "seed": 2`, where one argument yields two seed keys.
std::string withSeed(const std::string& seed_text) {
    return "{\"seed\": " + seed_text + ", " + levelsToJson(smallTree()).substr(1);
}

TEST(DescriptionSeed, TheWholeUnsignedRangeIsReadAndWrittenBack) {
    // Zero has to come back as a seed of its own, not as a missing one. The maximum, 2^64 - 1,
    // fits neither a signed 64-bit integer nor, exactly, a double.
    for (const uint64_t seed : {uint64_t{0}, uint64_t{2}, std::numeric_limits<uint64_t>::max()}) {
        SCOPED_TRACE(seed);
        const std::string text = levelsToJson(smallTree(), seed);
        // The seed comes first, as in the sample files.
        EXPECT_EQ(text.rfind("{\n  \"seed\": " + std::to_string(seed) + ",\n  \"levels\": [", 0),
                  0u);
        const cli::JsonDescription back = descriptionFromJson(text);
        EXPECT_EQ(back.seed, seed);
        EXPECT_EQ(propertyBytes(back.levels), propertyBytes(smallTree()));
    }
    // Anywhere among the root's keys; without one there is none.
    const std::string levels = levelsToJson(smallTree());
    // The last closing brace is the root's. Cutting there and adding the key puts the seed after
    // the levels, the reverse of the order levelsToJson writes.
    const std::string seed_last = levels.substr(0, levels.rfind('}')) + ", \"seed\": 7}";
    EXPECT_EQ(descriptionFromJson(seed_last).seed, 7u);
    EXPECT_EQ(descriptionFromJson(levels).seed, std::nullopt);
    EXPECT_EQ(levelsToJson(smallTree(), std::nullopt), levels);
}

TEST(DescriptionSeed, AnythingButAnUnsignedIntegerIsRefused) {
    // 18446744073709551616 is one past this range. The JSON library holds an integer that large as
    // a double, which is why its message quotes 1.8446744073709552e+19 and not the digits given.
    const std::string range = "expected an integer 0..18446744073709551615, got ";
    const struct {
        const char* seed;
        std::string message;
    } cases[] = {
        {"-1", "field \"seed\": " + range + "-1"},
        {"18446744073709551616", "field \"seed\": " + range + "1.8446744073709552e+19"},
        {"2.0", "field \"seed\": " + range + "2.0"},
        {"\"2\"", "field \"seed\": " + range + "\"2\""},
        {"null", "field \"seed\": " + range + "null"},
        {"[2]", "field \"seed\": " + range + "an array"},
        {"{\"value\": 2}", "field \"seed\": " + range + "an object"},
        {"1, \"seed\": 2", "field \"seed\" appears twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(errorOf([&] { descriptionFromJson(withSeed(c.seed)); }), c.message);
    }
}

class SeededDescriptionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both files hold the same levels, one with seed 11 and one with no seed, so the tests can
        // put any difference between their models down to the seed.
        writeFileText(folder_ / "seeded.json", withSeed("11"));
        cli::saveTree((folder_ / "tree.dat").string(), cli::TreeFileKind::Property, smallTree());
    }
    std::string plant(const std::vector<std::string>& args, const std::string& model) {
        std::vector<std::string> all{"plant"};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back(model);
        const RunResult r = folder_.run(all);
        // GoogleTest's ASSERT macros need a void function. This one returns the model's bytes, so
        // a failed run is recorded and the test carries on.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return readFileText(folder_ / model);
    }

    TempFolder folder_;
};

TEST_F(SeededDescriptionTest, PlantGrowsWithTheDescriptionsSeedUnlessOneIsGiven) {
    const std::string own = plant({"seeded.json"}, "own.cob");
    EXPECT_EQ(plant({"seeded.json"}, "again.cob"), own);
    // The property file holds no seed, so equal bytes under --seed 11 show that the plants above
    // used the 11 in the description.
    EXPECT_EQ(plant({"tree.dat", "--seed", "11"}, "given.cob"), own);
    // --seed wins over the description's.
    EXPECT_NE(plant({"seeded.json", "--seed", "12"}, "other.cob"), own);
    EXPECT_EQ(plant({"seeded.json", "--seed", "12"}, "other2.cob"),
              plant({"tree.dat", "--seed", "12"}, "other3.cob"));
}

TEST_F(SeededDescriptionTest, APropertyFileNeverGainsASeed) {
    const RunResult shown = folder_.run({"show", "tree.dat"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_FALSE(Json::parse(shown.out).contains("seed"));

    ASSERT_EQ(folder_.run({"convert", "tree.dat", "tree.json"}).status, 0);
    // Comparing the whole text also rules out a seed of zero or null written in place of none.
    EXPECT_EQ(readFileText(folder_ / "tree.json"), levelsToJson(smallTree()));

    // Into a property file the seed cannot go; the levels do, unchanged.
    ASSERT_EQ(folder_.run({"convert", "seeded.json", "seeded.dat"}).status, 0);
    EXPECT_EQ(readFileText(folder_ / "seeded.dat"), readFileText(folder_ / "tree.dat"));
}

TEST_F(SeededDescriptionTest, JsonToJsonKeepsTheSeed) {
    ASSERT_EQ(folder_.run({"convert", "seeded.json", "copy.json"}).status, 0);
    // Neither plant is given --seed, so the models match only if the copy still carries what the
    // first file said.
    EXPECT_EQ(plant({"copy.json"}, "copy.cob"), plant({"seeded.json"}, "own.cob"));
}

}  // namespace
}  // namespace vimble
