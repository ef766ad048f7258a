#include "export/gltf_writer.h"

#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "export/block_pipeline.h"
#include "export/mesh_source.h"
#include "export/model_materials.h"
#include "tree/error.h"
#include "tree/safe_file.h"

namespace vimble {

namespace {

static_assert(std::endian::native == std::endian::little, "glb files are little-endian");

// One vertex as the file holds it: position, normal, texture coordinates.
constexpr uint32_t kVertexBytes = 32;
constexpr std::size_t kBlockBytes = std::size_t{1} << 18;
// The two-byte index type is used up to this many vertices: 65535 itself
// is kept free, as glTF reserves the type's largest value.
constexpr int64_t kShortIndexVertices = 65535;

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

// Bytes gathered into large blocks for the pipeline's writer.
class BinaryOut {
  public:
    // `emit` takes each full block and hands back an empty one.
    explicit BinaryOut(std::function<void(ByteBlock&)> emit) : emit_(std::move(emit)) {}

    void put(const void* data, std::size_t n) {
        bytes_.append(data, n);
        if (bytes_.size() >= kBlockBytes)
            flush();
    }
    void vertex(const Vec3& pos, const Vec3& normal, const std::array<float, 2>& tex) {
        const float v[8] = {pos[0],    pos[1],    pos[2], normal[0],
                            normal[1], normal[2], tex[0], tex[1]};
        put(v, sizeof v);
    }
    void index(int64_t i, bool wide) {
        if (wide) {
            const auto v = static_cast<uint32_t>(i);
            put(&v, 4);
        } else {
            const auto v = static_cast<uint16_t>(i);
            put(&v, 2);
        }
    }
    void zeros(std::size_t n) {
        const char zero[4] = {};
        put(zero, n);
    }
    void flush() {
        if (!bytes_.empty())
            emit_(bytes_);
    }

  private:
    std::function<void(ByteBlock&)> emit_;
    ByteBlock bytes_;
};

// Where vertex data waits while the header is not written yet: a scratch
// file that is gone when it closes (TempFile), so memory stays flat.
class BinarySpool {
  public:
    BinarySpool() : file_("vimble-glb-") {}

    void write(ByteBlock& bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_.stream()) != bytes.size())
            fail("Cannot write");
        bytes.clear();
    }

    // Hands everything written back to the pipeline, in order.
    void copyTo(BlockPipeline& pipeline) {
        std::FILE* f = file_.stream();
        if (std::fflush(f) != 0)
            fail("Cannot write");
        if (std::fseek(f, 0, SEEK_SET) != 0)
            fail("Cannot read");
        ByteBlock block;
        for (;;) {
            const std::size_t n = std::fread(block.room(kBlockBytes), 1, kBlockBytes, f);
            block.grow(n);
            if (n < kBlockBytes) {
                if (std::ferror(f))
                    fail("Cannot read");
                break;
            }
            pipeline.submitBytes(block);
        }
        if (!block.empty())
            pipeline.submitBytes(block);
    }

  private:
    [[noreturn]] void fail(const char* what) {
        const int err = errno;
        throw Error(std::string(what) + " temporary file '" + file_.path() +
                    "': " + systemErrorText(err));
    }

    TempFile file_;
};

// The wood's vertices: each branch's rings, then a copy of its corners for
// each cap, with the cap's normal (texture coordinates 0, 0 as in COB).
struct WoodVertices final : MeshVisitor {
    BinaryOut& out;
    explicit WoodVertices(BinaryOut& o) : out(o) {}
    void woodBranch(const WoodBranch& b) override {
        for (std::size_t k = 0; k < b.corners.size(); ++k)
            out.vertex(gltfAxes(b.corners[k]), unitAxes(b.outward[k]),
                       {static_cast<float>(b.tex[k].u), static_cast<float>(1 - b.tex[k].v)});
        bool start = true;
        for (const BranchFace& f : b.faces) {
            if (!f.cap)
                continue;
            const Vec3 normal = unitAxes(start ? b.start_normal : b.end_normal);
            start = false;
            for (int32_t c : b.cornersOf(f))
                out.vertex(gltfAxes(b.corners[static_cast<std::size_t>(c)]), normal, {0, 1});
        }
    }
    void leaf(std::span<const TPoint3D>) override {}
};

