#include "export/formats/gltf_writer.h"

#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "export/formats/glb_header.h"
#include "export/formats/model_materials.h"
#include "export/lod/impostor_level.h"
#include "export/lod/level_of_detail.h"
#include "export/lod/lod_levels.h"
#include "export/mesh/block_pipeline.h"
#include "export/mesh/leaf_spool.h"
#include "export/mesh/leaf_texture_box.h"
#include "export/mesh/mesh_source.h"
#include "export/mesh/outline_triangles.h"
#include "export/mesh/wood_faces.h"
#include "export/mesh/wood_texture.h"
#include "export/pictures/model_pictures.h"
#include "export/plant_cancel.h"
#include "export/wind/mesh_wind.h"
#include "export/wind/tree_wind.h"
#include "export/wind/wind_layout.h"
#include "tree/error.h"
#include "tree/safe_file.h"

namespace vimble {

namespace {

static_assert(std::endian::native == std::endian::little, "glb files are little-endian");

// One vertex as the file holds it: position, normal, texture coordinates;
// a wood vertex under a normal map also has its tangent (four floats)
// after the normal.
constexpr uint32_t kVertexBytes = 32;
constexpr uint32_t kTangentVertexBytes = 48;
// Where the texture coordinates lie among a vertex's bytes.
constexpr uint32_t kTexOffset = 24;
constexpr uint32_t kTangentTexOffset = 40;
// With wind data every vertex then has its colour (four normalized bytes)
// and its pivot (three floats), after the texture coordinates; hierarchical
// wind adds its parent's pivot (three floats more).
constexpr uint32_t kWindBytes = 16;
constexpr uint32_t kParentPivotBytes = 12;
// The two-byte index type is used up to this many vertices: 65535 itself
// is kept free, as glTF reserves the type's largest value.
constexpr int64_t kShortIndexVertices = 65535;

// The measuring walk writes nothing but its runs' bounds: the longest runs
// hand over least.
constexpr int64_t kLongestRun = runCornersFor(1);

constexpr uint32_t kComponentFloat = 5126;
constexpr uint32_t kComponentUnsignedByte = 5121;
constexpr uint32_t kComponentUnsignedShort = 5123;
constexpr uint32_t kComponentUnsignedInt = 5125;
constexpr uint32_t kTargetArrayBuffer = 34962;
constexpr uint32_t kTargetElementArrayBuffer = 34963;

using Vec3 = std::array<float, 3>;
using Vec3d = std::array<double, 3>;

// Model axes (Z up) to glTF's (+Y up): (x, y, z) -> (x, z, -y), before the
// tree is lifted onto the ground.
Vec3d gltfAxes(const TPoint3D& p) {
    return {p.X, p.Z, -p.Y};
}

constexpr const char* kWoodPart = "the wood";
constexpr const char* kLeafPart = "the leaves";
constexpr const char* kImpostorPart = "the impostor";

// A number for a message, short and in any locale: 4.1e+38.
std::string roughNumber(double x) {
    char text[32];
    const auto res = std::to_chars(text, text + sizeof text, x, std::chars_format::general, 2);
    return std::string(text, res.ptr);
}

// Says where a point of `part` ("the wood", "the leaves") is beyond a
// 32-bit float, in the model's own axes, where the tree grows along z:
// `axis` is the file's (glTF's x, y up, z) and `value` the coordinate as
// the file would hold it, the height lifted by `foot`.
[[noreturn]] void beyondFloat(const char* part, std::size_t axis, double value, double foot) {
    if (!std::isfinite(value))
        throw Error(std::string("a point of ") + part + " is not a finite number (" +
                    kInvalidFloatingPoint + ")");
    std::string where;
    if (axis == 0) {
        where = "x = " + roughNumber(value);
    } else if (axis == 2) {
        where = "y = " + roughNumber(-value);
    } else {
        where = "z = " + roughNumber(value + foot);
        // Only the lift to the ground may take it beyond.
        if (std::isfinite(static_cast<float>(value + foot)))
            where += ", " + roughNumber(value) + " above the trunk's foot,";
    }
    throw Error(std::string("a point of ") + part + " at " + where +
                " is beyond what a glb file's 32-bit floats hold (" +
                roughNumber(std::numeric_limits<float>::max()) + ")");
}

// A point as the file holds it: lifted by `-foot` so the trunk stands on
// y = 0, in 32-bit floats. `part` names the mesh it is of, for the message
// when a coordinate is beyond what a float holds, which no reader could
// place.
Vec3 filePoint(const Vec3d& p, double foot, const char* part) {
    const Vec3d lifted{p[0], p[1] - foot, p[2]};
    const Vec3 v{static_cast<float>(lifted[0]), static_cast<float>(lifted[1]),
                 static_cast<float>(lifted[2])};
    // This runs for every vertex: the three are tested at once, and only a
    // point beyond is looked at again, to tell of its first coordinate.
    if (!(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]))) [[unlikely]] {
        for (std::size_t i = 0; i < 3; ++i)
            if (!std::isfinite(v[i]))
                beyondFloat(part, i, lifted[i], foot);
    }
    return v;
}

Vec3 unitAxes(const TPoint3D& n) {
    return {static_cast<float>(n.X), static_cast<float>(n.Z), static_cast<float>(-n.Y)};
}

// The lower and the higher of two numbers, -0 taken as below +0, so that
// bounds folded in any order come out the same.
double lower(double a, double b) {
    return a < b || (a == b && std::signbit(a)) ? a : b;
}
double higher(double a, double b) {
    return a > b || (a == b && !std::signbit(a)) ? a : b;
}

// Bounds in the model's numbers, turned but not lifted or rounded: both
// are monotonic, so the bounds of the file's points are these, lifted and
// rounded in turn.
struct Box {
    Vec3d min{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
              std::numeric_limits<double>::infinity()};
    Vec3d max{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
              -std::numeric_limits<double>::infinity()};
    void add(const Vec3d& v) {
        for (std::size_t i = 0; i < 3; ++i) {
            min[i] = lower(min[i], v[i]);
            max[i] = higher(max[i], v[i]);
        }
    }
    void add(const Box& box) {
        for (std::size_t i = 0; i < 3; ++i) {
            min[i] = lower(min[i], box.min[i]);
            max[i] = higher(max[i], box.max[i]);
        }
    }
};

// Texture coordinates as glTF takes them: V runs down the picture.
std::array<float, 2> fileTex(const TexCoord& t) {
    return {static_cast<float>(t.u), static_cast<float>(1 - t.v)};
}

// The leaves' texture coordinates, one per outline point: the outline's
// place on the leaf picture (leaf_texture_box.h).
using LeafTex = std::array<std::array<float, 2>, kLeafSlots>;
LeafTex leafTexOf(const TLeafShape* shape) {
    LeafTex tex{};
    if (!shape)
        return tex;
    const auto uv = outlineTexCoords(*shape);
    for (std::size_t j = 0; j < tex.size(); ++j)
        tex[j] = fileTex({uv[j][0], uv[j][1]});
    return tex;
}

// A vertex's wind as the file holds it: its colour in the chosen layout,
// its pivots in the file's axes and lifted as its points (the parent's only
// for hierarchical wind). Worked out once for all the vertices that share
// it: every corner of a ring, and a leaf's corners but for their colour.
struct FileWind {
    std::array<uint8_t, 4> colour{};
    Vec3 pivot{};
    Vec3 parent{};
};

std::array<uint8_t, 4> fileColour(const WindChannels& channels, WindLayout layout) {
    const std::array<float, 4> c = windColour(channels, layout);
    return {toUnorm8(c[0]), toUnorm8(c[1]), toUnorm8(c[2]), toUnorm8(c[3])};
}

