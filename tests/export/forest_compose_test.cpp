// The forest carries its variants' files over as they are: whatever a
// variant holds (levels of detail, extra vertex attributes, extras, the
// materials' extensions) is renumbered into the forest, not dropped; what
// it cannot renumber is refused, not broken.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "export/forest/glb_compose.h"
#include "export/forest/glb_reader.h"
#include "export_fixtures.h"
#include "glb_file.h"
#include "tree/error.h"
#include "tree/safe_file.h"

namespace vimble::forest {
namespace {

using test::Glb;
using test::readFile;
using test::ScratchFolder;
using test::writeFile;
using Json = nlohmann::json;

// Runs the action and hands back the text of the Error it throws. Success gives the fixed text
// "(no error)", so a test can compare both outcomes as strings. An exception of another type
// passes through and fails the test.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

// Appends the word byte by byte with the lowest first, the order glb asks for, whatever the
// machine's own order: 0x01020304 becomes 04 03 02 01.
void appendWord(std::string& s, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        s += static_cast<char>((v >> shift) & 0xFF);
}

// A glb file of `json` and `bin`, each padded as glTF asks.
std::string glbOf(const Json& json, std::string bin) {
    std::string text = json.dump();
    // The outer % 4 keeps a text that already fits from gaining four more bytes: a length of 10
    // gets 2 spaces, a length of 12 gets none. Spaces are used because JSON allows them after its
    // last brace.
    text.append((4 - text.size() % 4) % 4, ' ');
    bin.append((4 - bin.size() % 4) % 4, '\0');
    std::string out = "glTF";
    appendWord(out, 2);
    // The total length counts the 12 bytes of file header and two chunk headers of 8 bytes, hence
    // 28, and then both chunks with their padding.
    appendWord(out, static_cast<uint32_t>(28 + text.size() + bin.size()));
    appendWord(out, static_cast<uint32_t>(text.size()));
    out += "JSON" + text;
    appendWord(out, static_cast<uint32_t>(bin.size()));
    // The length is given because the chunk's type ends in a zero byte, at which a plain literal
    // would be cut off.
    out += std::string("BIN\0", 4) + bin;
    return out;
}

// The floats as a glb buffer stores them: the bits of each are copied into an integer, so that
// appendWord can put them in the file's order.
std::string floatBytes(std::initializer_list<float> values) {
    std::string s;
    for (const float v : values) {
        uint32_t w = 0;
        std::memcpy(&w, &v, 4);
        appendWord(s, w);
    }
    return s;
}

// A tree as a later writer might make it: two levels of detail (MSFT_lod),
// a vertex attribute of its own, extras, a material extension, and an index
// view that starts two bytes past a multiple of four.
struct HandMadeTree {
    std::string bin;
    Json json;
    HandMadeTree() {
        const std::string positions = floatBytes({0, 0, 0, 1, 0, 0, 0, 1, 0});
        const std::string pivots = floatBytes({0, 0, 0, 0, 0.5f, 0, 0, 0.5f, 0});
        // The views below depend on this layout: positions at 0, pivots at 36, two filler bytes at
        // 72, the 16-bit indices 0, 1, 2 at 74 and the picture at 80, which makes 84 bytes. The
        // indices' length is spelled out because they contain zero bytes. Change a part and the
        // byteOffset, byteLength and buffer length in the JSON must follow.
        bin = positions + pivots + "xx" + std::string("\0\0\1\0\2\0", 6) + "PNG!";
        // Accessors 0 and 3 read the same view, so the two meshes have equal positions, but only
        // mesh 0 has indices and the _PIVOT attribute. That difference is how the tests tell the
        // two levels apart.
        json = Json::parse(R"({
          "asset": {"version": "2.0", "generator": "hand"},
          "extensionsUsed": ["MSFT_lod", "KHR_materials_emissive_strength"],
          "scene": 0, "scenes": [{"nodes": [0]}],
          "nodes": [
            {"name": "Tree_LOD0", "children": [1], "extensions": {"MSFT_lod": {"ids": [2]}},
             "extras": {"MSFT_screencoverage": [0.5, 0.1]}},
            {"name": "Wood", "mesh": 0},
            {"name": "Tree_LOD1", "children": [3]},
            {"name": "WoodLow", "mesh": 1}],
          "meshes": [
            {"primitives": [{"attributes": {"POSITION": 0, "_PIVOT": 1}, "indices": 2,
                             "material": 0}]},
            {"primitives": [{"attributes": {"POSITION": 3}, "material": 0}]}],
          "materials": [{"pbrMetallicRoughness": {"baseColorTexture": {"index": 0}},
                         "emissiveTexture": {"index": 0},
                         "extensions": {"KHR_materials_emissive_strength":
                                        {"emissiveStrength": 2}}}],
          "textures": [{"sampler": 0, "source": 0}],
          "samplers": [{"magFilter": 9729}],
          "images": [{"bufferView": 3, "mimeType": "image/png"}],
          "buffers": [{"byteLength": 84}],
          "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": 36},
            {"buffer": 0, "byteOffset": 36, "byteLength": 36},
            {"buffer": 0, "byteOffset": 74, "byteLength": 6},
            {"buffer": 0, "byteOffset": 80, "byteLength": 4}],
          "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
             "min": [0, 0, 0], "max": [1, 1, 0]},
            {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3"},
            {"bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR"},
            {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
             "min": [0, 0, 0], "max": [1, 1, 0]}]
        })");
    }
};

