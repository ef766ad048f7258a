#include "export/formats/dxf_writer.h"

#include <array>

#include "export/mesh/block_pipeline.h"
#include "export/mesh/mesh_source.h"
#include "export/pictures/model_pictures.h"
#include "export/formats/text_rows.h"
#include "tree/safe_file.h"

namespace vimble {

namespace {

// The drawing's frame: the version (R12), and the two layers with their
// colours from AutoCAD's palette (34 a bark brown, 3 green).
constexpr std::string_view kHead =
    "  0\nSECTION\n  2\nHEADER\n"
    "  9\n$ACADVER\n  1\nAC1009\n"
    "  0\nENDSEC\n"
    "  0\nSECTION\n  2\nTABLES\n"
    "  0\nTABLE\n  2\nLAYER\n 70\n2\n"
    "  0\nLAYER\n  2\nWOOD\n 70\n0\n 62\n34\n  6\nCONTINUOUS\n"
    "  0\nLAYER\n  2\nLEAF\n 70\n0\n 62\n3\n  6\nCONTINUOUS\n"
    "  0\nENDTAB\n"
    "  0\nENDSEC\n"
    "  0\nSECTION\n  2\nENTITIES\n";
constexpr std::string_view kTail = "  0\nENDSEC\n  0\nEOF\n";

constexpr std::string_view kCornerCodes[4][3] = {
    {" 10\n", " 20\n", " 30\n"},
    {" 11\n", " 21\n", " 31\n"},
    {" 12\n", " 22\n", " 32\n"},
    {" 13\n", " 23\n", " 33\n"},
};
constexpr std::size_t kFaceMaxChars = 32 + 12 * (5 + kNumberMaxChars + 1);

// One 3DFACE; a triangle repeats its third corner as the fourth.
void putFace(ByteBlock& out, std::string_view layer, const TPoint3D& a, const TPoint3D& b,
             const TPoint3D& c, const TPoint3D& d) {
    char* p = putText(out.room(kFaceMaxChars), "  0\n3DFACE\n  8\n");
    p = putText(p, layer);
    const TPoint3D* corners[4] = {&a, &b, &c, &d};
    for (std::size_t i = 0; i < 4; ++i) {
        const double xyz[3] = {corners[i]->X, corners[i]->Y, corners[i]->Z};
        for (std::size_t k = 0; k < 3; ++k) {
            p = putText(p, kCornerCodes[i][k]);
            p = putReal(p, xyz[k]);
            *p++ = '\n';
        }
    }
    out.endAt(p);
}

// A polygon as 3DFACEs: itself when it has three or four corners, else a
// fan of triangles from its first corner. Fewer than three corners cover
// nothing and give no face.
template <class CornerAt>
void putPolygon(ByteBlock& out, std::string_view layer, std::size_t n, CornerAt&& at) {
    if (n == 3 || n == 4) {
        putFace(out, layer, at(0), at(1), at(2), at(n - 1));
        return;
    }
    for (std::size_t j = 1; j + 1 < n; ++j)
        putFace(out, layer, at(0), at(j), at(j + 1), at(j + 1));
}

// A 3DFACE of four corners takes about 240 bytes, and there is about one
// per ring corner.
constexpr int64_t kBytesPerCorner = 240;

constexpr std::string_view kWoodLayer = "WOOD\n";
constexpr std::string_view kLeafLayer = "LEAF\n";

// The faces of a run of branches, each after the leaves made at its start:
// a drawing does not care for the order of its entities, so wood and
// leaves come out of one walk.
class DrawingFaces final : public MeshVisitor {
  public:
    explicit DrawingFaces(ByteBlock& out) : out_(out) {}
    void leaf(std::span<const TPoint3D> points) override {
        putPolygon(out_, kLeafLayer, points.size(), [&](std::size_t i) { return points[i]; });
    }
    void woodBranch(const WoodBranch& b) override {
        for (const BranchFace& f : b.faces) {
            const auto corners = b.cornersOf(f);
            putPolygon(out_, kWoodLayer, corners.size(), [&](std::size_t i) {
                return b.corners[static_cast<std::size_t>(corners[i])];
            });
        }
    }

  private:
    ByteBlock& out_;
};

}  // namespace

void ExportDxf(const std::string& file_name, const SegmentList& segments, const LevelList& levels,
               const LeafShapes& shapes, Random& rnd, const PlantOptions& options,
               unsigned workers) {
    const LeafShapes meshed_shapes = leafShapesFor(levels, shapes, options.leaves);
    MeshSource source(segments, levels, meshed_shapes, rnd);
    SafeFileWriter file(file_name);
    file.write(kHead);
    {
        BlockPipeline pipeline(file, workers);
        pipeline.stopWhen(options.cancel);
        source.walkInRuns(
            kWoodCorners | kWoodFaces | kLeaves, pipeline,
            [](MeshRun& run, ByteBlock& out, ByteBlock&) {
                DrawingFaces faces(out);
                run.walk(faces);
            },
            runCornersFor(kBytesPerCorner));
        pipeline.drain();
    }
    file.write(kTail);
    file.commit();
    rnd = source.randomAfter();
}

}  // namespace vimble
