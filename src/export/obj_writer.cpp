#include "export/obj_writer.h"

#include <cmath>
#include <vector>

#include "export/block_pipeline.h"
#include "export/cob_rows.h"
#include "export/mesh_source.h"
#include "export/model_materials.h"
#include "export/text_rows.h"
#include "tree/safe_file.h"

namespace vimble {

namespace {

// Corners (or leaf points) per block handed to the formatting threads.
constexpr std::size_t kBlockCorners = 2048;
// "f" and the longest corner "v/vt/vn" of three 64-bit numbers.
constexpr std::size_t kCornerMaxChars = 3 * (kIntegerMaxChars + 1);

char* putRow(char* out, std::string_view head, const TPoint3D& p) {
    out = putText(out, head);
    out = formatVertexRow(p, out);
    *out++ = '\n';
    return out;
}

char* putCorner(char* out, int64_t v, int64_t vt, int64_t vn) {
    *out++ = ' ';
    out = putWhole(out, v);
    *out++ = '/';
    out = putWhole(out, vt);
    *out++ = '/';
    return putWhole(out, vn);
}

constexpr std::size_t kRowMaxChars = 3 + kVertexRowMaxChars + 1;

// One branch and where its normals start: the normals of an object run
// ring corner by ring corner like its positions, but every branch adds
// the normals of its two caps after its rings.
struct ObjBranch {
    WoodBranch piece;
    int64_t first_normal = 0;  // 0-based

    void format(ByteBlock& out) const {
        const WoodBranch& w = piece;
        for (const TPoint3D& c : w.corners)
            out.endAt(putRow(out.room(kRowMaxChars), "v ", c));
        for (const TexCoord& t : w.tex) {
            char* p = putText(out.room(kRowMaxChars), "vt ");
            p = putReal(p, t.u);
            *p++ = ' ';
            p = putReal(p, t.v);
            *p++ = '\n';
            out.endAt(p);
        }
        for (const TPoint3D& n : w.outward)
            out.endAt(putRow(out.room(kRowMaxChars), "vn ", n));
        out.endAt(putRow(out.room(kRowMaxChars), "vn ", w.start_normal));
        out.endAt(putRow(out.room(kRowMaxChars), "vn ", w.end_normal));

        const int64_t rings = static_cast<int64_t>(w.corners.size());
        bool start = true;
        for (const BranchFace& f : w.faces) {
            // A cap of a tube without sides has no corners, which OBJ
            // cannot spell; it covers nothing.
            if (f.count == 0)
                continue;
            char* p = out.room(2 + f.count * kCornerMaxChars + 1);
            *p++ = 'f';
            const int64_t cap_normal = first_normal + rings + (start ? 1 : 2);
            for (const int32_t c : w.cornersOf(f)) {
                const int64_t v = w.base + c + 1;
                // Caps take the first texture vertex, (0, 0), as in COB.
                p = f.cap ? putCorner(p, v, 1, cap_normal)
                          : putCorner(p, v, v, first_normal + c + 1);
            }
            *p++ = '\n';
            out.endAt(p);
            if (f.cap)
                start = false;
        }
    }
};

struct ObjLeaves {
    std::vector<TPoint3D> points;
    int64_t first_leaf = 0;
    int points_per_leaf = 0;
    int64_t first_vertex = 0;  // 1-based index of the object's first vertex
    int64_t first_tex = 0;     // 1-based index of the shared texture vertices
    int64_t first_normal = 0;  // 1-based index of the object's first normal

    void format(ByteBlock& out) const {
        const auto m = static_cast<std::size_t>(points_per_leaf);
        for (std::size_t at = 0; at < points.size(); at += m) {
            const std::span<const TPoint3D> leaf(points.data() + at, m);
            for (const TPoint3D& p : leaf)
                out.endAt(putRow(out.room(kRowMaxChars), "v ", p));
            out.endAt(putRow(out.room(kRowMaxChars), "vn ", LeafNormal(leaf)));
            const int64_t q = first_leaf + static_cast<int64_t>(at / m);
            char* p = putText(out.room(2 + m * kCornerMaxChars + 1), "f");
            for (std::size_t j = 0; j < m; ++j)
                p = putCorner(p, first_vertex + q * points_per_leaf + static_cast<int64_t>(j),
                              first_tex + static_cast<int64_t>(j), first_normal + q);
            *p++ = '\n';
            out.endAt(p);
        }
    }
};

class WoodText final : public MeshVisitor {
  public:
    explicit WoodText(BlockPipeline& pipeline) : pipeline_(pipeline) {}
    void woodBranch(const WoodBranch& b) override {
        block_.push_back({b, normals_});
        normals_ += static_cast<int64_t>(b.corners.size()) + 2;
        corners_ += b.corners.size();
        if (corners_ >= kBlockCorners)
            flush();
    }
    void leaf(std::span<const TPoint3D>) override {}
    void flush() {
        if (block_.empty())
            return;
        pipeline_.submit([block = std::move(block_)](ByteBlock& out) {
            for (const ObjBranch& b : block)
                b.format(out);
        });
        block_ = {};
        corners_ = 0;
    }
    int64_t normals() const { return normals_; }

