#include "export/gltf_writer.h"

#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "export/block_pipeline.h"
#include "export/leaf_spool.h"
#include "export/mesh_source.h"
#include "export/model_materials.h"
#include "tree/error.h"
#include "tree/safe_file.h"

namespace vimble {

namespace {

static_assert(std::endian::native == std::endian::little, "glb files are little-endian");

// One vertex as the file holds it: position, normal, texture coordinates.
constexpr uint32_t kVertexBytes = 32;
// The two-byte index type is used up to this many vertices: 65535 itself
// is kept free, as glTF reserves the type's largest value.
constexpr int64_t kShortIndexVertices = 65535;

// The measuring walk writes nothing but its runs' bounds: the longest runs
// hand over least.
constexpr int64_t kLongestRun = runCornersFor(1);

constexpr uint32_t kComponentFloat = 5126;
constexpr uint32_t kComponentUnsignedShort = 5123;
constexpr uint32_t kComponentUnsignedInt = 5125;
constexpr uint32_t kTargetArrayBuffer = 34962;
constexpr uint32_t kTargetElementArrayBuffer = 34963;

using Vec3 = std::array<float, 3>;

// Model axes (Z up) to glTF's (+Y up): (x, y, z) -> (x, z, -y).
Vec3 gltfAxes(const TPoint3D& p) {
    const Vec3 v{static_cast<float>(p.X), static_cast<float>(p.Z), static_cast<float>(-p.Y)};
    // A number no 32-bit float holds cannot be placed by any reader.
    for (float c : v)
        if (!std::isfinite(c))
            throw Error(kInvalidFloatingPoint);
    return v;
}

Vec3 unitAxes(const TPoint3D& n) {
    return {static_cast<float>(n.X), static_cast<float>(n.Z), static_cast<float>(-n.Y)};
}

struct Box {
    Vec3 min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
             std::numeric_limits<float>::infinity()};
    Vec3 max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
             -std::numeric_limits<float>::infinity()};
    void add(const Vec3& v) {
        for (std::size_t i = 0; i < 3; ++i) {
            min[i] = std::fmin(min[i], v[i]);
            max[i] = std::fmax(max[i], v[i]);
        }
    }
    // The box of the points of `box` after this box's points. fmin and fmax
    // pick one of their arguments, so the bounds are the same, to the bit,
    // as those of adding every point in that order.
    void add(const Box& box) {
        for (std::size_t i = 0; i < 3; ++i) {
            min[i] = std::fmin(min[i], box.min[i]);
            max[i] = std::fmax(max[i], box.max[i]);
        }
    }
};

// The triangles of a face: a fan from its first corner, leaving out those
// whose corners repeat (the sides of a one-sided tube), which cover nothing.
template <class Emit>
void forEachTriangle(std::span<const int32_t> corners, Emit&& emit) {
    for (std::size_t j = 1; j + 1 < corners.size(); ++j)
        if (corners[0] != corners[j] && corners[j] != corners[j + 1] &&
            corners[0] != corners[j + 1])
            emit(std::size_t{0}, j, j + 1);
}

int64_t trianglesOf(std::span<const int32_t> corners) {
    int64_t n = 0;
    forEachTriangle(corners, [&n](std::size_t, std::size_t, std::size_t) { ++n; });
    return n;
}

// The leaves' texture coordinates: the COB file's U, V of outline point j,
// V turned to run down.
std::array<float, 2> leafTex(int j, int points) {
    const double angle = static_cast<double>(j) / points;
    return {static_cast<float>(std::cos(angle)), static_cast<float>(1 - std::sin(angle))};
}

// The little-endian bytes of the binary chunk, appended to a block.
class BinaryOut {
  public:
    explicit BinaryOut(ByteBlock& out) : out_(out) {}

