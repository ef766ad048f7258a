// The wind options of `vimble plant`: the attributes arrive in three.js as
// an engine's loader sees them (COLOR_0 as "color", the pivots by their
// names lower-cased), also packed by --compress; the parent's pivot only
// with --wind hierarchical; --wind none leaves them out; the options are
// refused where they mean nothing.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/model_readers.h"
#include "app/run_vimble.h"
#include "app/three_loader.h"
#include "tree/level_list.h"
#include "tree/property_file.h"

namespace vimble {
namespace {

using testing::loadWithThree;
using testing::TempFolder;

// Saves a three-level tree as tree.dat. Minimum and maximum are set equal so that the child counts
// are fixed at 4 and 3, and the last level gets leaves because the test below expects a leaf mesh
// beside the wood mesh in the loaded scene.
void saveLeafyTree(const TempFolder& folder) {
    LevelList levels;
    for (int i = 0; i < 3; ++i)
        levels.AddLevel(GeneratorSettings{}.Deviation);
    levels[0].ChildMin = levels[0].ChildMax = 4;
    levels[1].ChildMin = levels[1].ChildMax = 3;
    levels[2].LeafNumber = 6;
    SaveProperties((folder / "tree.dat").string(), levels);
}

TEST(WindPlant, ThreeJsFindsTheWindAttributesUnlessLeftOut) {
    VIMBLE_NEED_READER(testing::threeJsMissing());
    TempFolder folder;
    saveLeafyTree(folder);
    // Spelled as the loader reports them, in lower case; an attribute that arrives under another
    // name is not counted.
    const nlohmann::json with_wind =
        nlohmann::json::parse(R"(["_parent_pivot", "_pivot", "color"])");
    // How many of those each file has: the parent's pivot only when asked.
    const struct {
        const char* model;
        std::vector<std::string> options;
        // The number of wind attributes expected on each mesh, not in the whole file.
        int wind;
    } cases[] = {
        {"plain.glb", {}, 2},
        {"layout.glb", {"--wind-layout", "flutter-phase-stiffness"}, 2},
        {"packed.glb", {"--compress", "--lod", "2"}, 2},
        {"hierarchical.glb", {"--wind", "hierarchical"}, 3},
        {"packed_hierarchical.glb", {"--wind", "hierarchical", "--compress", "--lod", "2"}, 3},
        {"none.glb", {"--wind", "none"}, 0},
    };
    // Tree and seed stay the same throughout, so the cases differ only in their options and in the
    // name of the model.
    for (const auto& c : cases) {
        std::vector<std::string> args{"plant", "tree.dat", c.model, "--seed", "3"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(folder.run(args).status, 0) << c.model;
        const nlohmann::json got = loadWithThree(folder, c.model);
        ASSERT_FALSE(got.is_discarded()) << c.model;
        ASSERT_EQ(got["meshes"].size(), 2u) << c.model;
        // Wood and leaves are checked separately, so wind data missing from one of them cannot be
        // made up for by the other.
        for (const auto& mesh : got["meshes"]) {
            // Each match adds 1, since the comparison gives a bool. A mesh listing "color" and
            // "_pivot" among its other attributes reaches 2, and "_parent_pivot" brings it to 3.
            int found = 0;
            for (const auto& name : mesh["attributes"])
                for (const auto& wanted : with_wind)
                    found += name == wanted;
            EXPECT_EQ(found, c.wind) << c.model << " " << mesh;
        }
    }
}

// Two kinds of refusal are covered, both with status 2: a wind option for a model that is not
// .glb, and a value or combination that makes no sense even for .glb. Asking for no wind data is
// accepted with .obj, as nothing would have to be stored.
TEST(WindPlant, RefusesWindWhereTheFileCannotCarryIt) {
    TempFolder folder;
    saveLeafyTree(folder);
    const struct {
        std::vector<std::string> args;
        int status;
        // A fragment looked for anywhere in the error text, not the whole message.
        const char* says;
    } cases[] = {
        {{"tree.obj", "--wind", "none"}, 0, ""},
        {{"tree.obj", "--wind", "standard"}, 2, "wind data is for .glb models only"},
        {{"tree.obj", "--wind", "hierarchical"}, 2, "wind data is for .glb models only"},
        {{"tree.cob", "--wind-layout", "standard"}, 2, "wind data is for .glb models only"},
        {{"tree.glb", "--wind", "strong"}, 2, "not a choice of wind data"},
        {{"tree.glb", "--wind-layout", "upside"}, 2, "not a wind layout"},
        {{"tree.glb", "--wind", "none", "--wind-layout", "standard"}, 2, "--wind none"},
    };
    for (const auto& c : cases) {
        // Each row begins with the model's name, which completes the plant command before its
        // options follow.
        std::vector<std::string> args{"plant", "tree.dat"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = folder.run(args);
        // The failure text reads the third argument, so a new row needs at least three.
        EXPECT_EQ(result.status, c.status) << c.args[0] << " " << c.args[2] << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace vimble