  private:
    BlockPipeline& pipeline_;
    std::vector<ObjBranch> block_;
    std::size_t corners_ = 0;
    int64_t normals_ = 0;
};

class LeafText final : public MeshVisitor {
  public:
    LeafText(BlockPipeline& pipeline, ObjLeaves frame) : pipeline_(pipeline), block_(frame) {}
    void woodBranch(const WoodBranch&) override {}
    void leaf(std::span<const TPoint3D> points) override {
        block_.points.insert(block_.points.end(), points.begin(), points.end());
        if (block_.points.size() >= kBlockCorners)
            flush();
    }
    void flush() {
        if (block_.points.empty())
            return;
        const int64_t leaves = static_cast<int64_t>(block_.points.size()) / block_.points_per_leaf;
        pipeline_.submit([block = block_](ByteBlock& out) { block.format(out); });
        block_.points.clear();
        block_.first_leaf += leaves;
    }

  private:
    BlockPipeline& pipeline_;
    ObjLeaves block_;
};

std::string materialLine(const char* key, const ModelColour& c) {
    std::string line = key;
    for (const double part : {c.r, c.g, c.b})
        line += " " + FormatCobReal(part);
    return line + "\n";
}

std::string materialText() {
    // MTL has no two-sided flag: the leaves' material differs only in colour
    // and sheen, and readers show both sides of an OBJ face anyway.
    return "# Vimble materials\n"
           "newmtl Bark\n" +
           materialLine("Ka", {0, 0, 0}) + materialLine("Kd", kBarkColour) +
           materialLine("Ks", {0.05, 0.05, 0.05}) +
           "Ns 10.000000\n"
           "d 1.000000\n"
           "illum 2\n"
           "\n"
           "newmtl Leaf\n" +
           materialLine("Ka", {0, 0, 0}) + materialLine("Kd", kLeafColour) +
           materialLine("Ks", {0.1, 0.1, 0.1}) +
           "Ns 40.000000\n"
           "d 1.000000\n"
           "illum 2\n";
}

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string MaterialFileFor(const std::string& obj_name) {
    const std::size_t slash = obj_name.find_last_of('/');
    const std::size_t dot = obj_name.find_last_of('.');
    const bool has_extension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (has_extension ? obj_name.substr(0, dot) : obj_name) + ".mtl";
}

void ExportObj(const std::string& file_name, const SegmentList& segments, const LevelList& levels,
               const LeafShapes& shapes, Random& rnd) {
    MeshSource source(segments, levels, shapes, rnd);
    const std::string mtl_name = MaterialFileFor(file_name);
    SafeFileWriter mtl(mtl_name);
    mtl.write(materialText());
    SafeFileWriter file(file_name);
    file.write("# Vimble tree\nmtllib " + baseNameOf(mtl_name) + "\no Wood\nusemtl Bark\n");

    int64_t wood_normals = 0;
    {
        BlockPipeline pipeline(file);
        WoodText wood(pipeline);
        // Leaves are placed on this walk too, for their draws, but written
        // after the whole wood by a second walk that places them again.
        source.walk(kWoodCorners | kWoodTex | kWoodFaces, wood);
        wood.flush();
        pipeline.drain();
        wood_normals = wood.normals();
    }

    if (source.hasLeaves()) {
        const int points = source.leafPoints();
        file.write("o Leaf\nusemtl Leaf\n");
        // One texture vertex per outline point, shared by all leaves.
        for (int j = 0; j < points; ++j) {
            const double angle = static_cast<double>(j) / points;
            file.write("vt " + FormatCobReal(std::cos(angle)) + " " +
                       FormatCobReal(std::sin(angle)) + "\n");
        }
        const int64_t wood_vertices = source.woodVertexCount();
        BlockPipeline pipeline(file);
        LeafText leaves(
            pipeline,
            ObjLeaves{{}, 0, points, wood_vertices + 1, wood_vertices + 1, wood_normals + 1});
        source.walk(kLeaves, leaves);
        leaves.flush();
        pipeline.drain();
    }
    mtl.commit();
    file.commit();
    rnd = source.randomAfter();
}

}  // namespace vimble
