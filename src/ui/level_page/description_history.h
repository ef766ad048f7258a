#pragma once
// The undo history of the tree description, and whether the description has
// changed since it was last saved or read. Every change to the level list
// is recorded here after it is made: the window records Add, Delete, New and
// Get; the property page opens a LevelEditScope around each thing the user
// does to the selected level, so that one action is one step however many
// fields it stores.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QUndoStack>
#include <optional>

#include "tree/leaf_shape.h"
#include "tree/level.h"
#include "ui/level_page/undo_commands.h"

class QKeyEvent;

namespace vimble::ui {

// Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo.
QList<QKeySequence> undoKeys();
QList<QKeySequence> redoKeys();
bool isUndoOrRedoKey(const QKeyEvent& key);

class DescriptionHistory : public QObject {
    Q_OBJECT
  public:
    // `target` must outlive the history.
    explicit DescriptionHistory(UndoTarget& target, QObject* parent = nullptr);
    // Says nothing while the stack empties itself.
    ~DescriptionHistory() override;

    QUndoStack& stack() { return stack_; }

    // The description differs from the one last saved, read or started
    // with New. Undoing back to that point makes it unchanged again.
    bool changed() const { return !stack_.isClean(); }
    void markSaved() { stack_.setClean(); }

    void recordAdd(const TLevel& added);
    void recordDelete(int index, const TLevel& removed, int selected_after,
                      std::optional<DeleteLevelCommand::NewFirst> new_first);
    void recordReplace(const QString& text, DescriptionState before, DescriptionState after);
    // The selected description as it stands, for recordReplace.
    DescriptionState snapshot() const;

  signals:
    // After every push, undo and redo, and when the saved point moves.
    void historyChanged();
    // A change to the selected level or the user leaf was recorded: one
    // thing the user did to the level's fields, profiles or leaf.
    void levelEdited();

  private:
    friend class LevelEditScope;

    UndoTarget& target_;
    QUndoStack stack_;
    // The open edit scopes; only the outermost records.
    int open_scopes_ = 0;
};

// Records what one user action changes in the selected level and the user
// leaf as one undo step, when the outermost scope ends. Nothing is recorded
// when nothing changed (storing the values a box already shows), when no
// level is selected, or without a history.
class LevelEditScope {
  public:
    explicit LevelEditScope(DescriptionHistory* history);
    ~LevelEditScope();
    LevelEditScope(const LevelEditScope&) = delete;
    LevelEditScope& operator=(const LevelEditScope&) = delete;

  private:
    DescriptionHistory* history_;
    bool outermost_ = false;
    std::optional<int> index_;
    int count_ = 0;
    TLevel level_before_{};
    TLeafShape leaf_before_{};
};

}  // namespace vimble::ui