// The wood's triangles over those vertices.
struct WoodIndices final : MeshVisitor {
    BinaryOut& out;
    bool wide;
    int64_t base = 0;  // the branch's first vertex in the file's wood mesh
    WoodIndices(BinaryOut& o, bool w) : out(o), wide(w) {}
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

struct LeafVertices final : MeshVisitor {
    BinaryOut& out;
    explicit LeafVertices(BinaryOut& o) : out(o) {}
    void woodBranch(const WoodBranch&) override {}
    void leaf(std::span<const TPoint3D> points) override {
        const Vec3 normal = unitAxes(LeafNormal(points));
        for (std::size_t j = 0; j < points.size(); ++j)
            out.vertex(gltfAxes(points[j]), normal,
                       leafTex(static_cast<int>(j), static_cast<int>(points.size())));
    }
};

// The one walk that draws from the generator: it measures what the header
// must announce (counts and bounds) and meanwhile writes the vertices of
// both meshes into spools, to be copied behind the header.
struct Survey final : MeshVisitor {
    WoodVertices wood;
    LeafVertices leaves;
    Box wood_box;
    Box leaf_box;
    int64_t wood_triangles = 0;

    Survey(BinaryOut& wood_out, BinaryOut& leaf_out) : wood(wood_out), leaves(leaf_out) {}
    void woodBranch(const WoodBranch& b) override {
        for (const TPoint3D& c : b.corners)
            wood_box.add(gltfAxes(c));
        for (const BranchFace& f : b.faces)
            wood_triangles += trianglesOf(b.cornersOf(f));
        wood.woodBranch(b);
    }
    void leaf(std::span<const TPoint3D> points) override {
        for (const TPoint3D& p : points)
            leaf_box.add(gltfAxes(p));
        leaves.leaf(points);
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

}  // namespace

void ExportGlb(const std::string& file_name, const SegmentList& segments, const LevelList& levels,
               const LeafShapes& shapes, Random& rnd) {
    MeshSource source(segments, levels, shapes, rnd);
    SafeFileWriter file(file_name);

    // The header comes first and announces every count and every bound, so
    // the vertices wait in spools while one walk measures them.
    BinarySpool wood_spool;
    BinarySpool leaf_spool;
    BinaryOut wood_out([&wood_spool](ByteBlock& b) { wood_spool.write(b); });
    BinaryOut leaf_out([&leaf_spool](ByteBlock& b) { leaf_spool.write(b); });
    Survey survey(wood_out, leaf_out);
    source.walk(kWoodCorners | kWoodTex | kWoodFaces | kLeaves, survey);
    wood_out.flush();
    leaf_out.flush();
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
        BlockPipeline pipeline(file);
        BinaryOut out([&pipeline](ByteBlock& b) { pipeline.submitBytes(b); });
        if (wood.present()) {
            wood_spool.copyTo(pipeline);
            // The faces draw nothing: a walk of its own costs little.
            WoodIndices indices(out, wood.wide());
            source.walk(kWoodFaces, indices);
            out.zeros(wood.paddedIndexBytes() - wood.indexBytes());
        }
        if (leaf.present()) {
            out.flush();
            leaf_spool.copyTo(pipeline);
            for (int64_t q = 0; q < source.leafTotal(); ++q) {
                const int64_t first = q * points;
                for (int j = 1; j + 1 < points; ++j)
                    for (const int64_t i : {first, first + j, first + j + 1})
                        out.index(i, leaf.wide());
            }
            out.zeros(leaf.paddedIndexBytes() - leaf.indexBytes());
        }
        out.flush();
        pipeline.drain();
    }
    file.commit();
    rnd = source.randomAfter();
}

}  // namespace vimble