    void vertex(const Vec3& pos, const Vec3& normal, const std::array<float, 2>& tex) {
        const float v[8] = {pos[0],    pos[1],    pos[2], normal[0],
                            normal[1], normal[2], tex[0], tex[1]};
        out_.append(v, sizeof v);
    }
    void index(int64_t i, bool wide) {
        if (wide) {
            const auto v = static_cast<uint32_t>(i);
            out_.append(&v, 4);
        } else {
            const auto v = static_cast<uint16_t>(i);
            out_.append(&v, 2);
        }
    }
    void zeros(std::size_t n) {
        const char zero[4] = {};
        out_.append(zero, n);
    }

  private:
    ByteBlock& out_;
};

// The vertices of both meshes: the wood's into the block, each branch's
// rings, then a copy of its corners for each cap, with the cap's normal
// (texture coordinates 0, 0 as in COB); the leaves' into the side block.
struct MeshVertices final : MeshVisitor {
    BinaryOut wood;
    BinaryOut leaves;
    MeshVertices(ByteBlock& wood_block, ByteBlock& leaf_block)
        : wood(wood_block), leaves(leaf_block) {}
    void woodBranch(const WoodBranch& b) override {
        for (std::size_t k = 0; k < b.corners.size(); ++k)
            wood.vertex(gltfAxes(b.corners[k]), unitAxes(b.outward[k]),
                        {static_cast<float>(b.tex[k].u), static_cast<float>(1 - b.tex[k].v)});
        bool start = true;
        for (const BranchFace& f : b.faces) {
            if (!f.cap)
                continue;
            const Vec3 normal = unitAxes(start ? b.start_normal : b.end_normal);
            start = false;
            for (int32_t c : b.cornersOf(f))
                wood.vertex(gltfAxes(b.corners[static_cast<std::size_t>(c)]), normal, {0, 1});
        }
    }
    void leaf(std::span<const TPoint3D> points) override {
        const Vec3 normal = unitAxes(LeafNormal(points));
        for (std::size_t j = 0; j < points.size(); ++j)
            leaves.vertex(gltfAxes(points[j]), normal,
                          leafTex(static_cast<int>(j), static_cast<int>(points.size())));
    }
};

// The wood's triangles over those vertices.
struct WoodIndices final : MeshVisitor {
    BinaryOut out;
    bool wide;
    int64_t base;  // the branch's first vertex in the file's wood mesh
    WoodIndices(ByteBlock& block, bool w, const BranchRun& run)
        // Every branch before has its rings and two caps of copied corners.
        : out(block), wide(w), base(run.corners_before + 2 * run.cap_corners_before) {}
    void woodBranch(const WoodBranch& b) override {
        const int64_t rings = b.segment_count * b.sides;
        int64_t next_cap = base + rings;
        for (const BranchFace& f : b.faces) {
            const auto corners = b.cornersOf(f);
            const int64_t cap = next_cap;
            forEachTriangle(corners, [&](std::size_t i, std::size_t j, std::size_t k) {
                for (const std::size_t at : {i, j, k})
                    out.index(f.cap ? cap + static_cast<int64_t>(at) : base + corners[at], wide);
            });
            if (f.cap)
                next_cap += f.count;
        }
        base = next_cap;
    }
    void leaf(std::span<const TPoint3D>) override {}
};

// What the header must announce and only a walk of the tree can tell: the
// bounds of both meshes and the wood's triangles.
struct Survey {
    Box wood_box;
    Box leaf_box;
    int64_t wood_triangles = 0;

    // Folds in the survey of the next run.
    void add(const Survey& run) {
        wood_box.add(run.wood_box);
        leaf_box.add(run.leaf_box);
        wood_triangles += run.wood_triangles;
    }
};

// Surveys one run. Survey is plain data, so the run's result travels to the
// pipeline's writer as the bytes of its block, to be folded in the order of
// the runs.
struct RunSurvey final : MeshVisitor {
    Survey survey;
    void woodBranch(const WoodBranch& b) override {
        for (const TPoint3D& c : b.corners)
            survey.wood_box.add(gltfAxes(c));
        for (const BranchFace& f : b.faces)
            survey.wood_triangles += trianglesOf(b.cornersOf(f));
    }
    void leaf(std::span<const TPoint3D> points) override {
        for (const TPoint3D& p : points)
            survey.leaf_box.add(gltfAxes(p));
    }
};

