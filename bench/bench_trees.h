#pragma once
// Four-level trees of a known size for the benchmarks: the trunk carries c1
// branches, each of those c2, each of those c3. Length noise is off and the
// branch levels have a constant length profile, so every branch gets exactly
// its child count and the tree size depends only on the counts.

#include "tree/level_list.h"
#include "tree/profile.h"

namespace vimble::bench {

inline LevelList makeBenchLevels(int c1, int c2, int c3) {
    LevelList levels;
    const int counts[] = {c1, c2, c3, 0};
    for (int i = 0; i < 4; ++i) {
        levels.AddLevel(0.3L);
        TLevel& lv = levels[i];
        lv.LengthNoise = 0;
        lv.ChildMin = static_cast<int16_t>(counts[i]);
        lv.ChildMax = static_cast<int16_t>(counts[i]);
        if (i > 0) {
            // Branches leave their parent at about 70 degrees, so the tree
            // spreads like a real one instead of hugging the trunk.
            ConstProfile(lv.StartAngleProfile, 140);
            ConstProfile(lv.LengthProfile, 200);
            lv.Length = 5.0 / (i + 1);
        }
    }
    return levels;
}

// About 1,000, 10,000 and 30,000 branches (1 + c1 + c1*c2 + c1*c2*c3).
inline LevelList benchTree1k() {
    return makeBenchLevels(10, 10, 9);
}  // 1,011
inline LevelList benchTree10k() {
    return makeBenchLevels(20, 20, 24);
}  // 10,021
inline LevelList benchTree30k() {
    return makeBenchLevels(30, 30, 32);
}  // 29,731

}  // namespace vimble::bench
