#pragma once
// The bark's texture coordinates of the formats that carry their own (glTF,
// OBJ and the shaded preview; COB keeps the coordinates its layout fixes).
//
// Round a ring the picture wraps a whole number of times, at least once, so
// its left and right edges meet without a seam: each ring has a seam column,
// one corner more than its sides, at the same place as its first corner but
// at U = the number of wraps. Along the branch V grows with the distance,
// scaled by the width of a wrap where the distance is covered, so a texel
// is about as long as it is wide on the trunk and on the thinnest twig. The
// caps get planar coordinates of their own at the same scale, laid so that
// the picture reads unmirrored from outside the tube.

#include <vector>

#include "export/mesh/mesh_source.h"

namespace vimble {

// How wide, in model units (metres in glTF), one wrap of the bark picture
// is on a ring: a thick trunk shows its bark at about this size, a thinner
// branch wraps the picture once, shrunk to its girth.
inline constexpr double kBarkTileWidth = 1.0;

struct WoodTexture {
    int wraps = 1;
    // (sides + 1) per ring, ring after ring: U = wraps * i / sides.
    std::vector<TexCoord> sides;
    // One per ring corner of the first and of the last ring, in corner order.
    std::vector<TexCoord> start_cap;
    std::vector<TexCoord> end_cap;
    // The unit directions in which U grows on each cap, for normal maps:
    // the picture's right (ringTangentOf gives them round a ring). V grows
    // along the normal crossed with them everywhere, so no tangent frame is
    // mirrored.
    TPoint3D start_cap_tangent;
    TPoint3D end_cap_tangent;

    // The coordinates of column `column` (0..sides) of ring `ring`.
    const TexCoord& at(int64_t ring, int column, int sides_per_ring) const {
        return this->sides[static_cast<std::size_t>(ring * (sides_per_ring + 1) + column)];
    }
};

// The texture of a branch meshed with its corners and rings (kWoodCorners).
// `out` is reused from branch to branch.
void woodTextureOf(const WoodBranch& branch, WoodTexture& out);

// The unit direction in which U grows at ring corner `corner` (the seam
// column has its ring's first): round the ring, the axis crossed with the
// way out; `fallback` for a corner whose way out runs along the axis. Only
// a format with a normal map needs it, so it is not part of WoodTexture.
TPoint3D ringTangentOf(const WoodBranch& branch, std::size_t corner, const TPoint3D& fallback);
// The same for a corner of ring `ring`, for a caller that knows it.
TPoint3D ringTangentOf(const WoodBranch& branch, std::size_t ring, std::size_t corner,
                       const TPoint3D& fallback);

// A side face of the tube (four corners from ring r, column i) with its
// corners as columns of the seam layout: the last side of a ring ends on
// the seam column, not on column 0.
struct SeamQuad {
    int64_t ring = 0;
    int column = 0;
};
inline SeamQuad seamQuadOf(int32_t first_corner, int sides) {
    return {first_corner / sides, first_corner % sides};
}

}  // namespace vimble