// ---- The JSON chunk ----

void appendNumber(std::string& s, double x) {
    char text[32];
    const auto res = std::to_chars(text, text + sizeof text, x);
    s.append(text, res.ptr);
}

void appendVec(std::string& s, const Vec3& v) {
    s += '[';
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0)
            s += ',';
        // The float's own value, spelled so that it reads back exactly.
        appendNumber(s, static_cast<double>(v[i]));
    }
    s += ']';
}

// sRGB to the linear factors glTF materials take.
double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

void appendMaterial(std::string& s, const char* name, const ModelColour& c, double roughness,
                    bool two_sided) {
    s += "{\"name\":\"";
    s += name;
    s += "\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[";
    for (double part : {linear(c.r), linear(c.g), linear(c.b)}) {
        appendNumber(s, std::round(part * 1e6) / 1e6);
        s += ',';
    }
    s += "1],\"metallicFactor\":0,\"roughnessFactor\":";
    appendNumber(s, roughness);
    s += '}';
    if (two_sided)
        s += ",\"doubleSided\":true";
    s += '}';
}

// One mesh of the file: where its two views lie and what they hold.
struct MeshLayout {
    MeshLayout(const char* mesh_name, const char* material_name, const ModelColour& c, double rough,
               bool both_sides)
        : name(mesh_name),
          material(material_name),
          colour(c),
          roughness(rough),
          two_sided(both_sides) {}

    const char* name;
    const char* material;
    ModelColour colour;
    double roughness;
    bool two_sided;
    int64_t vertices = 0;
    int64_t triangles = 0;
    Box box;
    uint64_t vertex_offset = 0;
    uint64_t index_offset = 0;

    bool present() const { return vertices > 0 && triangles > 0; }
    bool wide() const { return vertices > kShortIndexVertices; }
    uint64_t vertexBytes() const { return static_cast<uint64_t>(vertices) * kVertexBytes; }
    uint64_t indexBytes() const { return static_cast<uint64_t>(triangles) * 3 * (wide() ? 4 : 2); }
    uint64_t paddedIndexBytes() const { return (indexBytes() + 3) / 4 * 4; }
};