// Writes a tree to a scratch folder, composes it into a forest and reads the result back, so that
// the tests look at the finished file and not at the composer's inner state.
class ForestComposeTest : public ::testing::Test {
  protected:
    // The forest of two variants of `tree`, two trees each.
    Glb compose(const Json& json, const std::string& bin, ForestInstancing instancing) {
        writeFile(folder_ / "tree.glb", glbOf(json, bin));
        // Two readers of one file stand for two variants with identical pictures and materials,
        // the case in which these are to be stored once. The variants point to the readers, so
        // both have to live until composeForest has returned.
        const GlbReader a(folder_ / "tree.glb");
        const GlbReader b(folder_ / "tree.glb");
        const std::vector<TreeTransform> trees{treeTransform(1, 2, 0.5, 1),
                                               treeTransform(-3, 4, 1.5, 1.1)};
        // The second field names the variant and turns up in error messages; the third names the
        // species, from which plain nodes take their names.
        const std::vector<ForestVariant> variants{{&a, "t_v1", "t", trees},
                                                  {&b, "t_v2", "t", trees}};
        {
            SafeFileWriter out(folder_ / "forest.glb");
            composeForest(out, variants, instancing);
            out.commit();
        }
        return Glb(readFile(folder_ / "forest.glb"));
    }

    ScratchFolder folder_;
};

