#pragma once
// What meshoptimizer does for the lighter levels of detail: simplifying a
// mesh further where the rules of the skeleton leave too many triangles,
// and ordering every level's triangles and corners the way graphics cards
// draw them fastest. All of it gives the same mesh for the same input.

#include <cstdint>

#include "export/lod/lod_mesh.h"

namespace vimble {

// Collapses edges of `mesh` until it has at most `target` triangles or
// going on would move its surface by more than `error` model units. Open
// edges (the ends of tubes without caps) stay where they are, and so do
// texture seams. True when the mesh came down to `target`.
bool simplifyMesh(LodMesh& mesh, int64_t target, double error);

// Brings `mesh` down to at most `target` triangles whatever that costs, by
// merging its corners on a grid: the last resort of a level that must
// keep to its budget.
void simplifyMeshSloppy(LodMesh& mesh, int64_t target);

// Orders the triangles for the vertex cache and the corners in the order
// the triangles first use them, leaving out the corners none uses.
void optimizeMeshOrder(LodMesh& mesh);

}  // namespace vimble