std::string jsonChunk(const std::vector<MeshLayout*>& meshes, bool has_leaf_node,
                      uint64_t bin_bytes) {
    std::string s;
    s += "{\"asset\":{\"version\":\"2.0\",\"generator\":\"Vimble\"},";
    s += "\"scene\":0,\"scenes\":[{\"name\":\"Tree\",\"nodes\":[0]}],";
    s += "\"nodes\":[{\"name\":\"Tree\",\"children\":[1";
    if (has_leaf_node)
        s += ",2";
    s += "]}";
    int mesh_index = 0;
    for (std::size_t n = 0; n < (has_leaf_node ? 2u : 1u); ++n) {
        s += ",{\"name\":\"";
        s += meshes[n]->name;
        s += '"';
        if (meshes[n]->present()) {
            s += ",\"mesh\":" + std::to_string(mesh_index++);
        }
        s += '}';
    }
    s += ']';

    std::string mesh_list, views, accessors, materials;
    int view = 0;
    int accessor = 0;
    for (std::size_t n = 0; n < (has_leaf_node ? 2u : 1u); ++n) {
        const MeshLayout& m = *meshes[n];
        if (!m.present())
            continue;
        if (!mesh_list.empty()) {
            mesh_list += ',';
            views += ',';
            accessors += ',';
            materials += ',';
        }
        // Each mesh has its own material, in the same place of its list.
        appendMaterial(materials, m.material, m.colour, m.roughness, m.two_sided);
        const int a = accessor;
        mesh_list += "{\"name\":\"" + std::string(m.name) +
                     "\",\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(a) +
                     ",\"NORMAL\":" + std::to_string(a + 1) +
                     ",\"TEXCOORD_0\":" + std::to_string(a + 2) +
                     "},\"indices\":" + std::to_string(a + 3) +
                     ",\"material\":" + std::to_string(view / 2) + "}]}";
        views += "{\"buffer\":0,\"byteOffset\":" + std::to_string(m.vertex_offset) +
                 ",\"byteLength\":" + std::to_string(m.vertexBytes()) +
                 ",\"byteStride\":" + std::to_string(kVertexBytes) +
                 ",\"target\":" + std::to_string(kTargetArrayBuffer) + "},";
        views += "{\"buffer\":0,\"byteOffset\":" + std::to_string(m.index_offset) +
                 ",\"byteLength\":" + std::to_string(m.indexBytes()) +
                 ",\"target\":" + std::to_string(kTargetElementArrayBuffer) + "}";
        const std::string count = std::to_string(m.vertices);
        const std::string vertex_view = std::to_string(view);
        accessors += "{\"bufferView\":" + vertex_view +
                     ",\"componentType\":" + std::to_string(kComponentFloat) +
                     ",\"count\":" + count + ",\"type\":\"VEC3\",\"min\":";
        appendVec(accessors, m.box.min);
        accessors += ",\"max\":";
        appendVec(accessors, m.box.max);
        accessors += "},{\"bufferView\":" + vertex_view +
                     ",\"byteOffset\":12,\"componentType\":" + std::to_string(kComponentFloat) +
                     ",\"count\":" + count + ",\"type\":\"VEC3\"},{\"bufferView\":" + vertex_view +
                     ",\"byteOffset\":24,\"componentType\":" + std::to_string(kComponentFloat) +
                     ",\"count\":" + count + ",\"type\":\"VEC2\"},";
        accessors += "{\"bufferView\":" + std::to_string(view + 1) + ",\"componentType\":" +
                     std::to_string(m.wide() ? kComponentUnsignedInt : kComponentUnsignedShort) +
                     ",\"count\":" + std::to_string(m.triangles * 3) + ",\"type\":\"SCALAR\"}";
        view += 2;
        accessor += 4;
    }
    if (!mesh_list.empty()) {
        s += ",\"meshes\":[" + mesh_list + "],\"materials\":[" + materials + "]";
        s += ",\"buffers\":[{\"byteLength\":" + std::to_string(bin_bytes) + "}]";
        s += ",\"bufferViews\":[" + views + "],\"accessors\":[" + accessors + "]";
    }
    s += '}';
    // The chunk is padded with spaces to a multiple of four bytes.
    while (s.size() % 4 != 0)
        s += ' ';
    return s;
}

void putWord(SafeFileWriter& file, uint32_t v) {
    file.write(&v, 4);
}

// The leaf triangles: every leaf a fan over its own points. They follow from
// the counts alone; a job makes those of `leaves` leaves from `first`.
void putLeafIndices(ByteBlock& block, int64_t first, int64_t leaves, int points, bool wide) {
    BinaryOut out(block);
    for (int64_t q = first; q < first + leaves; ++q) {
        const int64_t base = q * points;
        for (int j = 1; j + 1 < points; ++j)
            for (const int64_t i : {base, base + j, base + j + 1})
                out.index(i, wide);
    }
}

constexpr int64_t kLeavesPerIndexBlock = 1 << 14;

}  // namespace