TEST_F(ForestComposeTest, CarriesOverWhatTheVariantsHold) {
    const HandMadeTree tree;
    for (const ForestInstancing instancing : {ForestInstancing::kGpu, ForestInstancing::kNodes}) {
        const Glb forest = compose(tree.json, tree.bin, instancing);
        const Json& json = forest.json;
        const bool gpu = instancing == ForestInstancing::kGpu;
        std::vector<std::string> used{"MSFT_lod", "KHR_materials_emissive_strength"};
        // JSON arrays compare in order, so the instancing extension is expected after those of the
        // variants, and each name once although both variants use it.
        if (gpu)
            used.push_back("EXT_mesh_gpu_instancing");
        EXPECT_EQ(json["extensionsUsed"], Json(used));
        // The picture, its texture, sampler and material once; meshes and
        // their accessors for each variant.
        EXPECT_EQ(json["images"].size(), 1u);
        EXPECT_EQ(json["textures"].size(), 1u);
        EXPECT_EQ(json["samplers"].size(), 1u);
        EXPECT_EQ(json["materials"], tree.json["materials"]);
        // Two meshes for each of the two variants. The meshes bring 4 accessors a variant, 8 in
        // all; on the GPU each variant adds three more for its trees' translations, rotations and
        // scales, 8 + 2 * 3 = 14.
        ASSERT_EQ(json["meshes"].size(), 4u);
        EXPECT_EQ(json["accessors"].size(), gpu ? 14u : 8u);
        for (int m = 0; m < 4; ++m) {
            // The own attribute comes along, its bytes as they were.
            const Json& p = forest.primitive(m);
            // The variants' meshes follow one another, so 0 and 2 are copies of the tree's mesh 0,
            // and 1 and 3 of its mesh 1, which has neither pivots nor indices to look at.
            if (m % 2 == 0) {
                ASSERT_TRUE(p["attributes"].contains("_PIVOT"));
                EXPECT_EQ(forest.vec3(m, "_PIVOT")[1], (std::array<float, 3>{0, 0.5f, 0}));
                EXPECT_EQ(forest.indices(m), (std::vector<uint32_t>{0, 1, 2}));
                const Json& view =
                    json["bufferViews"]
                        [json["accessors"][p["indices"].get<int>()]["bufferView"].get<int>()];
                // The index view starts at 74 in the tree, and 74 % 4 is 2. The forest has to keep
                // that remainder; a view moved to a multiple of four would fail here.
                EXPECT_EQ(view["byteOffset"].get<int>() % 4, 2);
            }
            EXPECT_EQ(forest.vec3(m, "POSITION")[1], (std::array<float, 3>{1, 0, 0}));
            // glTF requires the bounds of a POSITION accessor, so they have to come along with the
            // renumbered accessor.
            EXPECT_EQ(json["accessors"][p["attributes"]["POSITION"].get<int>()]["max"],
                      Json::parse("[1, 1, 0]"));
        }
        // Every copy of the first level of detail names its own second.
        int copies = 0;
        for (const Json& node : json["nodes"]) {
            // Looking up a missing key in a constant JSON object is undefined in this library, so
            // the loop relies on every node of the forest having a name.
            if (node["name"] != "Tree_LOD0")
                continue;
            ++copies;
            EXPECT_EQ(node["extras"], tree.json["nodes"][0]["extras"]);
            // The id inside the extension is a node number too. Left as the tree's 2, it would
            // point to some other node of the forest, or to the same one for every copy.
            const Json& low = json["nodes"][node["extensions"]["MSFT_lod"]["ids"][0].get<int>()];
            EXPECT_EQ(low["name"], "Tree_LOD1");
            const Json& own = json["nodes"][node["children"][0].get<int>()];
            const Json& own_low = json["nodes"][low["children"][0].get<int>()];
            // The variant's wood and its lower level are meshes 0 and 1 of
            // the same variant.
            EXPECT_EQ(own_low["mesh"].get<int>(), own["mesh"].get<int>() + 1);
            // The tree's wood node has no extensions of its own; on the GPU it gains the one that
            // places the instances, as plain nodes it stays without.
            EXPECT_EQ(own.contains("extensions"), gpu);
        }
        // On the GPU a variant's nodes are there once, for 2 variants; as plain nodes they are
        // copied for each tree, 2 * 2 = 4.
        EXPECT_EQ(copies, gpu ? 2 : 4);
    }
}

