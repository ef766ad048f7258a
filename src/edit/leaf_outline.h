#pragma once
// The points of the leaf shape editor: the base point, which marks where the
// leaf sits on the branch, followed by the outline points in outline order.
// Points are plain ids with pixel positions; the editor window keeps one
// marker widget per id. The names of the operations are those of the editor
// design (BasePoint is the 0th point, and so on).

#include <optional>
#include <vector>

#include "edit/leaf_area.h"
#include "edit/leaf_grid.h"
#include "tree/leaf_shape.h"

namespace vimble {

class LeafOutline {
  public:
    using PointId = int;

    // A leaf holds at most this many outline points (its slots).
    static constexpr int kMaxOutlinePoints = kLeafSlots;

    // Only the base point, where a new marker stands before it is placed.
    LeafOutline();

    PointId BasePoint() const { return points_.front().id; }
    bool contains(PointId id) const;
    PixelPoint position(PointId id) const;
    // Ids in list order, the base point first.
    std::vector<PointId> ids() const;

    // The point the commands on a point act on (the one the mouse last moved
    // over), or none.
    std::optional<PointId> SelectedPoint() const { return selected_; }
    void selectPoint(std::optional<PointId> id);

    bool isFull() const { return CountPoints() - 1 >= kMaxOutlinePoints; }

    // Snaps (x, y) as `snap` says, clamps it into the leaf area and puts the
    // point there.
    void MovePoint(PointId id, int64_t x, int64_t y, GridSnap snap);
    // A new outline point placed by MovePoint, right after the n-th point
    // (the base point for n <= 0, the last one for n past the end). Nothing
    // when the outline already holds the most points a leaf can keep.
    std::optional<PointId> InsertPoint(int n, int64_t x, int64_t y, GridSnap snap);
    // Nothing for the base point or an id not in the list.
    void RemovePoint(std::optional<PointId> id);
    // Removes every outline point; the base point stays where it is.
    void ClearPoints();
    // Points including the base point.
    int CountPoints() const { return static_cast<int>(points_.size()); }
    // The n-th point: the base point for n <= 0, none past the end.
    std::optional<PointId> PointAt(int n) const;
    // The id's place in the list, the base point being 0.
    int IndexOfPoint(PointId id) const;

    // Replaces the outline points by the shape's, placed relative to the base
    // point as storing measures them, so that a shape opened and stored again
    // comes back unchanged wherever the base stands. A shape of one point
    // (LastPoint 0, the initial user leaf) opens as an empty outline.
    void LoadLeafShape(const TLeafShape& shape);
    // The outline points as a leaf, measured from the base point in leaf units
    // with Y growing upwards and kept within -1..1, the range a property file
    // can carry; the outline is emptied. Nothing when there was no outline point.
    std::optional<TLeafShape> StoreLeafShape();

  private:
    struct Point {
        PointId id;
        PixelPoint at;
    };

    std::vector<Point>::iterator find(PointId id);
    std::vector<Point>::const_iterator find(PointId id) const;

    std::vector<Point> points_;  // the base point first
    PointId next_id_ = 0;
    std::optional<PointId> selected_;
};

}  // namespace vimble
