#include "export/obj_writer.h"

#include <cmath>
#include <optional>

#include "export/block_pipeline.h"
#include "export/cob_rows.h"
#include "export/leaf_spool.h"
#include "export/mesh_source.h"
#include "export/model_materials.h"
#include "export/text_rows.h"
#include "tree/safe_file.h"

namespace vimble {

namespace {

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

// A ring corner's v, vt and vn rows and its side face take about 150 bytes.
constexpr int64_t kBytesPerCorner = 150;

// The rows of a run of branches. The normals of an object run ring corner
// by ring corner like its positions, but every branch adds the normals of
// its two caps after its rings.
class WoodRows {
  public:
    WoodRows(ByteBlock& out, const BranchRun& run)
        : out_(out), first_normal_(run.corners_before + 2 * run.branches_before) {}

    void branch(const WoodBranch& w) {
        for (const TPoint3D& c : w.corners)
            out_.endAt(putRow(out_.room(kRowMaxChars), "v ", c));
        for (const TexCoord& t : w.tex) {
            char* p = putText(out_.room(kRowMaxChars), "vt ");
            p = putReal(p, t.u);
            *p++ = ' ';
            p = putReal(p, t.v);
            *p++ = '\n';
            out_.endAt(p);
        }
        for (const TPoint3D& n : w.outward)
            out_.endAt(putRow(out_.room(kRowMaxChars), "vn ", n));
        out_.endAt(putRow(out_.room(kRowMaxChars), "vn ", w.start_normal));
        out_.endAt(putRow(out_.room(kRowMaxChars), "vn ", w.end_normal));

        const int64_t rings = static_cast<int64_t>(w.corners.size());
        bool start = true;
        for (const BranchFace& f : w.faces) {
            // A cap of a tube without sides has no corners, which OBJ
            // cannot spell; it covers nothing.
            if (f.count == 0)
                continue;
            char* p = out_.room(2 + f.count * kCornerMaxChars + 1);
            *p++ = 'f';
            const int64_t cap_normal = first_normal_ + rings + (start ? 1 : 2);
            for (const int32_t c : w.cornersOf(f)) {
                const int64_t v = w.base + c + 1;
                // Caps take the first texture vertex, (0, 0), as in COB.
                p = f.cap ? putCorner(p, v, 1, cap_normal)
                          : putCorner(p, v, v, first_normal_ + c + 1);
            }
            *p++ = '\n';
            out_.endAt(p);
            if (f.cap)
                start = false;
        }
        first_normal_ += rings + 2;
    }

  private:
    ByteBlock& out_;
    int64_t first_normal_;  // 0-based, of the branch's first corner
};

// Where the leaf object's numbers start in the file, 1-based.
struct LeafFrame {
    int points_per_leaf = 0;
    int64_t first_vertex = 0;  // the object's first vertex
    int64_t first_tex = 0;     // the shared texture vertices
    int64_t first_normal = 0;  // the object's first normal
};

class LeafRows {
  public:
    LeafRows(ByteBlock& out, const LeafFrame& frame, const BranchRun& run)
        : out_(out), frame_(frame), leaf_(run.leaves_before) {}

    void leaf(std::span<const TPoint3D> points) {
        const std::size_t m = points.size();
        for (const TPoint3D& p : points)
            out_.endAt(putRow(out_.room(kRowMaxChars), "v ", p));
        out_.endAt(putRow(out_.room(kRowMaxChars), "vn ", LeafNormal(points)));
        char* p = putText(out_.room(2 + m * kCornerMaxChars + 1), "f");
        for (std::size_t j = 0; j < m; ++j)
            p = putCorner(
                p, frame_.first_vertex + leaf_ * frame_.points_per_leaf + static_cast<int64_t>(j),
                frame_.first_tex + static_cast<int64_t>(j), frame_.first_normal + leaf_);
        *p++ = '\n';
        out_.endAt(p);
        ++leaf_;
    }

  private:
    ByteBlock& out_;
    LeafFrame frame_;
    int64_t leaf_;  // 0-based, in the whole object
};

// A run's wood rows for the file and its leaf rows for the spool.
struct MeshRows final : MeshVisitor {
    WoodRows& wood;
    LeafRows& leaves;
    MeshRows(WoodRows& w, LeafRows& l) : wood(w), leaves(l) {}
    void woodBranch(const WoodBranch& b) override { wood.branch(b); }
    void leaf(std::span<const TPoint3D> points) override { leaves.leaf(points); }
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
               const LeafShapes& shapes, Random& rnd, unsigned workers) {
    MeshSource source(segments, levels, shapes, rnd);
    const std::string mtl_name = MaterialFileFor(file_name);
    SafeFileWriter mtl(mtl_name);
    mtl.write(materialText());
    SafeFileWriter file(file_name);
    file.write("# Vimble tree\nmtllib " + baseNameOf(mtl_name) + "\no Wood\nusemtl Bark\n");

    // The leaves are made on the walk of the wood, where their draws fall,
    // and their rows wait in a spool until the wood object is complete.
    std::optional<LeafSpool> spool;
    if (source.hasLeaves())
        spool.emplace();
    const int points = source.leafPoints();
    const int64_t wood_vertices = source.woodVertexCount();
    const int64_t wood_normals = wood_vertices + 2 * source.branchCount();
    const LeafFrame frame{points, wood_vertices + 1, wood_vertices + 1, wood_normals + 1};
    BlockPipeline pipeline([&file](const ByteBlock& b) { file.write(b.data(), b.size()); }, workers,
                           [&spool](const ByteBlock& b) { spool->write(b.data(), b.size()); });
    source.walkInRuns(
        kWoodCorners | kWoodTex | kWoodFaces | kLeaves, pipeline,
        [&frame](MeshRun& run, ByteBlock& out, ByteBlock& side) {
            WoodRows wood(out, run.place());
            LeafRows leaves(side, frame, run.place());
            MeshRows rows{wood, leaves};
            run.walk(rows);
        },
        runCornersFor(kBytesPerCorner));

    if (source.hasLeaves()) {
        ByteBlock text;
        text.append("o Leaf\nusemtl Leaf\n");
        // One texture vertex per outline point, shared by all leaves.
        for (int j = 0; j < points; ++j) {
            const double angle = static_cast<double>(j) / points;
            text.append("vt " + FormatCobReal(std::cos(angle)) + " " +
                        FormatCobReal(std::sin(angle)) + "\n");
        }
        pipeline.submitBytes(text);
        // The spool's last rows come with the wood's last blocks.
        pipeline.drain();
        spool->copyTo(pipeline);
    }
    pipeline.drain();
    mtl.commit();
    file.commit();
    rnd = source.randomAfter();
}

}  // namespace vimble
