#pragma once
// The impostor: the tree as a few crossed textured quads, for the distance
// where its meshes cost more than they show. Each quad carries a picture of
// the whole tree that the program renders itself from the tree's meshes
// (ortho_raster.h), seen square-on to the quad, so that from the side a quad
// faces the outline is the tree's own.
//
// Geometry, in the model's own axes (Z up) as the tree's meshes are:
//  - the trunk's axis is the vertical line through the centre of the
//    trunk's first ring (the middle of the tree's box if it has no wood);
//  - side quad k (k = 0 .. side_views - 1) stands in the vertical plane
//    through that axis along a_k = (cos t, sin t, 0), t = k x 180 degrees /
//    side_views, spanning exactly the tree's extent along a_k and in height;
//    its front faces n_k = (sin t, -cos t, 0): quad 0 lies in the X-Z plane
//    and faces -Y, which the model writers turn to glTF's +Z;
//  - the top quad (when asked for) lies flat at the height of the middle of
//    the leaves (of the whole tree when it has none), spanning the tree's
//    box in X and Y, facing +Z;
//  - every quad has four corners, counter-clockwise from its bottom left
//    as seen from its front (the top quad's "bottom" is towards -Y), and two
//    triangles; with back_faces, each quad's corners again with the normal
//    reversed and the triangles wound the other way, for formats whose
//    materials cannot be two-sided. Seen from behind, a quad shows its
//    picture mirrored, which is the tree's outline from that side.
// The pictures already have their light (from the viewer's side and above),
// so a reader should draw the quads unlit (glTF: KHR_materials_unlit) or
// at least two-sided, with the alpha cut at one half (alphaMode MASK,
// alphaCutoff 0.5).
//
// The atlas, one square picture of atlas_size pixels a side: the views
// (side quads in order, then the top quad) fill the cells of a grid of
// ceil(sqrt(views)) columns and as many rows as they need, row by row from
// the top left: side_views 3 with the top gives two by two cells, quad 0 at
// the top left, the top view at the bottom right. A view is stretched to
// its whole cell but for a margin of `margin` pixels on each side (at least
// 2, a 64th of the cell's shorter side), which has no alpha and the colour
// of the nearest part of the tree, so that the smaller copies a reader
// makes for the distance do not mix the views for about log2(margin)
// halvings. Alpha is the share of each pixel that the tree covers; colours
// are sRGB, those of the empty pixels bled from the edges of the tree, and
// pixels that no cell takes are transparent in the tree's average colour.
// Texture coordinates as picture.h has them: (0, 0) the atlas's bottom
// left, V up.

#include <array>
#include <cstdint>
#include <vector>

#include "export/mesh/plant_workers.h"
#include "export/mesh/tree_mesh.h"
#include "export/pictures/model_pictures.h"
#include "export/pictures/picture.h"

namespace vimble {

struct ImpostorOptions {
    int atlas_size = 1024;  // pixels a side; at least 16 per cell
    int side_views = 3;     // 1 .. 8 vertical quads
    bool top_view = true;   // and one flat quad through the crown
    int samples = 3;        // per pixel each way, for the smooth edges
    bool back_faces = false;
};

// Where a view lies in the atlas, in pixels from its top left: the cell,
// and the part of it the quad's texture coordinates cover.
struct ImpostorCell {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int margin = 0;
};

struct Impostor {
    Picture atlas;
    // Four corners and two triangles per quad (twice that with back_faces),
    // side quads first, then the top quad.
    Mesh quads;
    std::vector<ImpostorCell> cells;  // one per view, in the quads' order
    // The box the quads span: the tree's own.
    std::array<float, 3> low{};
    std::array<float, 3> high{};
};

// The pictures the impostor's views show; a null one is the program's own
// (the bark of makeBarkPictures, the leaf picture of the mesh's leaf
// outline).
struct ImpostorPictures {
    const Picture* bark = nullptr;
    const Picture* leaf = nullptr;
};

// The impostor of the tree meshed as `mesh`: its wood and leaves, the wood
// taken as closed tubes with their normals pointing out (the far side of
// each is not drawn), the first tube the trunk; a lighter level's meshes do
// as well as the full ones. A mesh without triangles has none: no quads, no
// cells and an empty atlas. `workers` threads (0: as many as the machine's
// cores) render the views; the bytes are the same for any count. The views
// are drawn one after the other, each holding its triangles as seen from
// it, about 40 bytes a triangle.
Impostor makeImpostor(const TreeMesh& mesh, const ImpostorPictures& pictures = {},
                      const ImpostorOptions& options = {}, unsigned workers = kMachineWorkers);

// The same with the pictures a model file carries, as their PNG bytes, so
// that the impostor shows the bark and leaves the model has. Throws Error
// when one cannot be decoded.
Impostor makeModelImpostor(const TreeMesh& mesh, const ModelPictures& pictures,
                           const ImpostorOptions& options = {}, unsigned workers = kMachineWorkers);

}  // namespace vimble
