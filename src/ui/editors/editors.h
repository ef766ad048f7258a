#pragma once
// The two modal editors as the property page sees them: the profile editor
// takes four captions and 100 values and gives the edited values back, the
// leaf shape editor takes the user leaf and gives back the outline placed in
// it. The real windows are Tslider and TLeafset; window tests script them.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "tree/leaf_shape.h"
#include "tree/profile.h"

namespace vimble::ui {

using ProfileValues = std::array<uint8_t, kProfileCells>;
// Top, middle and bottom of the value axis, then the position axis.
using ProfileCaptions = std::array<QString, 4>;

class ProfileEditing {
  public:
    virtual ~ProfileEditing() = default;
    // Lays the editor out by the captions, shows it modally on `values` and
    // returns the values as they stand when it closes, however it was closed.
    virtual ProfileValues editProfile(const ProfileCaptions& captions,
                                      const ProfileValues& values) = 0;
};

class LeafShapeEditing {
  public:
    virtual ~LeafShapeEditing() = default;
    // Shows the editor modally on `user_leaf` and returns the outline the
    // user left in it, or nothing when the outline is empty (the user leaf
    // then stays as it was).
    virtual std::optional<TLeafShape> editLeafShape(const TLeafShape& user_leaf) = 0;
};

}  // namespace vimble::ui
