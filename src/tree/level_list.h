#pragma once
// The tree description: the ordered list of levels, trunk first, and the
// level selected on the property pages. Indexes are 0-based. The list knows
// nothing of any window; the window refreshes its list box after calling in.

#include <cstdint>
#include <optional>
#include <vector>

#include "tree/level.h"

namespace vimble {

class LevelList {
  public:
    // Appends a level: the defaults on an empty list, else a copy of the last
    // level at 100 % of its parent's diameter. CurrentLevel is not changed.
    void AddLevel(long double deviation);
    // Appends a level as it is (a loaded record); its link bytes are kept.
    void append(const TLevel& level);

    int CountLevels() const { return static_cast<int>(levels_.size()); }
    bool empty() const { return levels_.empty(); }

    // Clamped lookup: n <= 0 gives level 1, n past the end the last level,
    // nullptr on an empty list.
    TLevel* LevelAt(int n);
    const TLevel* LevelAt(int n) const;
    // The index LevelAt(n) lands on, or -1 on an empty list.
    int clampIndex(int n) const;

    void SelectLevel(int n);
    // Unlinks one level; an index at or past the end does nothing.
    // The caller selects a level afterwards; until then CurrentLevel stays
    // on the same record, or is none if that record was removed.
    void DeleteLevel(int n);
    void ClearLevels();

    TLevel* CurrentLevel();
    std::optional<int> currentIndex() const { return current_; }

    TLevel& operator[](int i) { return levels_[static_cast<std::size_t>(i)]; }
    const TLevel& operator[](int i) const { return levels_[static_cast<std::size_t>(i)]; }
    auto begin() const { return levels_.begin(); }
    auto end() const { return levels_.end(); }

  private:
    std::vector<TLevel> levels_;
    std::optional<int> current_;
};

}  // namespace vimble