TEST_F(ForestComposeTest, RefusesWhatItCannotRenumber) {
    const HandMadeTree tree;
    // Each case changes its own copy of the JSON, so no case sees the change of another. The
    // binary part stays as it is.
    const auto with = [&](const std::function<void(Json&)>& change) {
        Json json = tree.json;
        change(json);
        return json;
    };
    // Each case makes one change to a tree that composes without it, so the error can only come
    // from that change. The missing accessor is number 9 where the tree has 0 to 3. The placed
    // node comes twice: refused on the GPU, composed as plain nodes.
    const struct {
        const char* what;
        Json json;
        ForestInstancing instancing;
        const char* error;  // none: composed
    } cases[] = {
        {"an animation", with([](Json& j) { j["animations"] = Json::array({Json::object()}); }),
         ForestInstancing::kGpu, "it has \"animations\", which the forest cannot carry over"},
        {"compressed meshes",
         with([](Json& j) { j["extensionsUsed"].push_back("KHR_draco_mesh_compression"); }),
         ForestInstancing::kGpu,
         "it uses KHR_draco_mesh_compression, which the forest cannot carry over"},
        {"a picture file",
         with([](Json& j) { j["images"][0] = Json::parse(R"({"uri": "bark.png"})"); }),
         ForestInstancing::kGpu, "a picture of it is a file of its own"},
        {"a missing accessor",
         with([](Json& j) { j["meshes"][1]["primitives"][0]["attributes"]["POSITION"] = 9; }),
         ForestInstancing::kNodes, "it refers to a missing accessor"},
        {"a placed node on the GPU",
         with([](Json& j) { j["nodes"][1]["translation"] = Json::parse("[0, 1, 0]"); }),
         ForestInstancing::kGpu, "a node of it has a placement of its own"},
        {"a placed node as plain nodes",
         with([](Json& j) { j["nodes"][1]["translation"] = Json::parse("[0, 1, 0]"); }),
         ForestInstancing::kNodes, nullptr},
    };
    for (const auto& c : cases) {
        const std::string error = errorOf([&] { compose(c.json, tree.bin, c.instancing); });
        if (!c.error) {
            EXPECT_EQ(error, "(no error)") << c.what;
            continue;
        }
        // A search backwards from position 0 can match only at the start, so this tests a prefix.
        // Both variants come from the same changed file, and the first is the one named.
        EXPECT_EQ(error.rfind("the model of t_v1 cannot go into the forest: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(ForestComposeTest, NamesOfAnyBytesMakeAValidFile) {
    // A species is named after its file, whose name may be any bytes.
    const HandMadeTree tree;
    writeFile(folder_ / "tree.glb", glbOf(tree.json, tree.bin));
    const GlbReader glb(folder_ / "tree.glb");
    const std::vector<ForestVariant> variants{
        {&glb, "a\"b\xff_v1", "a\"b\xff", {treeTransform(0, 0, 0, 1)}}};
    {
        SafeFileWriter out(folder_ / "forest.glb");
        composeForest(out, variants, ForestInstancing::kNodes);
        out.commit();
    }
    // Reading the file back is half the test: the quote must have been escaped, and the byte FF,
    // which UTF-8 never contains, replaced for the JSON to parse.
    const Glb forest(readFile(folder_ / "forest.glb"));
    // Node 0 is the forest's root, so node 1 is the first tree. EF BF BD is the UTF-8 form of
    // U+FFFD, the replacement character.
    EXPECT_EQ(forest.json["nodes"][1]["name"], "a\"b\xEF\xBF\xBD_1");
}

TEST_F(ForestComposeTest, AFileThatIsNoGlbIsRefused) {
    const HandMadeTree tree;
    std::string broken = glbOf(tree.json, tree.bin);
    // The JSON starts at byte 20, after 12 bytes of file header and 8 of chunk header. One byte is
    // swapped for another, so the lengths stay true and only the parsing can fail.
    broken[20] = '[';  // the JSON's opening brace
    writeFile(folder_ / "broken.glb", broken);
    writeFile(folder_ / "short.glb", "glTF");
    // Only the start is compared, as the parser's own words may follow it; the short file's
    // message below is compared whole.
    EXPECT_EQ(errorOf([&] {
                  GlbReader(folder_ / "broken.glb");
              }).rfind("Cannot read '" + folder_ / "broken.glb" + "': its JSON is not valid", 0),
              0u);
    EXPECT_EQ(errorOf([&] { GlbReader(folder_ / "short.glb"); }),
              "Cannot read '" + folder_ / "short.glb" + "': it is shorter than a glb header");
}

}  // namespace
}  // namespace vimble::forest
