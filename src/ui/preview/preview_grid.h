#pragma once
// The ground grid of the shaded preview: lines on the plane z = 0 around the
// foot of the tree, at a round spacing, reaching a little past the tree.

#include <array>
#include <vector>

#include "export/mesh/tree_mesh.h"

namespace vimble::ui {

struct GroundGrid {
    // Two ends per line, on z = 0.
    std::vector<std::array<float, 3>> ends;
    double half_size = 0;  // the grid covers [-half_size, half_size] in x and y
    double spacing = 0;
};

// A grid that covers the ground under every corner of `mesh`, with about
// eight squares from the centre to an edge; spacings are 1, 2 or 5 times a
// power of ten. An empty tree gets a grid of half size 5.
GroundGrid groundGrid(const TreeMesh& mesh);

// The largest distance from the origin of any corner of `mesh`, or of the
// grid's corners, whichever is farther.
double previewReach(const TreeMesh& mesh, const GroundGrid& grid);

}  // namespace vimble::ui
