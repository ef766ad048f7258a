/*
 * Turns changes already made to the description into undo commands on one stack. Whole-level
 * changes come in through the record functions, while edits of the selected level are found by
 * LevelEditScope, which compares the state at its start and end. Both reach the description
 * through the same UndoTarget.
 */
#include "ui/level_page/description_history.h"

#include <QKeyEvent>
#include <memory>
#include <utility>

namespace vimble::ui {

QList<QKeySequence> undoKeys() {
    return {QKeySequence(Qt::CTRL | Qt::Key_Z)};
}

QList<QKeySequence> redoKeys() {
    return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)};
}

bool isUndoOrRedoKey(const QKeyEvent& key) {
    // The whole combination must match: Ctrl+Alt+Z is neither undo nor redo.
    const QKeySequence pressed(key.keyCombination());
    return undoKeys().contains(pressed) || redoKeys().contains(pressed);
}

DescriptionHistory::DescriptionHistory(UndoTarget& target, QObject* parent)
    : QObject(parent), target_(target) {
    connect(&stack_, &QUndoStack::indexChanged, this, &DescriptionHistory::historyChanged);
    connect(&stack_, &QUndoStack::cleanChanged, this, &DescriptionHistory::historyChanged);
}

DescriptionHistory::~DescriptionHistory() {
    // `stack_` is destroyed after this body and clears itself then; its signals must no longer
    // reach this half-destroyed object.
    stack_.disconnect(this);
}

// push() takes ownership of the command and calls its redo() at once, although the level has
// already been added.
void DescriptionHistory::recordAdd(const TLevel& added) {
    stack_.push(new AddLevelCommand(target_, added));
}

void DescriptionHistory::recordDelete(int index, const TLevel& removed, int selected_after,
                                      std::optional<DeleteLevelCommand::NewFirst> new_first) {
    stack_.push(
        new DeleteLevelCommand(target_, index, removed, selected_after, std::move(new_first)));
}

void DescriptionHistory::recordReplace(const QString& text, DescriptionState before,
                                       DescriptionState after) {
    stack_.push(new ReplaceDescriptionCommand(target_, text, std::move(before), std::move(after)));
}

DescriptionState DescriptionHistory::snapshot() const {
    return DescriptionState{target_.undoLevels(), target_.undoUserLeaf(), target_.undoFileName()};
}

LevelEditScope::LevelEditScope(DescriptionHistory* history) : history_(history) {
    // The count goes up for nested scopes too, as each destructor lowers it again. An inner scope
    // sees a count above 0 and leaves the recording to the outer one.
    if (history_ == nullptr || history_->open_scopes_++ > 0)
        return;
    outermost_ = true;
    LevelList& levels = history_->target_.undoLevels();
    index_ = levels.currentIndex();
    count_ = levels.CountLevels();
    if (index_)
        level_before_ = levels[*index_];
    leaf_before_ = history_->target_.undoUserLeaf();
}

LevelEditScope::~LevelEditScope() {
    if (history_ == nullptr)
        return;
    --history_->open_scopes_;
    if (!outermost_ || !index_)
        return;
    UndoTarget& target = history_->target_;
    const LevelList& levels = target.undoLevels();
    // An edit of the selected level never adds or removes one.
    if (levels.CountLevels() != count_)
        return;
    // With the count unchanged, the index taken at the start is still in range.
    const TLevel& after = levels[*index_];
    const TLeafShape& leaf_after = target.undoUserLeaf();
    if (after == level_before_ && leaf_after == leaf_before_)
        return;
    history_->stack_.push(
        new LevelEditCommand(target, *index_, level_before_, after, leaf_before_, leaf_after));
    // push() has already caused historyChanged, so listeners to this signal find the step on the
    // stack.
    emit history_->levelEdited();
}

}  // namespace vimble::ui
