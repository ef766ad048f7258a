#include "ui/level_page/undo_commands.h"

#include <cassert>
#include <utility>

namespace vimble::ui {

namespace {

// The list has no insert of its own (nothing else puts a level anywhere but
// at the end), so the list is built again around the level put back.
void insertLevel(LevelList& levels, int index, const TLevel& level) {
    assert(index >= 0 && index <= levels.CountLevels());
    LevelList rebuilt;
    for (int i = 0; i < levels.CountLevels(); ++i) {
        if (i == index)
            rebuilt.append(level);
        rebuilt.append(levels[i]);
    }
    if (index == levels.CountLevels())
        rebuilt.append(level);
    levels = std::move(rebuilt);
}

}  // namespace

RecordedCommand::RecordedCommand(UndoTarget& target, const QString& text) : target_(target) {
    setText(text);
}

void RecordedCommand::redo() {
    if (std::exchange(done_, false))
        return;
    apply();
    target_.showRestoredLevels();
}

void RecordedCommand::undo() {
    revert();
    target_.showRestoredLevels();
}

LevelEditCommand::LevelEditCommand(UndoTarget& target, int index, const TLevel& before,
                                   const TLevel& after, const TLeafShape& leaf_before,
                                   const TLeafShape& leaf_after)
    : RecordedCommand(target, QStringLiteral("Edit Branch%1").arg(index + 1)),
      index_(index),
      before_(before),
      after_(after),
      leaf_before_(leaf_before),
      leaf_after_(leaf_after) {}

void LevelEditCommand::put(const TLevel& level, const TLeafShape& leaf) {
    LevelList& levels = target().undoLevels();
    assert(index_ < levels.CountLevels());
    levels[index_] = level;
    target().undoUserLeaf() = leaf;
    // The level whose values change is the one the page shows.
    levels.SelectLevel(index_);
}

void LevelEditCommand::apply() {
    put(after_, leaf_after_);
}

void LevelEditCommand::revert() {
    put(before_, leaf_before_);
}

AddLevelCommand::AddLevelCommand(UndoTarget& target, const TLevel& added)
    : RecordedCommand(target, QStringLiteral("Add")), added_(added) {}

// Add leaves the selection as it is, and so does taking the level away again
// unless it was the one selected.
void AddLevelCommand::apply() {
    target().undoLevels().append(added_);
}

void AddLevelCommand::revert() {
    LevelList& levels = target().undoLevels();
    assert(!levels.empty());
    levels.DeleteLevel(levels.CountLevels() - 1);
}

DeleteLevelCommand::DeleteLevelCommand(UndoTarget& target, int index, const TLevel& removed,
                                       int selected_after, std::optional<NewFirst> new_first)
    : RecordedCommand(target, QStringLiteral("Delete")),
      index_(index),
      removed_(removed),
      selected_after_(selected_after),
      new_first_(std::move(new_first)) {}

void DeleteLevelCommand::apply() {
    LevelList& levels = target().undoLevels();
    levels.DeleteLevel(index_);
    if (new_first_)
        levels[0] = new_first_->after;
    // The last level gone leaves nothing to select.
    if (!levels.empty())
        levels.SelectLevel(selected_after_);
}

void DeleteLevelCommand::revert() {
    LevelList& levels = target().undoLevels();
    if (new_first_)
        levels[0] = new_first_->before;
    insertLevel(levels, index_, removed_);
    // The level that comes back is the one shown.
    levels.SelectLevel(index_);
}

ReplaceDescriptionCommand::ReplaceDescriptionCommand(UndoTarget& target, const QString& text,
                                                     DescriptionState before,
                                                     DescriptionState after)
    : RecordedCommand(target, text), before_(std::move(before)), after_(std::move(after)) {}

void ReplaceDescriptionCommand::put(const DescriptionState& state) {
    target().undoLevels() = state.levels;
    target().undoUserLeaf() = state.user_leaf;
    target().setUndoFileName(state.file_name);
}

void ReplaceDescriptionCommand::apply() {
    put(after_);
}

void ReplaceDescriptionCommand::revert() {
    put(before_);
}

}  // namespace vimble::ui
