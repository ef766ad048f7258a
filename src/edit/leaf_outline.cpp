/*
 * Keeps the leaf's points as one list whose first entry is the base point and converts between it
 * and the stored leaf shape. Loading turns leaf units into pixels around the base, and storing
 * measures the pixels back and empties the outline. The list is never empty, which the direct uses
 * of its front rely on, and a selection set through selectPoint names a point in the list or is
 * none.
 */
#include "edit/leaf_outline.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "tree/numeric.h"

namespace vimble {

namespace {

constexpr PixelPoint kNewMarkerPosition{50, 50};

// Pixels from the base point of a stored coordinate. Whatever a shape holds,
// the result stays a 16-bit offset; the placement clamps it into the area.
int64_t pixelOffset(long double coordinate) {
    // 0.25 of a leaf unit is 25 pixels.
    const long double pixels = coordinate * kPixelsPerLeafUnit;
    constexpr long double kLowest = std::numeric_limits<int16_t>::min();
    constexpr long double kHighest = std::numeric_limits<int16_t>::max();
    if (!(pixels >= kLowest))  // also a NaN
        return static_cast<int64_t>(kLowest);
    if (pixels > kHighest)
        return static_cast<int64_t>(kHighest);
    return roundToInt64(pixels);
}

// A coordinate of the stored leaf: pixels from the base in leaf units, held
// to -1..1 so that the property file's byte cells can always carry it.
long double leafCoordinate(int pixels) {
    // 50 pixels give 0.5; 150 give 1.5, which is held to 1.
    const long double units = static_cast<long double>(pixels) / kPixelsPerLeafUnit;
    return roundToReal48(std::clamp(units, -1.0L, 1.0L));
}

}  // namespace

LeafOutline::LeafOutline() {
    points_.push_back({next_id_++, kNewMarkerPosition});
}

std::vector<LeafOutline::Point>::iterator LeafOutline::find(PointId id) {
    return std::find_if(points_.begin(), points_.end(),
                        [id](const Point& p) { return p.id == id; });
}

std::vector<LeafOutline::Point>::const_iterator LeafOutline::find(PointId id) const {
    return std::find_if(points_.begin(), points_.end(),
                        [id](const Point& p) { return p.id == id; });
}

bool LeafOutline::contains(PointId id) const {
    return find(id) != points_.end();
}

PixelPoint LeafOutline::position(PointId id) const {
    const auto it = find(id);
    assert(it != points_.end());
    return it->at;
}

std::vector<LeafOutline::PointId> LeafOutline::ids() const {
    std::vector<PointId> out;
    out.reserve(points_.size());
    for (const Point& p : points_)
        out.push_back(p.id);
    return out;
}

void LeafOutline::selectPoint(std::optional<PointId> id) {
    assert(!id || contains(*id));
    selected_ = id;
}

void LeafOutline::MovePoint(PointId id, int64_t x, int64_t y, GridSnap snap) {
    const auto it = find(id);
    assert(it != points_.end());
    it->at = placePoint(x, y, snap);
}

std::optional<LeafOutline::PointId> LeafOutline::InsertPoint(int n, int64_t x, int64_t y,
                                                             GridSnap snap) {
    if (isFull())
        return std::nullopt;
    // The new point goes behind an existing one, so the base point stays first: n = -1 becomes 0
    // and inserts at index 1, and an n past the end appends.
    const int after = std::clamp(n, 0, CountPoints() - 1);
    // Ids count up and are not reused after a removal, so an old id cannot come to mean a newer
    // point.
    const PointId id = next_id_++;
    points_.insert(points_.begin() + after + 1, {id, placePoint(x, y, snap)});
    return id;
}

void LeafOutline::RemovePoint(std::optional<PointId> id) {
    if (!id || *id == BasePoint())
        return;
    const auto it = find(*id);
    if (it == points_.end())
        return;
    points_.erase(it);
    // The selection must not outlive its point, or SelectedPoint would return an id that position
    // asserts against.
    if (selected_ == id)
        selected_.reset();
}

void LeafOutline::ClearPoints() {
    // Cutting the list to its first entry keeps the base point, its id and its position.
    points_.resize(1);
    if (selected_ != BasePoint())
        selected_.reset();
}

std::optional<LeafOutline::PointId> LeafOutline::PointAt(int n) const {
    if (n <= 0)
        return BasePoint();
    if (n >= CountPoints())
        return std::nullopt;
    return points_[static_cast<std::size_t>(n)].id;
}

int LeafOutline::IndexOfPoint(PointId id) const {
    const auto it = find(id);
    assert(it != points_.end());
    return static_cast<int>(it - points_.begin());
}

void LeafOutline::LoadLeafShape(const TLeafShape& shape) {
    ClearPoints();
    if (shape.LastPoint < 1)
        return;
    const PixelPoint base = points_.front().at;
    // LastPoint is an index, not a count; it is capped at the last slot so that the loop stays
    // inside the shape's arrays.
    const int last = std::min<int>(shape.LastPoint, kLeafSlots - 1);
    // Loading is no placement by the user: the points keep their exact
    // positions even with snapping on, so opening and closing changes nothing.
    for (int i = 0; i <= last; ++i) {
        // Pixel rows grow downwards and leaf Y upwards, hence the minus for y. With the base at
        // (50, 50), the coordinates 0.25 and 0.5 land at (75, 0).
        const int64_t x = base.x + pixelOffset(shape.X[i]);
        const int64_t y = base.y - pixelOffset(shape.Y[i]);
        // Point i of the shape goes right after list place i, at i + 1, which keeps the outline's
        // order behind the base point.
        InsertPoint(i, x, y, GridSnap{});
    }
}

std::optional<TLeafShape> LeafOutline::StoreLeafShape() {
    const PixelPoint base = points_.front().at;
    const int outline_points = std::min(CountPoints() - 1, kMaxOutlinePoints);
    TLeafShape shape;
    for (int i = 0; i < outline_points; ++i) {
        // The + 1 skips the base point, so slot 0 takes the first outline point.
        const PixelPoint at = points_[static_cast<std::size_t>(i) + 1].at;
        shape.X[i] = leafCoordinate(at.x - base.x);
        shape.Y[i] = leafCoordinate(base.y - at.y);
    }
    // Only after the coordinates are copied out may the points go; clearing before the return
    // below also drops the selection of an outline point when nothing is stored.
    ClearPoints();
    if (outline_points == 0)
        return std::nullopt;
    // Five points give LastPoint 4. The empty outline has already returned, so the subtraction
    // cannot go below 0.
    shape.LastPoint = static_cast<uint8_t>(outline_points - 1);
    return shape;
}

}  // namespace vimble
