#include "ui/preview/preview_camera.h"

#include <cassert>
#include <cmath>
#include <numbers>

namespace vimble::ui {

PreviewCamera previewCamera(const ViewState& view, int width, int height, double reach) {
    assert(width > 0 && height > 0 && reach > 0);
    const double b = std::numbers::pi / 7;
    const double cb = std::cos(b);
    const double sb = std::sin(b);
    const double c = std::cos(view.CurXYradians);
    const double ct = std::cos(view.CurZradians);
    const double st = std::sin(view.CurZradians);
    const auto zoom = static_cast<double>(view.Zoom);
    const double w = width;
    const double h = height;

    // The turned ground axes in model coordinates: u = (ct, -st, 0) . p and
    // v = (st, ct, 0) . p, as the polar angle plus the turn gives them.
    const double v_minus_u[2] = {st - ct, ct + st};
    const double u_plus_v[2] = {ct + st, ct - st};

    // Screen x = W/2 + OffsetX + Zoom cos b (v - u) and, upwards, y = H/2 -
    // OffsetY + Zoom (c z - sin b (u + v)). The wireframe rounds that to a
    // pixel; half a pixel here puts the point in the middle of that pixel,
    // since OpenGL's pixel centres sit at halves and its rows count from the
    // bottom.
    const double sx = 2 * zoom * cb / w;
    const double sy = 2 * zoom / h;
    // Depth along (c, c, 2 sin b) in the turned axes, nearer being smaller,
    // scaled so that everything within `reach` of the origin fits.
    const double e_len = std::sqrt(2 * c * c + 4 * sb * sb);
    const double sz = -1 / (e_len * reach * 1.001);

    PreviewCamera cam;
    auto set = [&cam](int row, int col, double value) {
        cam.clip[static_cast<std::size_t>(col * 4 + row)] = static_cast<float>(value);
    };
    set(0, 0, sx * v_minus_u[0]);
    set(0, 1, sx * v_minus_u[1]);
    set(0, 2, 0);
    set(0, 3, (2 * view.OffsetX + 1) / w);
    set(1, 0, -sy * sb * u_plus_v[0]);
    set(1, 1, -sy * sb * u_plus_v[1]);
    set(1, 2, sy * c);
    set(1, 3, -(2 * view.OffsetY + 1) / h);
    set(2, 0, sz * c * u_plus_v[0]);
    set(2, 1, sz * c * u_plus_v[1]);
    set(2, 2, sz * 2 * sb);
    set(2, 3, 0);
    set(3, 3, 1);

    // The light stays on the viewer's side of the ground when the tilt
    // passes the top and the viewer moves behind the tree.
    const double side = c < 0 ? -1 : 1;
    const double lu = side * 1.0;
    const double lv = side * 0.35;
    const double lz = 1.3;
    const double len = std::sqrt(lu * lu + lv * lv + lz * lz);
    cam.light = {static_cast<float>((lu * ct + lv * st) / len),
                 static_cast<float>((-lu * st + lv * ct) / len), static_cast<float>(lz / len)};
    return cam;
}

bool facingCounterClockwise(const PreviewCamera& cam) {
    // The sign of the determinant of the matrix's turn and scale: a face
    // towards the viewer, seen along the depth, keeps its sense of turning
    // on the screen when it is negative, as a usual projection's is.
    const auto& m = cam.clip;  // column-major
    const double det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
                       m[8] * (m[1] * m[6] - m[5] * m[2]);
    return det < 0;
}

}  // namespace vimble::ui
