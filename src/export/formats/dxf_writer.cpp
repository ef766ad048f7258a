#include "export/formats/dxf_writer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "export/formats/text_rows.h"
#include "export/mesh/block_pipeline.h"
#include "export/mesh/mesh_source.h"
#include "export/mesh/outline_triangles.h"
#include "export/pictures/model_pictures.h"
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

// The group codes of the corners' coordinates, " 10\n" to " 33\n".
constexpr std::size_t kCodeChars = 4;
constexpr char kCornerCodes[4][3][kCodeChars + 1] = {
    {" 10\n", " 20\n", " 30\n"},
    {" 11\n", " 21\n", " 31\n"},
    {" 12\n", " 22\n", " 32\n"},
    {" 13\n", " 23\n", " 33\n"},
};
constexpr std::size_t kFaceMaxChars = 32 + 12 * (kCodeChars + kNumberMaxChars + 1);

// The text of a corner's coordinates. Every corner of the wood belongs to
// four faces and every leaf point to several triangles, so each is spelled
// once and copied into every face it belongs to. Nearly every real fits in
// kShortReal characters (below 1E8); one that does not is spelled in the
// face itself.
constexpr std::size_t kShortReal = 16;
constexpr uint8_t kSpelledInFace = 0xFF;
struct CornerText {
    char text[3][kShortReal];
    uint8_t size[3];
};

class CornerTexts {
  public:
    void spell(std::span<const TPoint3D> points) {
        texts_.resize(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double xyz[3] = {points[i].X, points[i].Y, points[i].Z};
            for (std::size_t k = 0; k < 3; ++k) {
                char real[kNumberMaxChars];
                const auto size = static_cast<std::size_t>(putReal(real, xyz[k]) - real);
                CornerText& t = texts_[i];
                if (size <= kShortReal) {
                    std::memcpy(t.text[k], real, kShortReal);
                    t.size[k] = static_cast<uint8_t>(size);
                } else {
                    t.size[k] = kSpelledInFace;
                }
            }
        }
    }
    const CornerText& operator[](std::size_t i) const { return texts_[i]; }

  private:
    std::vector<CornerText> texts_;
};

// One 3DFACE of the corners `at` of `points`; a triangle repeats its third
// corner as the fourth. `head` is the entity's first lines with its layer.
void putFace(ByteBlock& out, std::string_view head, std::span<const TPoint3D> points,
             const CornerTexts& texts, const std::array<std::size_t, 4>& at) {
    char* p = putText(out.room(kFaceMaxChars), head);
    for (std::size_t i = 0; i < 4; ++i) {
        const CornerText& t = texts[at[i]];
        for (std::size_t k = 0; k < 3; ++k) {
            std::memcpy(p, kCornerCodes[i][k], kCodeChars);
            p += kCodeChars;
            if (t.size[k] != kSpelledInFace) {
                // The whole slot: what lies past the text is written over.
                std::memcpy(p, t.text[k], kShortReal);
                p += t.size[k];
            } else {
                const TPoint3D& c = points[at[i]];
                p = putReal(p, k == 0 ? c.X : k == 1 ? c.Y : c.Z);
            }
            *p++ = '\n';
        }
    }
    out.endAt(p);
}

// A polygon of the corners `at(0)`, ... as 3DFACEs: itself when it has
// three or four corners, else a fan of triangles from its first corner.
// Fewer than three corners cover nothing and give no face.
template <class CornerAt>
void putPolygon(ByteBlock& out, std::string_view head, std::span<const TPoint3D> points,
                const CornerTexts& texts, std::size_t n, CornerAt&& at) {
    if (n == 3 || n == 4) {
        putFace(out, head, points, texts, {at(0), at(1), at(2), at(n - 1)});
        return;
    }
    for (std::size_t j = 1; j + 1 < n; ++j)
        putFace(out, head, points, texts, {at(0), at(j), at(j + 1), at(j + 1)});
}

// A 3DFACE of four corners takes about 240 bytes, and there is about one
// per ring corner.
constexpr int64_t kBytesPerCorner = 240;

constexpr std::string_view kWoodHead = "  0\n3DFACE\n  8\nWOOD\n";
constexpr std::string_view kLeafHead = "  0\n3DFACE\n  8\nLEAF\n";

// The faces of a run of branches, each after the leaves made at its start:
// a drawing does not care for the order of its entities, so wood and
// leaves come out of one walk.
class DrawingFaces final : public MeshVisitor {
  public:
    // `leaf_triangles` are the outline's triangles when a fan of them would
    // cover ground outside the leaf, else empty.
    DrawingFaces(ByteBlock& out, const std::vector<OutlineTriangle>& leaf_triangles)
        : out_(out), leaf_triangles_(leaf_triangles) {}
    void leaf(std::span<const TPoint3D> points) override {
        texts_.spell(points);
        if (leaf_triangles_.empty()) {
            putPolygon(out_, kLeafHead, points, texts_, points.size(),
                       [](std::size_t i) { return i; });
            return;
        }
        for (const OutlineTriangle& t : leaf_triangles_) {
            const auto corner = [&t](std::size_t i) { return static_cast<std::size_t>(t[i]); };
            putFace(out_, kLeafHead, points, texts_, {corner(0), corner(1), corner(2), corner(2)});
        }
    }
    void woodBranch(const WoodBranch& b) override {
        texts_.spell(b.corners);
        for (const BranchFace& f : b.faces) {
            const auto corners = b.cornersOf(f);
            putPolygon(out_, kWoodHead, b.corners, texts_, corners.size(),
                       [&](std::size_t i) { return static_cast<std::size_t>(corners[i]); });
        }
    }

  private:
    ByteBlock& out_;
    const std::vector<OutlineTriangle>& leaf_triangles_;
    CornerTexts texts_;
};

}  // namespace

void ExportDxf(const std::string& file_name, const SegmentList& segments, const LevelList& levels,
               const LeafShapes& shapes, Random& rnd, const PlantOptions& options,
               unsigned workers) {
    const LeafShapes meshed_shapes = leafShapesFor(levels, shapes, options.leaves);
    MeshSource source(segments, levels, meshed_shapes, rnd);
    // A leaf outline that turns inwards is drawn as its own triangles, as
    // every 3DFACE of three or four corners is taken as convex.
    const TLeafShape* leaf_shape = treeLeafShape(levels, meshed_shapes);
    const std::vector<OutlineTriangle> leaf_triangles = leaf_shape && !isFanOutline(*leaf_shape)
                                                            ? outlineTriangles(*leaf_shape)
                                                            : std::vector<OutlineTriangle>{};
    SafeFileWriter file(file_name);
    file.write(kHead);
    {
        BlockPipeline pipeline(file, workers);
        pipeline.stopWhen(options.cancel);
        source.walkInRuns(
            kWoodCorners | kWoodFaces | kLeaves, pipeline,
            [&leaf_triangles](MeshRun& run, ByteBlock& out, ByteBlock&) {
                DrawingFaces faces(out, leaf_triangles);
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
