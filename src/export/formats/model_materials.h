#pragma once
// The two materials every model format gets, so that a tree looks the same
// in each: brown bark and the leaf green of the COB file. Colours are sRGB
// components in 0..1, as material files and colour pickers give them.

namespace vimble {

struct ModelColour {
    double r;
    double g;
    double b;
};

inline constexpr ModelColour kBarkColour{0.40, 0.26, 0.13};
inline constexpr ModelColour kLeafColour{0.3647059, 0.7411765, 0.3098039};

}  // namespace vimble