FileWind fileWind(const WindVertex& w, WindLayout layout, bool parent, double foot,
                  const char* part) {
    FileWind f;
    f.colour = fileColour(w.channels, layout);
    f.pivot = filePoint(gltfAxes(w.pivot), foot, part);
    if (parent)
        f.parent = filePoint(gltfAxes(w.parent_pivot), foot, part);
    return f;
}

// A vertex's bytes at `p`, which is returned past them. The meshes' own
// vertices are written this way into room taken for a whole branch or
// leaf, so that the place to write stays in a register: appending each
// vertex to the block would read the block's size back after every store.
char* putVertex(char* p, const Vec3& pos, const Vec3& normal, const std::array<float, 2>& tex) {
    const float v[8] = {pos[0], pos[1], pos[2], normal[0], normal[1], normal[2], tex[0], tex[1]};
    std::memcpy(p, v, sizeof v);
    return p + sizeof v;
}
// With a tangent whose bitangent (normal x tangent) runs up the picture.
char* putVertex(char* p, const Vec3& pos, const Vec3& normal, const Vec3& tangent,
                const std::array<float, 2>& tex) {
    const float v[12] = {pos[0],     pos[1],     pos[2],     normal[0], normal[1], normal[2],
                         tangent[0], tangent[1], tangent[2], 1.0f,      tex[0],    tex[1]};
    std::memcpy(p, v, sizeof v);
    return p + sizeof v;
}
// The wind after a vertex: its colour, its pivot and with `parent` its
// parent's pivot. Sizes the compiler knows copy without a call.
char* putWind(char* p, const FileWind& w, bool parent) {
    std::memcpy(p, w.colour.data(), 4);
    std::memcpy(p + 4, w.pivot.data(), 12);
    if (!parent)
        return p + kWindBytes;
    std::memcpy(p + 16, w.parent.data(), 12);
    return p + kWindBytes + kParentPivotBytes;
}

// The little-endian bytes of the binary chunk, appended to a block.
class BinaryOut {
  public:
    explicit BinaryOut(ByteBlock& out) : out_(out) {}