void ExportGlb(const std::string& file_name, const SegmentList& segments, const LevelList& levels,
               const LeafShapes& shapes, Random& rnd, unsigned workers) {
    MeshSource source(segments, levels, shapes, rnd);
    SafeFileWriter file(file_name);

    // The header comes first and announces every count and every bound: a
    // first walk measures them, on every core, and the data follows from
    // walks that mesh the same tree again, straight into the file.
    Survey survey;
    {
        BlockPipeline measure(
            [&survey](const ByteBlock& b) {
                Survey run;
                assert(b.size() == sizeof run);
                std::memcpy(&run, b.data(), sizeof run);
                survey.add(run);
            },
            workers);
        source.walkInRuns(
            kWoodPositions | kWoodFaces | kLeaves, measure,
            [](MeshRun& run, ByteBlock& out, ByteBlock&) {
                RunSurvey s;
                run.walk(s);
                out.append(&s.survey, sizeof s.survey);
            },
            kLongestRun);
        measure.drain();
    }
    MeshLayout wood{"Wood", "Bark", kBarkColour, 0.9, false};
    wood.vertices = static_cast<int64_t>(source.woodVertexCount()) + 2 * source.capCorners();
    wood.triangles = survey.wood_triangles;
    wood.box = survey.wood_box;
    MeshLayout leaf{"Leaf", "Leaf", kLeafColour, 0.6, true};
    const int points = source.leafPoints();
    leaf.vertices = points * source.leafTotal();
    leaf.triangles = source.leafTotal() * std::max(points - 2, 0);
    leaf.box = survey.leaf_box;

    uint64_t offset = 0;
    for (MeshLayout* m : {&wood, &leaf}) {
        if (!m->present())
            continue;
        m->vertex_offset = offset;
        offset += m->vertexBytes();
        m->index_offset = offset;
        offset += m->paddedIndexBytes();
    }
    const uint64_t bin_bytes = offset;
    const std::string json = jsonChunk({&wood, &leaf}, source.hasLeaves(), bin_bytes);
    const uint64_t total = 12 + 8 + json.size() + (bin_bytes > 0 ? 8 + bin_bytes : 0);
    if (total > std::numeric_limits<uint32_t>::max())
        throw Error("The model is too large for a glb file: " + std::to_string(total) +
                    " bytes, more than the 4294967295 its 32-bit length can hold");

    file.write("glTF", 4);
    putWord(file, 2);
    putWord(file, static_cast<uint32_t>(total));
    putWord(file, static_cast<uint32_t>(json.size()));
    file.write("JSON", 4);
    file.write(json);
    if (bin_bytes > 0) {
        putWord(file, static_cast<uint32_t>(bin_bytes));
        file.write("BIN\0", 4);
        // The leaves' vertices come after the wood's triangles, but are made
        // on the walk of the wood's vertices: they wait in a spool.
        LeafSpool leaf_spool;
        BlockPipeline pipeline(
            [&file](const ByteBlock& b) { file.write(b.data(), b.size()); }, workers,
            [&leaf_spool](const ByteBlock& b) { leaf_spool.write(b.data(), b.size()); });
        const unsigned vertex_parts = (wood.present() ? kWoodCorners | kWoodTex | kWoodFaces : 0) |
                                      (leaf.present() ? unsigned{kLeaves} : 0u);
        source.walkInRuns(
            vertex_parts, pipeline,
            [](MeshRun& run, ByteBlock& out, ByteBlock& side) {
                MeshVertices vertices(out, side);
                run.walk(vertices);
            },
            runCornersFor(kVertexBytes + kVertexBytes / 4));
        ByteBlock padding;
        if (wood.present()) {
            // The faces draw nothing: a walk of their own costs little.
            source.walkInRuns(
                kWoodFaces, pipeline,
                [wide = wood.wide()](MeshRun& run, ByteBlock& out, ByteBlock&) {
                    WoodIndices indices(out, wide, run.place());
                    run.walk(indices);
                },
                runCornersFor(6 * sizeof(uint32_t)));
            BinaryOut(padding).zeros(wood.paddedIndexBytes() - wood.indexBytes());
            pipeline.submitBytes(padding);
        }
        if (leaf.present()) {
            // The spool's last rows come with the wood's last vertex blocks.
            pipeline.drain();
            leaf_spool.copyTo(pipeline);
            for (int64_t q = 0; q < source.leafTotal(); q += kLeavesPerIndexBlock)
                pipeline.submit([q, n = std::min(kLeavesPerIndexBlock, source.leafTotal() - q),
                                 points, wide = leaf.wide()](ByteBlock& out) {
                    putLeafIndices(out, q, n, points, wide);
                });
            BinaryOut(padding).zeros(leaf.paddedIndexBytes() - leaf.indexBytes());
            pipeline.submitBytes(padding);
        }
        pipeline.drain();
    }
    file.commit();
    rnd = source.randomAfter();
}

}  // namespace vimble
