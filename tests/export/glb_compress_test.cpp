// The compressed glb decoded again with meshoptimizer's own decoder: every
// triangle of every mesh is there with its winding, its corners exactly on
// the grid the nodes undo, its normals, tangents and texture coordinates
// within what the stored bits hold; pictures byte for byte; the same bytes
// for any thread count; meshes on many nodes, shared or transformed nodes
// and primitives without indices compressed as well; what cannot be
// compressed refused; and the scratch file gone whatever happens.

#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "export/export_fixtures.h"
#include "export/export_model.h"
#include "export/formats/glb_compress.h"
#include "export/glb_file.h"
#include "export/plant_cancel.h"
#include "tree/error.h"

namespace vimble {
namespace {

using nlohmann::json;
using test::Glb;
using test::ScratchFolder;

constexpr const char* kMeshopt = "EXT_meshopt_compression";

// A tree of three levels with leaves: more than one mesh, tangents on the
// wood, bark coordinates of many wraps along its twigs.
test::PlantableTree leafyTree() {
    // Least and greatest child numbers are set equal, which leaves no range for chance to choose
    // from.
    LevelList levels;
    for (int i = 0; i < 3; ++i)
        levels.AddLevel(GeneratorSettings{}.Deviation);
    levels[0].ChildMin = levels[0].ChildMax = 5;
    levels[1].ChildMin = levels[1].ChildMax = 4;
    levels[2].LeafNumber = 6;
    return test::grownFrom(std::move(levels), 77);
}

// Writes the tree to plain.glb in the folder, over any earlier one, and returns its bytes. The
// random numbers start afresh at each call, so calls differ in nothing but the tree and the number
// of workers. The file stays behind in the folder, which matters to a test that lists it.
std::string plantGlb(const test::PlantableTree& t, const ScratchFolder& folder,
                     unsigned workers = kMachineWorkers) {
    const std::string path = folder / "plain.glb";
    Random rnd(5);
    ExportModel(ModelFormat::Glb, path, t.segments, t.levels, t.shapes, rnd, workers);
    return test::readFile(path);
}

// A glb file of `j` and `bin`.
std::string glbBytes(const json& j, const std::string& bin) {
    // Unlike the padding, the buffer's byteLength in the JSON is left as given: a caller that
    // makes `bin` longer has to raise it.
    std::string text = j.dump();
    text.append((4 - text.size() % 4) % 4, ' ');
    std::string padded = bin;
    padded.append((4 - padded.size() % 4) % 4, '\0');
    auto word = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The 28 is the 12-byte file header and two chunk headers of 8 bytes.
    return "glTF" + word(2) + word(static_cast<uint32_t>(28 + text.size() + padded.size())) +
           word(static_cast<uint32_t>(text.size())) + "JSON" + text +
           word(static_cast<uint32_t>(padded.size())) + std::string("BIN\0", 4) + padded;
}

// One primitive as a reader has it: positions in the file's numbers (on the
// grid in a compressed file), directions and texture coordinates as floats.
struct Primitive {
    // Doubles hold both the plain file's floats and the 16-bit grid numbers exactly, so reading
    // adds no rounding of its own.
    std::vector<std::array<double, 3>> position;
    std::vector<std::array<float, 3>> normal;
    // Empty when the primitive has no tangents, which the comparison uses as the sign for it.
    std::vector<std::array<float, 4>> tangent;
    std::vector<std::array<float, 2>> tex;
    // Always filled: a primitive without indices gets 0, 1, 2 and so on, so later code has one
    // case only.
    std::vector<uint32_t> indices;
};

// The bytes of a buffer view, decoded when it is compressed.
std::vector<unsigned char> viewBytes(const Glb& glb, std::size_t view_index) {
    const json& view = glb.json["bufferViews"][view_index];
    // A view without extensions is read straight from the binary chunk; pictures and the plain
    // file's meshes are of this kind.
    if (!view.contains("extensions")) {
        const std::size_t at = view.value("byteOffset", 0);
        return {glb.bin.begin() + static_cast<std::ptrdiff_t>(at),
                glb.bin.begin() +
                    static_cast<std::ptrdiff_t>(at + view["byteLength"].get<std::size_t>())};
    }
    // The view itself describes the decoded data, in the fallback buffer; the extension says where
    // the compressed bytes lie. Both must agree on the decoded size. The checks are EXPECT because
    // ASSERT returns without a value, which a function with a result does not allow.
    const json& ext = view["extensions"][kMeshopt];
    const std::size_t count = ext["count"];
    const std::size_t stride = ext["byteStride"];
    EXPECT_EQ(view["byteLength"].get<std::size_t>(), count * stride);
    std::vector<unsigned char> out(count * stride);
    // The offset is taken within the binary chunk, which holds buffer 0, the only one with bytes
    // in the file.
    const auto* src = reinterpret_cast<const unsigned char*>(glb.bin.data()) +
                      ext.value("byteOffset", std::size_t{0});
    const std::size_t size = ext["byteLength"];
    if (ext["mode"] == "TRIANGLES") {
        // The decoder returns 0 for success. For triangles the stride is the size of one index,
        // and no filter follows.
        EXPECT_EQ(meshopt_decodeIndexBuffer(out.data(), count, stride, src, size), 0);
        return out;
    }
    EXPECT_EQ(ext["mode"], "ATTRIBUTES");
    EXPECT_EQ(meshopt_decodeVertexBuffer(out.data(), count, stride, src, size), 0);
    // A filter works in place on the decoded values, so it has to come after the vertex decoder:
    // octahedral turns the packed directions back into normalized integers, exponential turns
    // shared-exponent numbers into floats.
    const std::string filter = ext.value("filter", "NONE");
    if (filter == "OCTAHEDRAL")
        meshopt_decodeFilterOct(out.data(), count, stride);
    else if (filter == "EXPONENTIAL")
        meshopt_decodeFilterExp(out.data(), count, stride);
    else
        EXPECT_EQ(filter, "NONE");
    return out;
}

// An accessor's components as doubles, normalized integers taken as glTF
// says.
std::vector<std::vector<double>> components(const Glb& glb, std::size_t accessor) {
    const json& a = glb.json["accessors"][accessor];
    const json& view = glb.json["bufferViews"][a["bufferView"].get<std::size_t>()];
    const std::vector<unsigned char> bytes = viewBytes(glb, a["bufferView"]);
    const std::string type = a["type"];
    const std::size_t n = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : 4;
    const int component = a["componentType"];
    // Floats (5126) and 32-bit indices (5125) are asked for first because they too are above 5122;
    // what remains from 5122 up is 16 bits wide, and below it 8.
    const std::size_t size = component == 5126 || component == 5125 ? 4 : component >= 5122 ? 2 : 1;
    // Without a stride the elements are packed: a VEC3 of floats then takes 3 * 4 = 12 bytes. With
    // one, several accessors can share a view.
    const std::size_t stride = view.value("byteStride", n * size);
    const bool normalized = a.value("normalized", false);
    std::vector<std::vector<double>> out(a["count"].get<std::size_t>(), std::vector<double>(n));
    for (std::size_t i = 0; i < out.size(); ++i)
        for (std::size_t c = 0; c < n; ++c) {
            // With a stride of 32 and an accessor offset of 12, the second component of element 1
            // is at 12 + 32 + 4 = 48 within its view.
            const unsigned char* p =
                bytes.data() + a.value("byteOffset", 0) + i * stride + c * size;
            double v = 0;
            if (component == 5126) {
                float f = 0;
                // Copied rather than read through a cast pointer, since the bytes are of another
                // type and may not be aligned.
                std::memcpy(&f, p, 4);
                v = f;
            } else if (component == 5125) {
                uint32_t u = 0;
                std::memcpy(&u, p, 4);
                v = u;
            } else if (component == 5123) {
                uint16_t u = 0;
                std::memcpy(&u, p, 2);
                // Texture coordinates are normalized and land in 0 to 1; grid positions are not
                // and stay whole numbers up to 65535, to be undone by the node.
                v = normalized ? u / 65535.0 : u;
            } else if (component == 5120) {
                const auto s = static_cast<int8_t>(*p);
                // Signed bytes reach down to -128, and -128 / 127 is a little below -1, so the
                // result is held at -1 as glTF defines it.
                v = normalized ? std::max(s / 127.0, -1.0) : s;
            } else {
                // A type the readers here do not know must fail the test and not pass as zeros.
                ADD_FAILURE() << "component type " << component;
            }
            out[i][c] = v;
        }
    return out;
}

// Collects the attributes through components(), so compressed and plain primitives come out in the
// same form. Positions, normals and texture coordinates must be there; tangents and indices may be
// missing.
Primitive primitiveOf(const Glb& glb, const json& prim) {
    Primitive p;
    const json& at = prim["attributes"];
    for (const auto& v : components(glb, at["POSITION"]))
        p.position.push_back({v[0], v[1], v[2]});
    for (const auto& v : components(glb, at["NORMAL"]))
        p.normal.push_back({float(v[0]), float(v[1]), float(v[2])});
    if (at.contains("TANGENT"))
        for (const auto& v : components(glb, at["TANGENT"]))
            p.tangent.push_back({float(v[0]), float(v[1]), float(v[2]), float(v[3])});
    for (const auto& v : components(glb, at["TEXCOORD_0"]))
        p.tex.push_back({float(v[0]), float(v[1])});
    // glTF takes the vertices in their stored order when there are no indices, so that order is
    // written out as indices.
    if (prim.contains("indices"))
        for (const auto& v : components(glb, prim["indices"]))
            p.indices.push_back(static_cast<uint32_t>(v[0]));
    else
        for (uint32_t i = 0; i < p.position.size(); ++i)
            p.indices.push_back(i);
    return p;
}

// The grid the compressed file's nodes undo: offset and step.
struct Grid {
    // A stored position p stands for origin + step * p on each axis.
    std::array<double, 3> origin{};
    double step = 0;
};

// Takes the grid from the first node that has a mesh, which presumes one grid for the whole file.
// It is meant for compressed files, as it needs a translation and a scale on that node.
Grid gridOf(const Glb& compressed) {
    for (const json& node : compressed.json["nodes"])
        if (node.contains("mesh")) {
            Grid g;
            for (std::size_t c = 0; c < 3; ++c)
                g.origin[c] = node["translation"][c];
            g.step = node["scale"][0];
            // The step must be equal on all axes: an uneven scale would bend the directions of
            // normals and not just the size.
            EXPECT_EQ(node["scale"][1], node["scale"][0]);
            EXPECT_EQ(node["scale"][2], node["scale"][0]);
            return g;
        }
    // The empty grid returned after this has a step of 0, at which expectSameMeshes stops before
    // it divides by it.
    ADD_FAILURE() << "no node has a mesh";
    return {};
}

// Reads three components, so a tangent's fourth plays no part. Neither direction needs unit
// length, as the product of both lengths is divided out. The clamp is needed because rounding can
// bring the cosine of equal directions just above 1, for which acos gives no number.
double angleDegrees(const float* a, const float* b) {
    double dot = 0, la = 0, lb = 0;
    for (int c = 0; c < 3; ++c) {
        dot += double{a[c]} * b[c];
        la += double{a[c]} * a[c];
        lb += double{b[c]} * b[c];
    }
    return std::acos(std::clamp(dot / std::sqrt(la * lb), -1.0, 1.0)) * 180 / 3.14159265358979;
}

// A triangle's corners by their grid points, turned to start at the least
// (which keeps its winding), and what each corner carries.
struct Corner {
    // Whole numbers, so corners of the two files can be compared for equality without a tolerance.
    std::array<int64_t, 3> grid;
    // The way back to the corner's normal, tangent and texture coordinates in its Primitive.
    std::size_t vertex;
};
using Triangle = std::array<Corner, 3>;

// Brings triangles into an order that depends on their places alone. The compressor may reorder
// vertices, triangles and the corner a triangle starts with, so indices cannot be compared
// directly. `grid` gives the grid point of a vertex, which differs between the files: worked out
// for the plain one, read off for the compressed one.
std::vector<Triangle> trianglesOf(const Primitive& p,
                                  const std::function<std::array<int64_t, 3>(std::size_t)>& grid) {
    std::vector<Triangle> out;
    // Written as t + 2 < size, which also holds for an empty list, where size - 2 would wrap
    // around to a huge number.
    for (std::size_t t = 0; t + 2 < p.indices.size(); t += 3) {
        Triangle tri;
        for (std::size_t k = 0; k < 3; ++k)
            tri[k] = {grid(p.indices[t + k]), p.indices[t + k]};
        const auto least = std::min_element(tri.begin(), tri.end(),
                                            [](auto& a, auto& b) { return a.grid < b.grid; });
        // Turning keeps the cyclic order: B, C, A becomes A, B, C, while the flipped triangle B,
        // A, C becomes A, C, B. A triangle with its winding reversed therefore does not match.
        std::rotate(tri.begin(), least, tri.end());
        out.push_back(tri);
    }
    std::sort(out.begin(), out.end(), [](const Triangle& a, const Triangle& b) {
        return std::tie(a[0].grid, a[1].grid, a[2].grid) <
               std::tie(b[0].grid, b[1].grid, b[2].grid);
    });
    return out;
}

// Every primitive of every mesh of `plain` is in `compressed` as its
// reader gets it, within what the stored bits hold.
void expectSameMeshes(const std::string& plain_bytes, const std::string& compressed_bytes) {
    const Glb plain(plain_bytes);
    const Glb compressed(compressed_bytes);
    // The grid comes from the compressed file and is laid over the plain file's positions too, so
    // both sides are compared in the same whole numbers.
    const Grid grid = gridOf(compressed);
    ASSERT_GT(grid.step, 0);
    ASSERT_EQ(plain.json["meshes"].size(), compressed.json["meshes"].size());
    for (std::size_t m = 0; m < plain.json["meshes"].size(); ++m) {
        const json& plain_prims = plain.json["meshes"][m]["primitives"];
        const json& prims = compressed.json["meshes"][m]["primitives"];
        // Meshes and primitives are paired by number, so the compressor has to keep their order.
        ASSERT_EQ(plain_prims.size(), prims.size());
        for (std::size_t k = 0; k < prims.size(); ++k) {
            SCOPED_TRACE("mesh " + std::to_string(m) + " primitive " + std::to_string(k));
            const Primitive a = primitiveOf(plain, plain_prims[k]);
            const Primitive b = primitiveOf(compressed, prims[k]);
            const std::vector<Triangle> ta = trianglesOf(a, [&](std::size_t v) {
                std::array<int64_t, 3> g{};
                for (std::size_t c = 0; c < 3; ++c) {
                    // The inverse of what the node does: with an origin of -2 and a step of 0.5, a
                    // coordinate of 1 is grid point (1 + 2) / 0.5 = 6.
                    const double q = (a.position[v][c] - grid.origin[c]) / grid.step;
                    // Every point is within the grid, none clamped onto it.
                    EXPECT_TRUE(q >= -0.5 && q <= 65535.5) << q;
                    g[c] = std::llround(q);
                }
                return g;
            });
            // These positions are grid numbers already, so rounding changes only their type.
            const std::vector<Triangle> tb = trianglesOf(b, [&](std::size_t v) {
                return std::array<int64_t, 3>{std::llround(b.position[v][0]),
                                              std::llround(b.position[v][1]),
                                              std::llround(b.position[v][2])};
            });
            // The loop below reads both lists by the same index, so a difference in length has to
            // end the check here.
            ASSERT_EQ(ta.size(), tb.size());
            EXPECT_EQ(b.tangent.empty(), a.tangent.empty());
            // Texture coordinates in 16-bit steps across the picture, or in
            // floats of 16 significant bits.
            const bool tex_steps =
                compressed.json["accessors"][prims[k]["attributes"]["TEXCOORD_0"]
                                                 .get<std::size_t>()]["componentType"] == 5123;
            // The worst values are gathered over all corners and checked once at the end, which
            // gives one failure for a bad primitive and not thousands.
            double worst_normal = 0, worst_tangent = 0, worst_tex = 0;
            for (std::size_t t = 0; t < ta.size(); ++t)
                for (std::size_t c = 0; c < 3; ++c) {
                    // This has to be an ASSERT: after the first triangle that differs, the sorted
                    // lists are out of step and every later pair would be of unrelated corners.
                    ASSERT_EQ(ta[t][c].grid, tb[t][c].grid) << "triangle " << t;
                    const std::size_t va = ta[t][c].vertex;
                    const std::size_t vb = tb[t][c].vertex;
                    worst_normal = std::max(worst_normal,
                                            angleDegrees(a.normal[va].data(), b.normal[vb].data()));
                    if (!a.tangent.empty()) {
                        worst_tangent = std::max(worst_tangent, angleDegrees(a.tangent[va].data(),
                                                                             b.tangent[vb].data()));
                        // The fourth component gives the side of the bitangent, 1 or -1, and must
                        // survive exactly; a wrong sign would turn the normal map's relief inside
                        // out.
                        EXPECT_EQ(a.tangent[va][3], b.tangent[vb][3]);
                    }
                    for (std::size_t i = 0; i < 2; ++i) {
                        const double want = a.tex[va][i];
                        // For 16-bit steps half a step is allowed, 0.5 / 65535 or about 0.0000076,
                        // wherever the coordinate is. For floats the error grows with the value:
                        // at a coordinate of 8 it is 8 / 32768, about 0.00024. The small constant
                        // covers float rounding and keeps the allowance above zero for a
                        // coordinate of 0, as it is divided by next.
                        const double allowed =
                            (tex_steps ? 0.5 / 65535 : std::abs(want) * std::ldexp(1.0, -15)) +
                            1e-7;
                        // Kept as a share of what is allowed, since the allowance differs from
                        // corner to corner; the limit below is therefore 1.
                        worst_tex = std::max(worst_tex, std::abs(want - b.tex[vb][i]) / allowed);
                    }
                }
            // 8-bit octahedral directions are off by 1.2 degrees at most.
            EXPECT_LT(worst_normal, 1.25);
            // Stays 0 and passes for a primitive without tangents.
            EXPECT_LT(worst_tangent, 1.25);
            EXPECT_LE(worst_tex, 1.0);
        }
    }
}

class GlbCompressTest : public ::testing::Test {
  protected:
    // Sends the temporary folder into tmp_ for the length of a test. The override is declared
    // after tmp_, so the folder exists before it is used and is removed only after the override
    // has ended.
    GlbCompressTest() : tmp_override_(tmp_.path().string()) {}
    // googletest calls this after the test's body, even one that failed, and before the members
    // go, so the folder can still be listed.
    void TearDown() override { EXPECT_TRUE(tmp_.files().empty()) << "a scratch file was left"; }