    void vertex(const Vec3& pos, const Vec3& normal, const std::array<float, 2>& tex) {
        out_.endAt(putVertex(out_.room(kVertexBytes), pos, normal, tex));
    }
    void vertex(const Vec3& pos, const Vec3& normal, const Vec3& tangent,
                const std::array<float, 2>& tex) {
        out_.endAt(putVertex(out_.room(kTangentVertexBytes), pos, normal, tangent, tex));
    }
    void wind(const FileWind& w, bool parent) {
        out_.endAt(putWind(out_.room(kWindBytes + kParentPivotBytes), w, parent));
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

// The file's wood vertices of a branch before its caps: every ring with its
// seam column.
int64_t ringVertices(const WoodBranch& b) {
    return b.sides > 0 ? b.segment_count * (b.sides + 1) : 0;
}

// All the file's wood vertices of a branch: its rings, then a copy of its
// corners for each cap.
int64_t branchVertices(const WoodBranch& b) {
    return b.sides > 0 ? ringVertices(b) + 2 * b.sides : 0;
}

// The vertices of both meshes: the wood's into the block, each branch's
// rings with their seam columns, then a copy of its corners for each cap,
// with the cap's normal and planar texture coordinates; the leaves' into
// the side block. With wind, every vertex has its wind after it: a ring's
// corners (the seam column too) share the ring's, a cap's copies those of
// the ring they copy, a leaf's corners the leaf's.
struct MeshVertices final : MeshVisitor {
    ByteBlock& wood;
    ByteBlock& leaves;
    double foot;
    const LeafTex& leaf_tex;
    bool tangents;
    WoodTexture texture;
    std::optional<MeshWind> wind;
    WindLayout layout = WindLayout::kStandard;
    bool parent_pivots = false;
    std::vector<WindVertex> ring_wind;
    std::vector<FileWind> rings;  // ring_wind as the file holds it
    // The bounds of the points written, when the header is written after
    // them.
    bool measure = false;
    Box wood_box;
    Box leaf_box;
    MeshVertices(ByteBlock& wood_block, ByteBlock& leaf_block, double foot_height,
                 const LeafTex& tex, bool with_tangents, const TreeWind* tree_wind,
                 WindLayout wind_layout, bool with_parent_pivots)
        : wood(wood_block),
          leaves(leaf_block),
          foot(foot_height),
          leaf_tex(tex),
          tangents(with_tangents),
          layout(wind_layout),
          parent_pivots(with_parent_pivots) {
        if (tree_wind)
            wind.emplace(*tree_wind);
    }
    std::size_t windBytes() const {
        return wind ? kWindBytes + (parent_pivots ? kParentPivotBytes : 0) : 0;
    }
    char* woodVertex(char* out, const TPoint3D& p, const Vec3& normal, const TPoint3D& tangent,
                     const TexCoord& t, std::size_t ring) {
        const Vec3d at = gltfAxes(p);
        if (measure)
            wood_box.add(at);
        if (tangents)
            out = putVertex(out, filePoint(at, foot, kWoodPart), normal, unitAxes(tangent),
                            fileTex(t));
        else
            out = putVertex(out, filePoint(at, foot, kWoodPart), normal, fileTex(t));
        return wind ? putWind(out, rings[ring], parent_pivots) : out;
    }
    void woodBranch(const WoodBranch& b) override {
        if (b.sides <= 0)
            return;
        woodTextureOf(b, texture);
        if (wind) {
            wind->rings(b, ring_wind);
            assert(static_cast<int64_t>(ring_wind.size()) == b.segment_count);
            // A branch's rings share its pivots: they are turned into the
            // file's axes once.
            rings.clear();
            if (!ring_wind.empty()) {
                const FileWind branch =
                    fileWind(ring_wind.front(), layout, parent_pivots, foot, kWoodPart);
                for (const WindVertex& w : ring_wind) {
                    assert(w.pivot == ring_wind.front().pivot);
                    FileWind& f = rings.emplace_back(branch);
                    f.colour = fileColour(w.channels, layout);
                }
            }
        }
        const auto sides = static_cast<std::size_t>(b.sides);
        const std::size_t stride = (tangents ? kTangentVertexBytes : kVertexBytes) + windBytes();
        const std::size_t bytes = static_cast<std::size_t>(branchVertices(b)) * stride;
        char* const room = wood.room(bytes);
        char* out = room;
        const std::size_t tex_at = tangents ? kTangentTexOffset : kTexOffset;
        for (int64_t r = 0; r < b.segment_count; ++r) {
            const auto ring = static_cast<std::size_t>(r);
            char* const column_0 = out;
            for (std::size_t i = 0; i < sides; ++i) {
                const std::size_t k = ring * sides + i;
                out = woodVertex(
                    out, b.corners[k], unitAxes(b.outward[k]),
                    tangents ? ringTangentOf(b, ring, k, texture.start_cap_tangent) : TPoint3D{},
                    texture.at(r, static_cast<int>(i), b.sides), ring);
            }
            // The seam column is column 0 again but for its texture
            // coordinates.
            std::memcpy(out, column_0, stride);
            const std::array<float, 2> seam_tex = fileTex(texture.at(r, b.sides, b.sides));
            std::memcpy(out + tex_at, seam_tex.data(), sizeof seam_tex);
            out += stride;
        }
        for (const bool start : {true, false}) {
            const Vec3 normal = unitAxes(start ? b.start_normal : b.end_normal);
            const std::vector<TexCoord>& cap_tex = start ? texture.start_cap : texture.end_cap;
            const TPoint3D& tangent = start ? texture.start_cap_tangent : texture.end_cap_tangent;
            // The start cap runs round the first ring, the end cap round
            // the last.
            const std::size_t ring = start ? 0 : static_cast<std::size_t>(b.segment_count - 1);
            for (int c = 0; c < b.sides; ++c) {
                const auto k = static_cast<std::size_t>(
                    start ? startCapCorner(b.sides, c) : endCapCorner(b.segment_count, b.sides, c));
                out =
                    woodVertex(out, b.corners[k], normal, tangent, cap_tex[k - ring * sides], ring);
            }
        }
        assert(static_cast<std::size_t>(out - room) == bytes);
        wood.endAt(out);
    }
    void leafAnchor(const LeafAnchor& a) override {
        if (wind)
            wind->anchor(a);
    }
    void leaf(std::span<const TPoint3D> points) override {
        const Vec3 normal = unitAxes(LeafNormal(points));
        LeafWind leaf_wind;
        FileWind corner_wind;
        if (wind) {
            leaf_wind = wind->leaf(points);
            corner_wind = fileWind(leaf_wind.stalk, layout, parent_pivots, foot, kLeafPart);
        }
        char* out = leaves.room(points.size() * (kVertexBytes + windBytes()));
        for (std::size_t j = 0; j < points.size(); ++j) {
            const Vec3d at = gltfAxes(points[j]);
            if (measure)
                leaf_box.add(at);
            out = putVertex(out, filePoint(at, foot, kLeafPart), normal, leaf_tex[j]);
            if (wind) {
                WindChannels channels = leaf_wind.stalk.channels;
                channels.flutter = leaf_wind.flutter[j];
                corner_wind.colour = fileColour(channels, layout);
                out = putWind(out, corner_wind, parent_pivots);
            }
        }
        leaves.endAt(out);
    }
};

// The triangles the faces of a branch are cut into, each face a fan from
// its first corner without the triangles whose corners repeat, which cover
// nothing: s - 2 for each cap of s corners, and two for each side face but
// on a tube of one side, whose side faces repeat their corners.
int64_t tubeTriangles(const WoodBranch& b) {
    if (b.sides <= 0)
        return 0;
    const int64_t caps = 2 * std::max(b.sides - 2, 0);
    return caps + (b.sides >= 2 ? 2 * (b.segment_count - 1) * b.sides : 0);
}

template <class Index>
char* putTriangle(char* p, int64_t a, int64_t b, int64_t c) {
    const Index v[3] = {static_cast<Index>(a), static_cast<Index>(b), static_cast<Index>(c)};
    std::memcpy(p, v, sizeof v);
    return p + sizeof v;
}

// The triangles of a branch whose vertices begin at `base`: the rings with
// their seam columns, then the start cap's copied corners and the end
// cap's, in the order of the faces (start cap, the sides ring by ring,
// end cap), cut as tubeTriangles counts them. A side face runs from column i of ring r to column i
// + 1 and on to the next ring; its last column is the seam, not column 0.
template <class Index>
char* putTubeTriangles(char* p, int64_t base, const WoodBranch& b) {
    const int64_t sides = b.sides;
    const int64_t columns = sides + 1;
    const int64_t start_cap = base + ringVertices(b);
    const int64_t end_cap = start_cap + sides;
    const auto fan = [&p, sides](int64_t cap) {
        for (int64_t j = 1; j + 1 < sides; ++j)
            p = putTriangle<Index>(p, cap, cap + j, cap + j + 1);
    };
    fan(start_cap);
    if (sides >= 2)
        for (int64_t r = 0; r + 1 < b.segment_count; ++r)
            for (int64_t near = base + r * columns; near < base + r * columns + sides; ++near) {
                p = putTriangle<Index>(p, near, near + 1, near + columns + 1);
                p = putTriangle<Index>(p, near, near + columns + 1, near + columns);
            }
    fan(end_cap);
    return p;
}

// The wood's triangles over those vertices, from a walk of no parts: they
// follow from each branch's sides and rings.
struct WoodIndices final : MeshVisitor {
    ByteBlock& out;
    bool wide;
    int64_t base;  // the branch's first vertex in the file's wood mesh
    int64_t triangles = 0;
    WoodIndices(ByteBlock& block, bool w, const BranchRun& run)
        // Every branch before has its rings, their seam columns and two caps
        // of copied corners.
        : out(block),
          wide(w),
          base(run.corners_before + run.seam_corners_before + 2 * run.cap_corners_before) {}
    void woodBranch(const WoodBranch& b) override {
        if (b.sides <= 0)
            return;
        const int64_t count = tubeTriangles(b);
        const std::size_t bytes = static_cast<std::size_t>(count) * 3 * (wide ? 4 : 2);
        char* const start = out.room(bytes);
        char* const end = wide ? putTubeTriangles<uint32_t>(start, base, b)
                               : putTubeTriangles<uint16_t>(start, base, b);
        assert(end == start + bytes);
        out.endAt(end);
        triangles += count;
        base += branchVertices(b);
    }
    void leaf(std::span<const TPoint3D>) override {}
};

// What the header must announce and only a walk of the tree can tell: the
// bounds of both meshes (turned, not lifted) and the wood's triangles.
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
        survey.wood_triangles += tubeTriangles(b);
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

// A JSON chunk written before the data it describes holds every number
// that only the data tells at a fixed width, padded with spaces (which JSON
// allows between its tokens): its length is then known before the data.
// The widest count or offset a glb holds, 4294967295, and the widest float
// spelled to read back exactly, -1.2345678901234567e-45.
constexpr std::size_t kCountWidth = 10;
constexpr std::size_t kFloatWidth = 24;

void padTo(std::string& s, std::size_t start, std::size_t width) {
    assert(s.size() - start <= width);
    s.append(width - std::min(width, s.size() - start), ' ');
}

// A count, a length or an offset; with `fixed` at its fixed width.
std::string countText(uint64_t n, bool fixed) {
    std::string t = std::to_string(n);
    if (fixed)
        padTo(t, 0, kCountWidth);
    return t;
}

void appendVec(std::string& s, const Vec3& v, bool fixed) {
    s += '[';
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0)
            s += ',';
        // The float's own value, spelled so that it reads back exactly.
        const std::size_t start = s.size();
        appendNumber(s, static_cast<double>(v[i]));
        if (fixed)
            padTo(s, start, kFloatWidth);
    }
    s += ']';
}

// sRGB to the linear factors glTF materials take.
double linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// One picture in the binary chunk, and the texture that draws it.
struct PictureLayout {
    const char* name;
    const std::vector<uint8_t>* png;
    bool repeat;  // tiles (the bark), or stops at its edges (a leaf)
    uint64_t offset = 0;

    uint64_t bytes() const { return png->size(); }
    uint64_t paddedBytes() const { return (bytes() + 3) / 4 * 4; }
};

constexpr uint32_t kFilterLinear = 9729;
constexpr uint32_t kFilterLinearMipmapLinear = 9987;
constexpr uint32_t kWrapRepeat = 10497;
constexpr uint32_t kWrapClampToEdge = 33071;

// Where a leaf's picture is cut: its alpha is 255 inside the outline and
// falls to 0 across the smoothed edge, whose middle this is.
constexpr double kLeafAlphaCutoff = 0.5;

// One material: a base colour picture (its colour factor then white, as
// the picture holds the colour), or the colour alone.
struct MaterialLayout {
    const char* name;
    ModelColour colour;
    double roughness;
    bool two_sided;
    int colour_texture = -1;
    int normal_texture = -1;
    bool alpha_mask = false;
    // Drawn as its picture shows it, without the reader's light: the
    // impostor's pictures have theirs.
    bool unlit = false;
};

