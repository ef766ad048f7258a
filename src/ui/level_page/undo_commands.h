#pragma once
// The steps of the description's undo history. Each holds what it needs to
// go both ways: a field edit holds the one level before and after, Add the
// level it appended, Delete the level it took out, and New and Get the whole
// list on both sides. The grown tree and the view are no part of it.
//
// A command is recorded after its change has been made, so its first
// redo(), which QUndoStack runs when it is pushed, does nothing.

#include <QString>
#include <QUndoCommand>
#include <optional>

#include "tree/leaf_shape.h"
#include "tree/level.h"
#include "tree/level_list.h"

namespace vimble::ui {

// What the commands change and how the window shows the result.
class UndoTarget {
  public:
    virtual LevelList& undoLevels() = 0;
    virtual TLeafShape& undoUserLeaf() = 0;
    virtual QString undoFileName() const = 0;
    virtual void setUndoFileName(const QString& name) = 0;
    // After a step: the list box, its selection and the page show the
    // levels and the selected one as they now are.
    virtual void showRestoredLevels() = 0;

  protected:
    ~UndoTarget() = default;
};

// The whole description: New and Get replace all of it.
struct DescriptionState {
    LevelList levels;  // with its selection
    TLeafShape user_leaf;
    QString file_name;
};

// A step recorded after the change it stands for.
class RecordedCommand : public QUndoCommand {
  public:
    RecordedCommand(UndoTarget& target, const QString& text);
    void redo() final;
    void undo() final;

  protected:
    UndoTarget& target() { return target_; }
    virtual void apply() = 0;
    virtual void revert() = 0;

  private:
    UndoTarget& target_;
    bool done_ = true;  // the change is made when the command is pushed
};

// An edit of one level's fields or profiles, and of the user leaf with it.
class LevelEditCommand : public RecordedCommand {
  public:
    LevelEditCommand(UndoTarget& target, int index, const TLevel& before, const TLevel& after,
                     const TLeafShape& leaf_before, const TLeafShape& leaf_after);

  private:
    void apply() override;
    void revert() override;
    void put(const TLevel& level, const TLeafShape& leaf);

    int index_;
    TLevel before_;
    TLevel after_;
    TLeafShape leaf_before_;
    TLeafShape leaf_after_;
};

// Add: one level appended at the end.
class AddLevelCommand : public RecordedCommand {
  public:
    AddLevelCommand(UndoTarget& target, const TLevel& added);

  private:
    void apply() override;
    void revert() override;

    TLevel added_;
};

// Delete: level `index` taken out, the level after it selected. When the
// first level goes, the new first level takes over the user leaf, so its
// record changes too.
class DeleteLevelCommand : public RecordedCommand {
  public:
    struct NewFirst {
        TLevel before;
        TLevel after;
    };
    DeleteLevelCommand(UndoTarget& target, int index, const TLevel& removed, int selected_after,
                       std::optional<NewFirst> new_first);

  private:
    void apply() override;
    void revert() override;

    int index_;
    TLevel removed_;
    int selected_after_;
    std::optional<NewFirst> new_first_;
};

// New and Get: the whole description replaced.
class ReplaceDescriptionCommand : public RecordedCommand {
  public:
    ReplaceDescriptionCommand(UndoTarget& target, const QString& text, DescriptionState before,
                              DescriptionState after);

  private:
    void apply() override;
    void revert() override;
    void put(const DescriptionState& state);

    DescriptionState before_;
    DescriptionState after_;
};

}  // namespace vimble::ui