    ScratchFolder tmp_;
    // What a test writes on purpose goes here, apart from tmp_, where any file left over counts as
    // a failure.
    ScratchFolder out_;
    test::TmpDirOverride tmp_override_;
};

TEST_F(GlbCompressTest, ReadersGetEveryTriangleWithinTheStoredBits) {
    const test::PlantableTree t = leafyTree();
    const std::string plain = plantGlb(t, out_);
    const std::string compressed = compressGlb(plain);
    expectSameMeshes(plain, compressed);

    const Glb a(plain);
    const Glb b(compressed);
    // Both extensions must be required and not only used: a reader that does not know them would
    // find no mesh data in the fallback buffer and take grid numbers for metres.
    for (const char* list : {"extensionsUsed", "extensionsRequired"})
        for (const char* name : {kMeshopt, "KHR_mesh_quantization"})
            EXPECT_NE(std::find(b.json[list].begin(), b.json[list].end(), name), b.json[list].end())
                << list << " " << name;
    // The meshes' data is in the binary chunk only, packed; the second
    // buffer is where a reader decodes it into.
    ASSERT_EQ(b.json["buffers"].size(), 2u);
    EXPECT_FALSE(b.json["buffers"][1].contains("uri"));
    EXPECT_EQ(b.json["buffers"][1]["extensions"][kMeshopt]["fallback"], true);
    // Equal to the chunk's size, so the buffer claims no byte that is not there and leaves none
    // unaccounted for.
    EXPECT_EQ(b.json["buffers"][0]["byteLength"], b.bin.size());
    // EXPECT_TRUE on a comparison, and not EXPECT_EQ, keeps a failure from printing whole
    // pictures; the other tests compare files in the same way.
    for (std::size_t i = 0; i < a.json["images"].size(); ++i)
        EXPECT_TRUE(a.image(static_cast<int>(i)) == b.image(static_cast<int>(i))) << "image " << i;
    // The names and materials readers group by stay as they were.
    for (std::size_t n = 0; n < a.json["nodes"].size(); ++n)
        EXPECT_EQ(a.json["nodes"][n]["name"], b.json["nodes"][n]["name"]);
    EXPECT_EQ(a.json["materials"], b.json["materials"]);
    // The three pictures are copied unchanged and would hide the gain, so their sizes are taken
    // off both sides and the meshes' data alone is compared.
    EXPECT_LT(b.bin.size() - (a.image(0).size() + a.image(1).size() + a.image(2).size()),
              (a.bin.size() - (a.image(0).size() + a.image(1).size() + a.image(2).size())) / 3)
        << "the meshes shrink to less than a third";
}

TEST_F(GlbCompressTest, TheSameBytesForEveryThreadCountAndRun) {
    const test::PlantableTree t = leafyTree();
    // The thread count goes into the export of the plain file, as compressGlb takes bytes only.
    // The last line repeats the first setting, which shows that nothing carries over from one run
    // to the next.
    const std::string once = compressGlb(plantGlb(t, out_, kCallerThreadOnly));
    EXPECT_TRUE(compressGlb(plantGlb(t, out_, 8)) == once);
    EXPECT_TRUE(compressGlb(plantGlb(t, out_, kCallerThreadOnly)) == once);
}

// A glb as other writers make them (levels of detail among them): a mesh on
// two nodes, one with a transform of its own and one with children, two
// primitives sharing their vertices, one triangle without indices.
TEST_F(GlbCompressTest, MeshesOnManyNodesAndPrimitives) {
    const test::PlantableTree t = leafyTree();
    const Glb plain(plantGlb(t, out_));
    json j = plain.json;
    std::string bin = plain.bin;
    // The root now has both a mesh and children. The grid's scale cannot go onto it, because the
    // children would inherit it.
    j["nodes"][0]["mesh"] = 1;  // the root, with children
    // The same trouble with a transform: the grid would have to replace the translation. Mesh 0 is
    // now on two nodes as well. This node ends up second to last, which the checks below count on.
    j["nodes"].push_back({{"name", "Tree_LOD1"}, {"mesh", 0}, {"translation", {1, 2, 3}}});
    j["nodes"][0]["children"].push_back(j["nodes"].size() - 1);
    // A copy with the same accessor numbers, so two primitives read the same vertices and indices.
    j["meshes"][1]["primitives"].push_back(j["meshes"][1]["primitives"][0]);
    // One triangle of its own, without indices, its picture's corners off
    // the 16-bit steps.
    const float triangle[3][8] = {{0, 1, 0, 0, 0, 1, 0.3f, 0.1f},
                                  {1, 1, 0, 0, 0, 1, 0.7f, 0.2f},
                                  {0, 2, 0, 0, 0, 1, 0.45f, 0.9f}};
    // Taken before the append, since this is where the triangle's bytes will start.
    const std::size_t offset = bin.size();
    bin.append(reinterpret_cast<const char*>(triangle), sizeof triangle);
    const std::size_t view = j["bufferViews"].size();
    // Position, normal and texture coordinates lie interleaved: 3 + 3 + 2 floats are 32 bytes a
    // vertex, so the three accessors start at 0, 12 and 24 of one view.
    j["bufferViews"].push_back({{"buffer", 0},
                                {"byteOffset", offset},
                                {"byteLength", sizeof triangle},
                                {"byteStride", 32}});
    const std::size_t first = j["accessors"].size();
    // The bounds follow from the three corners above, x from 0 to 1 and y from 1 to 2, and have to
    // change with them.
    j["accessors"].push_back({{"bufferView", view},
                              {"componentType", 5126},
                              {"count", 3},
                              {"type", "VEC3"},
                              {"min", {0, 1, 0}},
                              {"max", {1, 2, 0}}});
    j["accessors"].push_back({{"bufferView", view},
                              {"byteOffset", 12},
                              {"componentType", 5126},
                              {"count", 3},
                              {"type", "VEC3"}});
    j["accessors"].push_back({{"bufferView", view},
                              {"byteOffset", 24},
                              {"componentType", 5126},
                              {"count", 3},
                              {"type", "VEC2"}});
    // Neither indices nor tangents are given, so this one primitive takes the path without either.
    j["meshes"].push_back(
        {{"name", "Extra"},
         {"primitives",
          {{{"attributes", {{"POSITION", first}, {"NORMAL", first + 1}, {"TEXCOORD_0", first + 2}}},
            {"material", 1}}}}});
    // No transform and no children, so this node can carry the grid itself and needs no new child.
    j["nodes"].push_back({{"name", "Extra"}, {"mesh", j["meshes"].size() - 1}});
    j["nodes"][0]["children"].push_back(j["nodes"].size() - 1);
    // The triangle made the binary part 96 bytes longer; without this its view would lie beyond
    // the buffer's stated end.
    j["buffers"][0]["byteLength"] = bin.size();
    const std::string source = glbBytes(j, bin);

    const std::string compressed = compressGlb(source);
    expectSameMeshes(source, compressed);
    const Glb b(compressed);
    const json& nodes = b.json["nodes"];
    const std::size_t plain_nodes = j["nodes"].size();
    // Nodes that had a transform or children keep them; their meshes went
    // to new children of their own, which carry the grid.
    ASSERT_EQ(nodes.size(), plain_nodes + 2);
    for (const std::size_t n : {std::size_t{0}, plain_nodes - 2}) {
        EXPECT_FALSE(nodes[n].contains("mesh")) << n;
        // The new child is expected last in the list, after the children the node had. A number
        // from plain_nodes up means that it was appended, so no reference to an earlier node had
        // to change.
        const std::size_t child = nodes[n]["children"].back();
        EXPECT_GE(child, plain_nodes);
        EXPECT_EQ(nodes[child]["mesh"], j["nodes"][n]["mesh"]);
        // Node 1 had a mesh and nothing in its way, so it carries the grid itself; the same step
        // on both shows that the meshes share one grid.
        EXPECT_EQ(nodes[child]["scale"], nodes[1]["scale"]);
    }
    EXPECT_EQ(nodes[plain_nodes - 2]["translation"], json({1, 2, 3}));
    // Primitives that shared their vertices must still agree in how many they have.
    EXPECT_EQ(b.json["accessors"][b.json["meshes"][1]["primitives"][1]["attributes"]["POSITION"]
                                      .get<std::size_t>()]["count"],
              b.json["accessors"][b.json["meshes"][1]["primitives"][0]["attributes"]["POSITION"]
                                      .get<std::size_t>()]["count"]);
}

TEST_F(GlbCompressTest, RefusesWhatItCannotCompress) {
    const test::PlantableTree t = leafyTree();
    const std::string plain = plantGlb(t, out_);
    const Glb glb(plain);
    // Changes a copy of the JSON and puts it back together with the untouched binary part, so each
    // case has one thing wrong in an otherwise sound file.
    auto changed = [&](auto&& change) {
        json j = glb.json;
        change(j);
        return glbBytes(j, glb.bin);
    };
    // The file cut by four bytes no longer has the length its header states. The count of 2^30 is
    // worth keeping: times any stride divisible by four it is a multiple of 2^32, which a size
    // worked out in 32 bits would take for 0 and let through.
    const struct {
        std::string bytes;
        const char* error;
    } cases[] = {
        {"hello", "it is not a glTF 2.0 binary file"},
        {plain.substr(0, plain.size() - 4), "it is not a glTF 2.0 binary file"},
        {compressGlb(plain), "it is compressed already"},
        {changed([](json& j) { j["meshes"][0]["primitives"][0]["mode"] = 1; }),
         "mesh 0 is not made of triangles"},
        {changed([](json& j) { j["accessors"][0]["componentType"] = 5123; }),
         "a mesh's POSITION is not the floats the glb writer makes"},
        {changed([](json& j) { j["accessors"][0]["count"] = 1 << 30; }),
         "accessor 0 lies beyond its data"},
        {changed([](json& j) { j["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = "0"; }),
         "its JSON is not glTF's ("},
    };
    for (const auto& c : cases) {
        try {
            compressGlb(c.bytes);
            // Reached only when nothing was thrown. An exception other than Error is not caught
            // and fails the test too, so the JSON library's errors have to arrive translated.
            ADD_FAILURE() << "no error for " << c.error;
        } catch (const Error& e) {
            // The JSON library's own words may follow.
            const std::string want = std::string("Cannot compress the glb file: ") + c.error;
            EXPECT_EQ(std::string(e.what()).substr(0, want.size()), want);
        }
    }
}

// The plain file waits in a hidden folder beside the target, which goes
// with it whether the plant succeeds, fails or is cancelled; a device as
// the target has it in the system's temporary folder.
TEST_F(GlbCompressTest, TheScratchFileGoesWhateverHappens) {
    const test::PlantableTree t = leafyTree();
    const std::string expected = compressGlb(plantGlb(t, out_));
    // plantGlb left its file here; with it gone, the listings below should show the target alone.
    std::filesystem::remove(out_ / "plain.glb");
    const std::string target = out_ / "tree.glb";
    // Bytes no export would make, so a target touched by a failed run shows at once.
    test::writeFile(target, "old bytes");
    auto writePlain = [&](const std::string& plain) {
        EXPECT_NE(plain.find("/.tree.glb.planting-"), std::string::npos) << plain;
        // The same seed as in plantGlb, on which the comparison with `expected` further down
        // rests.
        Random rnd(5);
        ExportModel(ModelFormat::Glb, plain, t.segments, t.levels, t.shapes, rnd);
    };
    // Set before the call, so the cancel is there from the first moment it can be looked at.
    std::atomic<bool> cancel{true};
    EXPECT_THROW(writeCompressedGlb(target, writePlain, &cancel), PlantCancelled);
    // The error comes after the plain file has been written in full, so there is a finished
    // scratch file to clear away.
    EXPECT_THROW(writeCompressedGlb(target,
                                    [&](const std::string& plain) {
                                        writePlain(plain);
                                        throw Error("the disk is full");
                                    }),
                 Error);
    // Checked after both failures: the target keeps its old content until a whole compressed file
    // is ready to take its place.
    EXPECT_EQ(test::readFile(target), "old bytes");
    EXPECT_EQ(out_.files(), std::vector<std::string>{"tree.glb"});

    // Without a cancel flag the run goes through and replaces the old bytes.
    writeCompressedGlb(target, writePlain);
    EXPECT_TRUE(test::readFile(target) == expected);
    EXPECT_EQ(out_.files(), std::vector<std::string>{"tree.glb"});

    // Calls ExportModel directly because writePlain expects a hidden folder beside the target,
    // which a device does not get. The scratch file goes to tmp_ instead, and TearDown checks that
    // it has gone.
    writeCompressedGlb("/dev/null", [&](const std::string& plain) {
        Random rnd(5);
        ExportModel(ModelFormat::Glb, plain, t.segments, t.levels, t.shapes, rnd);
    });
}

}  // namespace
}  // namespace vimble