void appendMaterial(std::string& s, const MaterialLayout& m) {
    s += "{\"name\":\"";
    s += m.name;
    s += "\",\"pbrMetallicRoughness\":{";
    if (m.colour_texture >= 0) {
        s += "\"baseColorTexture\":{\"index\":" + std::to_string(m.colour_texture) + "},";
    } else {
        s += "\"baseColorFactor\":[";
        for (double part : {linear(m.colour.r), linear(m.colour.g), linear(m.colour.b)}) {
            appendNumber(s, std::round(part * 1e6) / 1e6);
            s += ',';
        }
        s += "1],";
    }
    s += "\"metallicFactor\":0,\"roughnessFactor\":";
    appendNumber(s, m.roughness);
    s += '}';
    if (m.normal_texture >= 0)
        s += ",\"normalTexture\":{\"index\":" + std::to_string(m.normal_texture) + "}";
    if (m.alpha_mask) {
        s += ",\"alphaMode\":\"MASK\",\"alphaCutoff\":";
        appendNumber(s, kLeafAlphaCutoff);
    }
    if (m.two_sided)
        s += ",\"doubleSided\":true";
    if (m.unlit)
        s += ",\"extensions\":{\"KHR_materials_unlit\":{}}";
    s += '}';
}

// One mesh of the file: where its two views lie and what they hold. The
// full model's meshes are written as the tree is walked; a lighter level's
// come from memory (`lighter`).
struct MeshLayout {
    MeshLayout(std::string mesh_name, MaterialLayout mesh_material)
        : name(std::move(mesh_name)), material(mesh_material) {}

    std::string name;
    MaterialLayout material;
    int64_t vertices = 0;
    int64_t triangles = 0;
    bool tangents = false;
    bool wind = false;          // COLOR_0 and _PIVOT after the texture coordinates
    bool parent_pivot = false;  // with wind, _PARENT_PIVOT after them
    Vec3 min{};
    Vec3 max{};
    uint64_t vertex_offset = 0;
    uint64_t index_offset = 0;
    int material_index = 0;        // in the file's list
    const char* part = kWoodPart;  // for messages
    const LodMesh* lighter = nullptr;

    bool present() const { return vertices > 0 && triangles > 0; }
    bool wide() const { return vertices > kShortIndexVertices; }
    uint32_t texOffset() const { return tangents ? kTangentTexOffset : kTexOffset; }
    uint32_t stride() const {
        return (tangents ? kTangentVertexBytes : kVertexBytes) +
               (wind ? kWindBytes + (parent_pivot ? kParentPivotBytes : 0) : 0);
    }
    uint64_t vertexBytes() const { return static_cast<uint64_t>(vertices) * stride(); }
    uint64_t indexBytes() const { return static_cast<uint64_t>(triangles) * 3 * (wide() ? 4 : 2); }
    uint64_t paddedIndexBytes() const { return (indexBytes() + 3) / 4 * 4; }
};

// One level of detail of the file: its parts' nodes (the wood and the
// leaves, or the impostor) and their meshes.
struct LevelLayout {
    std::vector<std::pair<const char*, MeshLayout*>> parts;
};

// The scene is named apart from its root node, so a reader that puts both
// into one tree of names keeps the node's name as it is.
constexpr const char* kSceneName = "Scene";
constexpr const char* kRootName = "Tree";

// The nodes: the root "Tree" holds the nodes "Wood" and "Leaf" of a file of
// one level. With levels of detail it holds the node of the full model,
// "Tree_LOD0", whose "Wood" and "Leaf" are its meshes and whose MSFT_lod
// names the lighter levels' nodes, "Tree_LOD1" on, each with a "Wood" and
// "Leaf" of its own. Those are in no scene: a reader without MSFT_lod shows
// the full model alone, and one with it puts each level in its place.
std::string nodeList(const std::vector<LevelLayout>& levels, bool impostor) {
    int mesh_index = 0;
    auto part_nodes = [&](const LevelLayout& level) {
        std::string m;
        for (const auto& [name, mesh] : level.parts) {
            m += std::string(",{\"name\":\"") + name + '"';
            if (mesh->present())
                m += ",\"mesh\":" + std::to_string(mesh_index++);
            m += '}';
        }
        return m;
    };
    auto children = [](int first, std::size_t count) {
        std::string c = "\"children\":[";
        for (std::size_t i = 0; i < count; ++i)
            c += (i > 0 ? "," : "") + std::to_string(first + static_cast<int>(i));
        return c + "]";
    };
    std::string s = std::string("\"nodes\":[{\"name\":\"") + kRootName + "\",";
    if (levels.size() == 1)
        return s + children(1, levels[0].parts.size()) + "}" + part_nodes(levels[0]) + ']';

    // Each level's node, then its parts' nodes.
    std::vector<int> level_node;
    int node = 1;
    for (const LevelLayout& level : levels) {
        level_node.push_back(node);
        node += 1 + static_cast<int>(level.parts.size());
    }
    const int meshes = static_cast<int>(levels.size()) - (impostor ? 1 : 0);
    s += "\"children\":[1]}";
    for (std::size_t k = 0; k < levels.size(); ++k) {
        s += ",{\"name\":\"" + levelNodeName(static_cast<int>(k)) + "\"," +
             children(level_node[k] + 1, levels[k].parts.size());
        if (k == 0) {
            s += ",\"extensions\":{\"MSFT_lod\":{\"ids\":[";
            for (std::size_t j = 1; j < levels.size(); ++j)
                s += (j > 1 ? "," : "") + std::to_string(level_node[j]);
            s += "]}},\"extras\":{\"MSFT_screencoverage\":[";
            for (std::size_t j = 0; j < levels.size(); ++j) {
                if (j > 0)
                    s += ',';
                appendNumber(s, levelScreenCoverage(static_cast<int>(j), meshes, impostor));
            }
            s += "]}";
        }
        s += '}' + part_nodes(levels[k]);
    }
    return s + ']';
}

// The wind's attributes, their accessors from `first` on in this order.
std::string windAttributes(int first, bool parent_pivot) {
    return ",\"COLOR_0\":" + std::to_string(first) + ",\"_PIVOT\":" + std::to_string(first + 1) +
           (parent_pivot ? ",\"_PARENT_PIVOT\":" + std::to_string(first + 2) : std::string());
}

