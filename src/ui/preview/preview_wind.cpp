#include "ui/preview/preview_wind.h"

#include <cassert>
#include <span>

#include "export/mesh/mesh_source.h"
#include "export/pictures/model_pictures.h"
#include "export/wind/mesh_wind.h"

namespace vimble::ui {

namespace {

// Lays the wind out as TreeMeshBuilder lays out the corners: each branch's
// rings with their seam columns, then its caps on copies of their rings'
// corners; every leaf's corners in order.
class WindOfCorners final : public MeshVisitor {
  public:
    WindOfCorners(const TreeWind& wind, TreeWindData& out) : wind_(wind), out_(out) {}

    void woodBranch(const WoodBranch& b) override {
        if (b.sides <= 0)
            return;
        wind_.rings(b, rings_);
        assert(rings_.size() == static_cast<std::size_t>(b.segment_count));
        const auto sides = static_cast<std::size_t>(b.sides);
        for (const WindVertex& ring : rings_) {
            const WindAttributes a = windAttributesOf(ring);
            out_.wood.insert(out_.wood.end(), sides + 1, a);
        }
        for (const BranchFace& f : b.faces) {
            if (!f.cap)
                continue;
            for (const int32_t corner : b.cornersOf(f))
                out_.wood.push_back(
                    windAttributesOf(rings_[static_cast<std::size_t>(corner) / sides]));
        }
    }

    void leafAnchor(const LeafAnchor& anchor) override {
        wind_.anchor(anchor);
        out_.anchors.push_back(anchor);
    }

    void leaf(std::span<const TPoint3D> points) override {
        const LeafWind w = wind_.leaf(points);
        for (std::size_t j = 0; j < points.size(); ++j)
            out_.leaves.push_back(windAttributesOf(w.corner(j)));
    }

  private:
    MeshWind wind_;
    TreeWindData& out_;
    std::vector<WindVertex> rings_;
};

}  // namespace

WindAttributes windAttributesOf(const WindVertex& wind) {
    WindAttributes a;
    const std::array<float, 4> rgba = wind.channels.rgba();
    for (std::size_t c = 0; c < 4; ++c)
        a.rgba[c] = toUnorm8(rgba[c]);
    a.pivot = {static_cast<float>(wind.pivot.X), static_cast<float>(wind.pivot.Y),
               static_cast<float>(wind.pivot.Z)};
    return a;
}

TreeWindData treeWindData(const SegmentList& segments, const LevelList& levels,
                          const LeafShapes& own_shapes, const Random& rnd, LeafForm form,
                          const TreeWind& wind) {
    TreeWindData data;
    if (segments.size() <= kFirstMeshedSegment)
        return data;
    // The walk buildTreeMesh takes, without the corners: the faces say where
    // the caps are, the leaves come with their places.
    const LeafShapes shapes = leafShapesFor(levels, own_shapes, form);
    MeshSource source(segments, levels, shapes, rnd);
    WindOfCorners layout(wind, data);
    source.walk(kWoodFaces | kLeaves | kLeafAnchors, layout);
    return data;
}

}  // namespace vimble::ui
