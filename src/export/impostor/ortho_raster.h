#pragma once
// A small software rasteriser for pictures of the tree the program takes of
// itself, without a graphics card: textured triangles seen straight along
// one direction (orthographic, so sizes do not shrink with the distance),
// the nearest surface at each point drawn, cut-out pictures cutting their
// triangles where their alpha is below one half, and a plain light from the
// viewer's side and above so that the shape of a crown reads.
//
// Each pixel is worked out from samples x samples points inside it: its
// colour is the average of the surfaces the points meet and its alpha the
// share of the points that meet one, so edges are smooth and a twig thinner
// than a pixel is faint rather than a broken line. The colour of the pixels
// that meet nothing is bled in from the shape's edge (colour_bleed.h).
//
// Every sample belongs to exactly one band of rows, and each band draws its
// triangles nearest first, in an order fixed by their depths and their
// places in the meshes (of two surfaces at the very same depth, the one
// drawn first stays), so the pictures are the same bytes for any number of
// threads. Drawing nearest first lets a band skip whole triangles that lie
// behind what it has drawn; the far sides of closed surfaces are skipped
// before that (RasterMaterial::closed).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "export/mesh/tree_mesh.h"
#include "export/pictures/picture.h"

namespace vimble {

// What a triangle's surface shows: its picture, read at the texture
// coordinates of its corners, and whether the picture's alpha cuts it.
// `closed` says its meshes are closed surfaces seen from outside, as the
// wood's capped tubes are: a triangle whose corners' normals all face away
// from the viewer is on a far side, hidden by the near one, and is skipped,
// which halves the work.
struct RasterMaterial {
    const Picture* picture = nullptr;
    bool alpha_cut = false;
    bool closed = false;
};

// Triangles to draw: three indices into `vertices` each, all showing
// materials[material]. Positions and normals in the model's own axes.
struct RasterMesh {
    std::span<const MeshVertex> vertices;
    std::span<const uint32_t> indices;
    std::size_t material = 0;
};

// A view: the picture lies in the plane through `origin` spanned by the
// unit vectors `right` (the picture's x) and `up` (its y, upwards), and
// covers x_min..x_max along `right`, y_min..y_max along `up`. The viewer
// looks from the side of right x up, so triangles there are in front.
struct OrthoView {
    std::array<double, 3> origin{};
    std::array<double, 3> right{1, 0, 0};
    std::array<double, 3> up{0, 0, 1};
    double x_min = -1;
    double x_max = 1;
    double y_min = -1;
    double y_max = 1;
    int width = 64;
    int height = 64;

    std::array<double, 3> toward() const;  // right x up: to the viewer
};

struct RasterOptions {
    int samples = 4;  // per pixel along each side: samples x samples in all
    // The light falls from this direction, in each view's own right, up
    // and toward-the-viewer parts; it is made a unit vector.
    std::array<double, 3> light{0.35, 0.8, 0.5};
    // Lit surfaces show ambient + diffuse x cos(angle to the light) of
    // their picture's colour; both sides of a triangle are lit alike.
    double ambient = 0.45;
    double diffuse = 0.7;
};

// One RGBA picture per view, its alpha the share of each pixel's samples
// that meet a surface, the colour of its empty pixels bled in. Every
// material must have a picture. `workers` threads (0: as many as the
// machine's cores) share the work.
std::vector<Picture> renderOrthoViews(std::span<const RasterMesh> meshes,
                                      std::span<const RasterMaterial> materials,
                                      std::span<const OrthoView> views,
                                      const RasterOptions& options, unsigned workers);

}  // namespace vimble