// With `fixed`, the counts, lengths, offsets and bounds at their fixed
// widths.
std::string jsonChunk(const std::vector<LevelLayout>& levels, const MeshLayout* impostor,
                      const std::vector<PictureLayout>& pictures, uint64_t bin_bytes,
                      bool fixed = false) {
    std::string s;
    s += "{\"asset\":{\"version\":\"2.0\",\"generator\":\"Vimble\"},";
    if (levels.size() > 1)
        s += std::string("\"extensionsUsed\":[\"MSFT_lod\"") +
             (impostor ? ",\"KHR_materials_unlit\"" : "") + "],";
    s += std::string("\"scene\":0,\"scenes\":[{\"name\":\"") + kSceneName + "\",\"nodes\":[0]}],";
    s += nodeList(levels, impostor != nullptr);

    // The meshes of every level in order, each that has triangles.
    std::vector<const MeshLayout*> meshes;
    for (const LevelLayout& level : levels)
        for (const auto& part : level.parts)
            if (part.second->present())
                meshes.push_back(part.second);

    // The pictures' views come first, as the pictures open the binary chunk.
    std::string mesh_list, views, accessors, materials, images, textures;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const PictureLayout& p = pictures[i];
        if (i > 0) {
            views += ',';
            images += ',';
            textures += ',';
        }
        views += "{\"buffer\":0,\"byteOffset\":" + countText(p.offset, fixed) +
                 ",\"byteLength\":" + countText(p.bytes(), fixed) + "}";
        images += std::string("{\"name\":\"") + p.name + "\",\"bufferView\":" + std::to_string(i) +
                  ",\"mimeType\":\"image/png\"}";
        textures += "{\"sampler\":" + std::to_string(p.repeat ? 0 : 1) +
                    ",\"source\":" + std::to_string(i) + "}";
    }
    // The full model's meshes each have their material, in the same place
    // of its list; the lighter levels' share them, and the impostor has
    // its own after them.
    std::vector<const MeshLayout*> material_meshes;
    for (const auto& part : levels[0].parts)
        material_meshes.push_back(part.second);
    if (impostor)
        material_meshes.push_back(impostor);
    for (const MeshLayout* m : material_meshes) {
        if (!m->present())
            continue;
        if (!materials.empty())
            materials += ',';
        appendMaterial(materials, m->material);
    }
    int view = static_cast<int>(pictures.size());
    int accessor = 0;
    for (const MeshLayout* mesh : meshes) {
        const MeshLayout& m = *mesh;
        if (!mesh_list.empty()) {
            mesh_list += ',';
            accessors += ',';
        }
        if (!views.empty())
            views += ',';
        // POSITION, NORMAL, TEXCOORD_0 and the indices, with TANGENT after
        // the indices where there is one.
        const int a = accessor;
        mesh_list += "{\"name\":\"" + m.name +
                     "\",\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(a) +
                     ",\"NORMAL\":" + std::to_string(a + 1) +
                     (m.tangents ? ",\"TANGENT\":" + std::to_string(a + 4) : std::string()) +
                     ",\"TEXCOORD_0\":" + std::to_string(a + 2) +
                     (m.wind ? windAttributes(a + 4 + (m.tangents ? 1 : 0), m.parent_pivot)
                             : std::string()) +
                     "},\"indices\":" + std::to_string(a + 3) +
                     ",\"material\":" + std::to_string(m.material_index) + "}]}";
        views += "{\"buffer\":0,\"byteOffset\":" + countText(m.vertex_offset, fixed) +
                 ",\"byteLength\":" + countText(m.vertexBytes(), fixed) +
                 ",\"byteStride\":" + std::to_string(m.stride()) +
                 ",\"target\":" + std::to_string(kTargetArrayBuffer) + "},";
        views += "{\"buffer\":0,\"byteOffset\":" + countText(m.index_offset, fixed) +
                 ",\"byteLength\":" + countText(m.indexBytes(), fixed) +
                 ",\"target\":" + std::to_string(kTargetElementArrayBuffer) + "}";
        const std::string count = countText(static_cast<uint64_t>(m.vertices), fixed);
        const std::string vertex_view = std::to_string(view);
        accessors += "{\"bufferView\":" + vertex_view +
                     ",\"componentType\":" + std::to_string(kComponentFloat) +
                     ",\"count\":" + count + ",\"type\":\"VEC3\",\"min\":";
        appendVec(accessors, m.min, fixed);
        accessors += ",\"max\":";
        appendVec(accessors, m.max, fixed);
        accessors += "},{\"bufferView\":" + vertex_view +
                     ",\"byteOffset\":12,\"componentType\":" + std::to_string(kComponentFloat) +
                     ",\"count\":" + count + ",\"type\":\"VEC3\"},{\"bufferView\":" + vertex_view +
                     ",\"byteOffset\":" + std::to_string(m.texOffset()) +
                     ",\"componentType\":" + std::to_string(kComponentFloat) +
                     ",\"count\":" + count + ",\"type\":\"VEC2\"},";
        accessors += "{\"bufferView\":" + std::to_string(view + 1) + ",\"componentType\":" +
                     std::to_string(m.wide() ? kComponentUnsignedInt : kComponentUnsignedShort) +
                     ",\"count\":" + countText(static_cast<uint64_t>(m.triangles * 3), fixed) +
                     ",\"type\":\"SCALAR\"}";
        accessor += 4;
        if (m.tangents) {
            accessors += ",{\"bufferView\":" + vertex_view +
                         ",\"byteOffset\":24,\"componentType\":" + std::to_string(kComponentFloat) +
                         ",\"count\":" + count + ",\"type\":\"VEC4\"}";
            ++accessor;
        }
        if (m.wind) {
            // After the texture coordinates: the colour, then the pivots.
            const uint32_t at = m.texOffset() + 8;
            accessors += ",{\"bufferView\":" + vertex_view +
                         ",\"byteOffset\":" + std::to_string(at) +
                         ",\"componentType\":" + std::to_string(kComponentUnsignedByte) +
                         ",\"normalized\":true,\"count\":" + count + ",\"type\":\"VEC4\"}";
            const int pivots = m.parent_pivot ? 2 : 1;
            for (int i = 0; i < pivots; ++i)
                accessors += ",{\"bufferView\":" + vertex_view + ",\"byteOffset\":" +
                             std::to_string(at + 4 + 12 * static_cast<uint32_t>(i)) +
                             ",\"componentType\":" + std::to_string(kComponentFloat) +
                             ",\"count\":" + count + ",\"type\":\"VEC3\"}";
            accessor += 1 + pivots;
        }
        view += 2;
    }
    if (!mesh_list.empty()) {
        s += ",\"meshes\":[" + mesh_list + "],\"materials\":[" + materials + "]";
        if (!pictures.empty()) {
            s += ",\"textures\":[" + textures + "],\"images\":[" + images + "]";
            s += ",\"samplers\":[{\"magFilter\":" + std::to_string(kFilterLinear) +
                 ",\"minFilter\":" + std::to_string(kFilterLinearMipmapLinear) +
                 ",\"wrapS\":" + std::to_string(kWrapRepeat) +
                 ",\"wrapT\":" + std::to_string(kWrapRepeat) +
                 "},{\"magFilter\":" + std::to_string(kFilterLinear) +
                 ",\"minFilter\":" + std::to_string(kFilterLinearMipmapLinear) +
                 ",\"wrapS\":" + std::to_string(kWrapClampToEdge) +
                 ",\"wrapT\":" + std::to_string(kWrapClampToEdge) + "}]";
        }
        s += ",\"buffers\":[{\"byteLength\":" + countText(bin_bytes, fixed) + "}]";
        s += ",\"bufferViews\":[" + views + "],\"accessors\":[" + accessors + "]";
    }
    s += '}';
    // The chunk is padded with spaces to a multiple of four bytes.
    while (s.size() % 4 != 0)
        s += ' ';
    return s;
}

// The leaf triangles: every leaf its outline's triangles over its own
// points. They follow from the counts alone; a job makes those of `leaves`
// leaves from `first`.
void putLeafIndices(ByteBlock& block, int64_t first, int64_t leaves, int points,
                    const std::vector<OutlineTriangle>& triangles, bool wide) {
    assert(static_cast<int>(triangles.size()) == std::max(points - 2, 0));
    BinaryOut out(block);
    for (int64_t q = first; q < first + leaves; ++q) {
        const int64_t base = q * points;
        for (const OutlineTriangle& t : triangles)
            for (const int corner : t)
                out.index(base + corner, wide);
    }
}

constexpr int64_t kLeavesPerIndexBlock = 1 << 14;

