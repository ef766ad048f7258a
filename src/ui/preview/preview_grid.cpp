/*
 * Sizes the ground grid from the tree and builds its line ends. Both public functions walk the
 * wood and leaf corners through one helper: the first turns the largest horizontal extent into a
 * round spacing and a whole number of squares, the second takes the finished grid to find the
 * reach.
 */
#include "ui/preview/preview_grid.h"

#include <algorithm>
#include <cmath>

namespace vimble::ui {

namespace {

constexpr double kEmptyHalfSize = 5;
constexpr double kSquaresToEdge = 8;
// How far the grid reaches past the tree's farthest corner.
constexpr double kMargin = 1.2;

template <typename F>
void eachCorner(const TreeMesh& mesh, F&& f) {
    for (const Mesh* part : {&mesh.wood, &mesh.leaves})
        for (const MeshVertex& v : part->vertices)
            f(v.position);
}

// Needs a positive, finite value and rounds it up: 3 has decade 1 and gives 5, while 0.625 has
// decade 0.1, passes 0.5 and gives 1.
double roundSpacing(double wanted) {
    const double decade = std::pow(10.0, std::floor(std::log10(wanted)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * decade >= wanted)
            return m * decade;
    return 10 * decade;
}

}  // namespace

GroundGrid groundGrid(const TreeMesh& mesh) {
    double extent = 0;
    eachCorner(mesh, [&](const std::array<float, 3>& p) {
        extent = std::max(
            {extent, static_cast<double>(std::fabs(p[0])), static_cast<double>(std::fabs(p[1]))});
    });
    GroundGrid grid;
    // A NaN or infinite corner cannot size a grid; the tree is then drawn
    // over the default one.
    const double wanted = extent > 0 && std::isfinite(extent) ? extent * kMargin : kEmptyHalfSize;
    grid.spacing = roundSpacing(wanted / kSquaresToEdge);
    // The spacing is at least an eighth of the wanted size, so this is at most 8: an extent of 20
    // wants 24, which gives spacing 5, 5 squares and half size 25.
    const int squares = static_cast<int>(std::ceil(wanted / grid.spacing));
    grid.half_size = squares * grid.spacing;
    const auto edge = static_cast<float>(grid.half_size);
    for (int i = -squares; i <= squares; ++i) {
        const auto at = static_cast<float>(i * grid.spacing);
        grid.ends.push_back({at, -edge, 0});
        grid.ends.push_back({at, edge, 0});
        grid.ends.push_back({-edge, at, 0});
        grid.ends.push_back({edge, at, 0});
    }
    return grid;
}

double previewReach(const TreeMesh& mesh, const GroundGrid& grid) {
    // The squared distance of a grid corner; comparing squares leaves one root for the end.
    double reach2 = 2 * grid.half_size * grid.half_size;
    eachCorner(mesh, [&](const std::array<float, 3>& p) {
        const double d2 = static_cast<double>(p[0]) * p[0] + static_cast<double>(p[1]) * p[1] +
                          static_cast<double>(p[2]) * p[2];
        if (std::isfinite(d2))
            reach2 = std::max(reach2, d2);
    });
    return std::sqrt(reach2);
}

}  // namespace vimble::ui
