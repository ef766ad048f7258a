/*
 * Keeps the levels in a vector and the selection as an index into it. LevelAt and SelectLevel go
 * through clampIndex, so an out-of-range n lands on the nearest level. Pointers handed out point
 * into the vector, so adding or deleting levels can invalidate them.
 */
#include "tree/level_list.h"

#include <algorithm>
#include <cassert>

namespace vimble {

void LevelList::AddLevel(long double deviation) {
    if (levels_.empty()) {
        levels_.push_back(defaultLevel(deviation));
        return;
    }
    TLevel copy = levels_.back();
    copy.MaxDiameter = 100.0;
    // The last level may have come through append with non-zero link bytes; a new level must hold
    // 0.
    copy.Next = LinkSlot{};
    levels_.push_back(copy);
}

void LevelList::append(const TLevel& level) {
    levels_.push_back(level);
}

int LevelList::clampIndex(int n) const {
    // std::clamp needs low <= high, and an empty list would give it 0 and -1.
    if (levels_.empty())
        return -1;
    return std::clamp(n, 0, CountLevels() - 1);
}

TLevel* LevelList::LevelAt(int n) {
    const int i = clampIndex(n);
    return i < 0 ? nullptr : &levels_[static_cast<std::size_t>(i)];
}

const TLevel* LevelList::LevelAt(int n) const {
    const int i = clampIndex(n);
    return i < 0 ? nullptr : &levels_[static_cast<std::size_t>(i)];
}

void LevelList::SelectLevel(int n) {
    const int i = clampIndex(n);
    current_ = i < 0 ? std::nullopt : std::optional<int>(i);
}

void LevelList::DeleteLevel(int n) {
    if (levels_.empty() || n >= CountLevels())
        return;
    // A negative n deletes the first level.
    const int victim = std::max(n, 0);
    levels_.erase(levels_.begin() + victim);
    // Keep the selection on the same record: the one removed is gone, the
    // ones behind it moved up by one.
    if (current_) {
        // With 3 selected, deleting 1 leaves 2 selected, deleting 3 leaves none, and deleting 4
        // changes nothing.
        if (*current_ == victim)
            current_.reset();
        else if (*current_ > victim)
            --*current_;
    }
}

void LevelList::ClearLevels() {
    levels_.clear();
    current_.reset();
}

TLevel* LevelList::CurrentLevel() {
    if (!current_)
        return nullptr;
    assert(*current_ >= 0 && *current_ < CountLevels());
    return &levels_[static_cast<std::size_t>(*current_)];
}

}  // namespace vimble