// The box of a mesh as the file's points have it. A point beyond a float
// is found here, before the file has any data.
void setBounds(MeshLayout& m, const Box& box, double foot, const char* part) {
    if (!m.present())
        return;
    m.min = filePoint(box.min, foot, part);
    m.max = filePoint(box.max, foot, part);
}

// A lighter level's mesh laid out as the file holds it: its counts, and
// its bounds from its own points.
void layLighterMesh(MeshLayout& m, const LodMesh& mesh, double foot, const char* part) {
    m.lighter = &mesh;
    m.vertices = static_cast<int64_t>(mesh.vertices.size());
    m.triangles = mesh.triangles();
    Box box;
    for (const LodVertex& v : mesh.vertices)
        box.add(gltfAxes(v.position));
    setBounds(m, box, foot, part);
}

Vec3 unitAxes(const std::array<float, 3>& n) {
    return {n[0], n[2], -n[1]};
}

constexpr std::size_t kLighterVerticesPerBlock = 1 << 13;
constexpr std::size_t kLighterIndicesPerBlock = 1 << 16;

// The vertices [first, end) of a lighter level's mesh, with their wind
// where the mesh has it. The impostor's quads have none, as they show the
// whole tree: under wind they hold still as the trunk's foot does, with
// their pivots at the file's origin.
void putLighterVertices(ByteBlock& block, const MeshLayout& m, std::size_t first, std::size_t end,
                        double foot, const char* part, WindLayout layout) {
    assert(m.lighter);
    const LodMesh& mesh = *m.lighter;
    assert(mesh.wind.empty() || mesh.wind.size() == mesh.vertices.size());
    BinaryOut out(block);
    FileWind still;
    still.colour = fileColour(WindChannels{}, layout);
    // Neighbouring corners mostly share their branch or leaf, whose pivots
    // are turned into the file's axes once.
    FileWind last = still;
    uint32_t last_source = std::numeric_limits<uint32_t>::max();
    for (std::size_t i = first; i < end; ++i) {
        const LodVertex& v = m.lighter->vertices[i];
        const Vec3 position = filePoint(gltfAxes(v.position), foot, part);
        const std::array<float, 2> tex{v.uv[0], 1 - v.uv[1]};
        if (m.tangents)
            out.vertex(position, unitAxes(v.normal), unitAxes(v.tangent), tex);
        else
            out.vertex(position, unitAxes(v.normal), tex);
        if (!m.wind)
            continue;
        if (mesh.wind.empty()) {
            out.wind(still, m.parent_pivot);
            continue;
        }
        const WindVertex w = mesh.windOf(i);
        if (mesh.wind[i].source == last_source)
            last.colour = fileColour(w.channels, layout);
        else
            last = fileWind(w, layout, m.parent_pivot, foot, part);
        last_source = mesh.wind[i].source;
        out.wind(last, m.parent_pivot);
    }
}

void putLighterIndices(ByteBlock& block, const MeshLayout& m, std::size_t first, std::size_t end) {
    BinaryOut out(block);
    for (std::size_t i = first; i < end; ++i)
        out.index(m.lighter->indices[i], m.wide());
}

// The file's two meshes of the full model, laid out from the counts: the
// wood's from the mesh source, its triangles and the leaves as given.
struct FullModel {
    MeshLayout wood{"Wood", {"Bark", kBarkColour, 0.9, false}};
    MeshLayout leaf{"Leaf", {"Leaf", kLeafColour, 0.6, true}};

    FullModel(const MeshSource& source, bool wind, bool parent_pivots, int64_t wood_triangles,
              int64_t leaf_total) {
        wood.wind = wind;
        wood.parent_pivot = parent_pivots;
        wood.vertices = static_cast<int64_t>(source.woodVertexCount()) + source.seamCorners() +
                        2 * source.capCorners();
        wood.triangles = wood_triangles;
        leaf.part = kLeafPart;
        leaf.wind = wind;
        leaf.parent_pivot = parent_pivots;
        const int points = source.leafPoints();
        leaf.vertices = points * leaf_total;
        leaf.triangles = leaf_total * std::max(points - 2, 0);
    }
};

// The pictures of the meshes that are there, in the order the binary chunk
// holds them; gives the meshes their textures (and the wood its tangents
// where the bark has a normal map).
std::vector<PictureLayout> pictureListFor(MeshLayout& wood, MeshLayout& leaf,
                                          const ModelPictures& pictures) {
    std::vector<PictureLayout> picture_list;
    if (wood.present()) {
        wood.material.colour_texture = static_cast<int>(picture_list.size());
        picture_list.push_back({"Bark", &pictures.bark, true});
        if (!pictures.bark_normal.empty()) {
            wood.material.normal_texture = static_cast<int>(picture_list.size());
            picture_list.push_back({"Bark normals", &pictures.bark_normal, true});
            // A normal map needs the directions its picture runs in.
            wood.tangents = true;
        }
    }
    if (leaf.present() && !pictures.leaf.empty()) {
        leaf.material.colour_texture = static_cast<int>(picture_list.size());
        leaf.material.alpha_mask = true;
        picture_list.push_back({"Leaf", &pictures.leaf, false});
    }
    leaf.material_index = wood.present() ? 1 : 0;
    return picture_list;
}

LevelLayout partsOf(const MeshSource& source, MeshLayout& wood, MeshLayout& leaf) {
    LevelLayout level;
    level.parts.push_back({"Wood", &wood});
    if (source.hasLeaves())
        level.parts.push_back({"Leaf", &leaf});
    return level;
}

// Places the meshes of every level in the binary chunk, in order, and the
// pictures after them: they are made beside the first meshes, and wanted
// only once those are written. Returns the chunk's length.
uint64_t layBinaryChunk(const std::vector<LevelLayout>& levels,
                        std::vector<PictureLayout>& pictures) {
    uint64_t offset = 0;
    for (const LevelLayout& level : levels)
        for (const auto& part : level.parts) {
            MeshLayout& m = *part.second;
            if (!m.present())
                continue;
            m.vertex_offset = offset;
            offset += m.vertexBytes();
            m.index_offset = offset;
            offset += m.paddedIndexBytes();
        }
    for (PictureLayout& p : pictures) {
        p.offset = offset;
        offset += p.paddedBytes();
    }
    return offset;
}

void writePictures(SafeFileWriter& file, const std::vector<PictureLayout>& pictures) {
    for (const PictureLayout& p : pictures) {
        file.write(p.png->data(), p.png->size());
        const char zero[4] = {};
        file.write(zero, p.paddedBytes() - p.bytes());
    }
}

// What both ways of writing the full model take.
struct GlbInput {
    MeshSource& source;
    const PlantOptions& options;
    const LeafTex& leaf_tex;
    const std::vector<OutlineTriangle>& leaf_triangles;
    double foot;
    const TreeWind* wind_of;
    WindLayout wind_layout;
    bool parent_pivots;
    unsigned workers;
};

// A file of one level written without measuring the tree first: the meshes
// open the binary chunk, the pictures follow them, and the JSON goes into
// room kept at the file's start, its numbers that only the data tells at
// their fixed widths. The bounds are gathered as the vertices are made, the
// wood's triangles as its indices are. Returns false, the file to be given
// up, for a tree that turns out otherwise than its counts foretold (a wood
// of no triangles, leaves that none of the twigs grew), which the header
// first then writes.
bool writeMeshesFirst(SafeFileWriter& file, const GlbInput& in,
                      const std::function<const ModelPictures&()>& pictures_now) {
    MeshSource& source = in.source;
    const bool with_wind = in.wind_of != nullptr;
    // The plan: the wood has triangles if it has vertices, and there are
    // leaves if the tree has them; the pictures are those the options ask
    // for. The numbers of the room's JSON are placeholders at their widths.
    FullModel plan(source, with_wind, in.parent_pivots, 1, source.hasLeaves() ? 1 : 0);
    ModelPictures planned_pictures;
    const std::vector<uint8_t> some_picture(1);
    planned_pictures.bark = some_picture;
    if (!in.options.bark)
        planned_pictures.bark_normal = some_picture;
    if (source.hasLeaves())
        planned_pictures.leaf = some_picture;
    const std::vector<PictureLayout> planned_list =
        pictureListFor(plan.wood, plan.leaf, planned_pictures);
    if (!plan.wood.present() && !plan.leaf.present())
        return false;
    const std::string room =
        jsonChunk({partsOf(source, plan.wood, plan.leaf)}, nullptr, planned_list, 0, true);
    // A wood beyond a glb's length alone is told of by the header first,
    // before any data.
    if (28 + room.size() + plan.wood.vertexBytes() > std::numeric_limits<uint32_t>::max())
        return false;
    file.write(std::string(28 + room.size(), ' '));

    std::mutex box_mutex;
    Box wood_box;
    Box leaf_box;
    std::atomic<int64_t> wood_triangles = 0;
    int64_t leaf_total = 0;
    {
        LeafSpool leaf_spool;
        BlockPipeline pipeline(
            [&file](const ByteBlock& b) { file.write(b.data(), b.size()); }, in.workers,
            [&leaf_spool](const ByteBlock& b) { leaf_spool.write(b.data(), b.size()); });
        pipeline.stopWhen(in.options.cancel);
        const unsigned vertex_parts =
            (plan.wood.present() ? unsigned{kWoodCorners} : 0u) |
            (plan.leaf.present() ? unsigned{kLeaves} : 0u) |
            (plan.leaf.present() && with_wind ? unsigned{kLeafAnchors} : 0u);
        source.walkInRuns(
            vertex_parts, pipeline,
            [&in, tangents = plan.wood.tangents, &box_mutex, &wood_box, &leaf_box](
                MeshRun& run, ByteBlock& out, ByteBlock& side) {
                MeshVertices vertices(out, side, in.foot, in.leaf_tex, tangents, in.wind_of,
                                      in.wind_layout, in.parent_pivots);
                vertices.measure = true;
                run.walk(vertices);
                const std::lock_guard lock(box_mutex);
                wood_box.add(vertices.wood_box);
                leaf_box.add(vertices.leaf_box);
            },
            runCornersFor(plan.wood.stride() + plan.leaf.stride() / 4));
        leaf_total = source.leafTotal();
        ByteBlock padding;
        if (plan.wood.present()) {
            source.walkInRuns(
                0, pipeline,
                [wide = plan.wood.wide(), &wood_triangles](MeshRun& run, ByteBlock& out,
                                                           ByteBlock&) {
                    WoodIndices indices(out, wide, run.place());
                    run.walk(indices);
                    wood_triangles += indices.triangles;
                },
                runCornersFor(6 * sizeof(uint32_t)));
            // The padding after the indices follows from their count.
            pipeline.drain();
            const FullModel counted(source, with_wind, in.parent_pivots, wood_triangles, 0);
            BinaryOut(padding).zeros(counted.wood.paddedIndexBytes() - counted.wood.indexBytes());
            pipeline.submitBytes(padding);
        }
        if (plan.leaf.present()) {
            pipeline.drain();
            leaf_spool.copyTo(pipeline);
            const FullModel counted(source, with_wind, in.parent_pivots, 0, leaf_total);
            const int points = source.leafPoints();
            for (int64_t q = 0; q < leaf_total; q += kLeavesPerIndexBlock)
                pipeline.submit([q, n = std::min(kLeavesPerIndexBlock, leaf_total - q), points,
                                 &triangles = in.leaf_triangles,
                                 wide = counted.leaf.wide()](ByteBlock& out) {
                    putLeafIndices(out, q, n, points, triangles, wide);
                });
            BinaryOut(padding).zeros(counted.leaf.paddedIndexBytes() - counted.leaf.indexBytes());
            pipeline.submitBytes(padding);
        }
        pipeline.drain();
    }

    // The meshes as they came out, and their pictures after them.
    FullModel made(source, with_wind, in.parent_pivots, wood_triangles, leaf_total);
    const ModelPictures& pictures = pictures_now();
    std::vector<PictureLayout> picture_list = pictureListFor(made.wood, made.leaf, pictures);
    if (made.wood.present() != plan.wood.present() || made.leaf.present() != plan.leaf.present() ||
        made.wood.tangents != plan.wood.tangents)
        return false;
    setBounds(made.wood, wood_box, in.foot, kWoodPart);
    setBounds(made.leaf, leaf_box, in.foot, kLeafPart);
    const std::vector<LevelLayout> level_list{partsOf(source, made.wood, made.leaf)};
    const uint64_t bin_bytes = layBinaryChunk(level_list, picture_list);
    const std::string json = jsonChunk(level_list, nullptr, picture_list, bin_bytes, true);
    if (json.size() != room.size())
        return false;
    const std::string header = glbHead(json, bin_bytes, "model");
    writePictures(file, picture_list);
    file.writeAt(0, header.data(), header.size());
    return true;
}

}  // namespace

void ExportGlb(const std::string& file_name, const SegmentList& segments, const LevelList& levels,
               const LeafShapes& shapes, Random& rnd, const PlantOptions& options,
               unsigned workers) {
    const TLeafShape* own_leaf = treeLeafShape(levels, shapes);
    // The pictures are made while the tree is measured.
    std::future<ModelPictures> pictures_made = startModelPictures(own_leaf, options);
    const LeafShapes meshed_shapes = leafShapesFor(levels, shapes, options.leaves);
    MeshSource source(segments, levels, meshed_shapes, rnd);
    std::optional<SafeFileWriter> glb(std::in_place, file_name);
    const TLeafShape* meshed_leaf = treeLeafShape(levels, meshed_shapes);
    const LeafTex leaf_tex = leafTexOf(meshed_leaf);
    const std::vector<OutlineTriangle> leaf_triangles =
        meshed_leaf ? outlineTriangles(*meshed_leaf) : std::vector<OutlineTriangle>{};
    const double foot = source.footHeight();
    // The wind data the meshes carry, worked out once for every walk and
    // every level, while the pictures are being made.
    const bool with_wind = options.wind.has_value();
    const bool parent_pivots = with_wind && options.parent_pivots;
    const WindLayout wind_layout = options.wind.value_or(WindLayout::kStandard);
    std::optional<TreeWind> tree_wind;
    if (with_wind)
        tree_wind.emplace(segments, levels);
    const TreeWind* wind_of = tree_wind ? &*tree_wind : nullptr;
    std::optional<ModelPictures> pictures_got;
    const std::function<const ModelPictures&()> pictures_now =
        [&pictures_got, &pictures_made]() -> const ModelPictures& {
        if (!pictures_got)
            pictures_got = pictures_made.get();
        return *pictures_got;
    };

    // A file of one level needs no walk before its data, as its header can
    // be written last; a pipe or a device takes its bytes in order.
    if (options.levels_of_detail <= 1 && !options.impostor && !glb->inPlace()) {
        const GlbInput in{source,  options,     leaf_tex,      leaf_triangles, foot,
                          wind_of, wind_layout, parent_pivots, workers};
        if (writeMeshesFirst(*glb, in, pictures_now)) {
            glb->commit();
            rnd = source.randomAfter();
            return;
        }
        glb.reset();
        glb.emplace(file_name);
    }
    SafeFileWriter& file = *glb;

    // With levels of detail, or into a pipe, the header comes first and
    // announces every count and every bound: a first walk measures them, on
    // every core, and the data follows from walks that mesh the same tree
    // again, straight into the file.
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
        measure.stopWhen(options.cancel);
        source.walkInRuns(
            kWoodPositions | kLeaves, measure,
            [](MeshRun& run, ByteBlock& out, ByteBlock&) {
                RunSurvey s;
                run.walk(s);
                out.append(&s.survey, sizeof s.survey);
            },
            kLongestRun);
        measure.drain();
    }
    const ModelPictures& pictures = pictures_now();

    // The lighter levels of detail are made from the same skeleton and
    // leaves, before the header that announces them; an impostor is
    // rendered from level 1, which a file of one level makes for it alone
    // (without wind, which only the file's levels carry).
    std::vector<LevelOfDetail> lighter;
    if (options.levels_of_detail > 1 || options.impostor) {
        lighter = buildLevelsOfDetail(segments, levels, shapes, rnd, options.leaves,
                                      std::max(options.levels_of_detail, 2), workers,
                                      options.levels_of_detail > 1 ? wind_of : nullptr);
        stopIfCancelled(options.cancel);
    }
    ImpostorLevel impostor;
    if (options.impostor) {
        impostor = makeImpostorLevel(segments, lighter.front(), pictures, false, workers);
        stopIfCancelled(options.cancel);
    }
    lighter.resize(static_cast<std::size_t>(options.levels_of_detail - 1));

    FullModel full(source, with_wind, parent_pivots, survey.wood_triangles, source.leafTotal());
    MeshLayout& wood = full.wood;
    MeshLayout& leaf = full.leaf;
    setBounds(wood, survey.wood_box, foot, kWoodPart);
    setBounds(leaf, survey.leaf_box, foot, kLeafPart);

    // The pictures of the meshes that are there end the binary chunk.
    std::vector<PictureLayout> picture_list = pictureListFor(wood, leaf, pictures);
    MeshLayout impostor_mesh{"Impostor", {"Impostor", kLeafColour, 1, true}};
    impostor_mesh.part = kImpostorPart;
    impostor_mesh.wind = with_wind;
    impostor_mesh.parent_pivot = parent_pivots;
    impostor_mesh.material_index = (wood.present() ? 1 : 0) + (leaf.present() ? 1 : 0);
    if (!impostor.empty()) {
        impostor_mesh.material.colour_texture = static_cast<int>(picture_list.size());
        impostor_mesh.material.alpha_mask = true;
        impostor_mesh.material.unlit = true;
        picture_list.push_back({"Impostor", &impostor.atlas, false});
        layLighterMesh(impostor_mesh, impostor.quads, foot, kImpostorPart);
    }

    // The lighter levels, in memory, after the full model; they share its
    // materials.
    std::vector<LevelLayout> level_list{partsOf(source, wood, leaf)};
    std::vector<MeshLayout> lighter_meshes;
    lighter_meshes.reserve(2 * lighter.size());
    for (std::size_t k = 0; k < lighter.size(); ++k) {
        const std::string suffix = "_LOD" + std::to_string(k + 1);
        MeshLayout& w = lighter_meshes.emplace_back(wood.name + suffix, wood.material);
        w.tangents = wood.tangents;
        w.wind = with_wind;
        w.parent_pivot = parent_pivots;
        w.material_index = wood.material_index;
        if (wood.present())
            layLighterMesh(w, lighter[k].wood, foot, kWoodPart);
        MeshLayout& l = lighter_meshes.emplace_back(leaf.name + suffix, leaf.material);
        l.material_index = leaf.material_index;
        l.part = kLeafPart;
        l.wind = with_wind;
        l.parent_pivot = parent_pivots;
        if (leaf.present())
            layLighterMesh(l, lighter[k].leaves, foot, kLeafPart);
        level_list.push_back(partsOf(source, w, l));
    }
    if (impostor_mesh.present())
        level_list.push_back({{{"Impostor", &impostor_mesh}}});

    const uint64_t bin_bytes = layBinaryChunk(level_list, picture_list);
    const std::string json = jsonChunk(
        level_list, impostor_mesh.present() ? &impostor_mesh : nullptr, picture_list, bin_bytes);
    file.write(glbHead(json, bin_bytes, "model"));
    if (bin_bytes > 0) {
        // The leaves' vertices come after the wood's triangles, but are made
        // on the walk of the wood's vertices: they wait in a spool.
        LeafSpool leaf_spool;
        BlockPipeline pipeline(
            [&file](const ByteBlock& b) { file.write(b.data(), b.size()); }, workers,
            [&leaf_spool](const ByteBlock& b) { leaf_spool.write(b.data(), b.size()); });
        pipeline.stopWhen(options.cancel);
        const unsigned vertex_parts = (wood.present() ? unsigned{kWoodCorners} : 0u) |
                                      (leaf.present() ? unsigned{kLeaves} : 0u) |
                                      (leaf.present() && with_wind ? unsigned{kLeafAnchors} : 0u);
        source.walkInRuns(
            vertex_parts, pipeline,
            [foot, &leaf_tex, tangents = wood.tangents, wind_of, wind_layout, parent_pivots](
                MeshRun& run, ByteBlock& out, ByteBlock& side) {
                MeshVertices vertices(out, side, foot, leaf_tex, tangents, wind_of, wind_layout,
                                      parent_pivots);
                run.walk(vertices);
            },
            runCornersFor(wood.stride() + leaf.stride() / 4));
        ByteBlock padding;
        if (wood.present()) {
            // The triangles draw nothing: a walk of their own costs little.
            source.walkInRuns(
                0, pipeline,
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
            const int points = source.leafPoints();
            for (int64_t q = 0; q < source.leafTotal(); q += kLeavesPerIndexBlock)
                pipeline.submit([q, n = std::min(kLeavesPerIndexBlock, source.leafTotal() - q),
                                 points, &leaf_triangles, wide = leaf.wide()](ByteBlock& out) {
                    putLeafIndices(out, q, n, points, leaf_triangles, wide);
                });
            BinaryOut(padding).zeros(leaf.paddedIndexBytes() - leaf.indexBytes());
            pipeline.submitBytes(padding);
        }
        std::vector<const MeshLayout*> from_memory;
        for (const MeshLayout& m : lighter_meshes)
            from_memory.push_back(&m);
        from_memory.push_back(&impostor_mesh);
        for (const MeshLayout* in_memory : from_memory) {
            const MeshLayout& m = *in_memory;
            if (!m.present())
                continue;
            const std::size_t vertices = m.lighter->vertices.size();
            const std::size_t indices = m.lighter->indices.size();
            for (std::size_t i = 0; i < vertices; i += kLighterVerticesPerBlock)
                pipeline.submit([&m, i, end = std::min(vertices, i + kLighterVerticesPerBlock),
                                 foot, wind_layout](ByteBlock& out) {
                    putLighterVertices(out, m, i, end, foot, m.part, wind_layout);
                });
            for (std::size_t i = 0; i < indices; i += kLighterIndicesPerBlock)
                pipeline.submit([&m, i, end = std::min(indices, i + kLighterIndicesPerBlock)](
                                    ByteBlock& out) { putLighterIndices(out, m, i, end); });
            BinaryOut(padding).zeros(m.paddedIndexBytes() - m.indexBytes());
            pipeline.submitBytes(padding);
        }
        pipeline.drain();
        writePictures(file, picture_list);
    }
    file.commit();
    rnd = source.randomAfter();
}

}  // namespace vimble
