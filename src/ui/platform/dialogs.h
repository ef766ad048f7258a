#pragma once
// The modal boxes the main window asks the user with: message boxes, the
// input box and the file dialogs. The window talks to them only through this
// interface, so tests can script the answers and read the messages without a
// modal loop; QtDialogs is the real implementation.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vimble::ui {

// One entry of a file dialog's filter list, such as {"Tree properties *.dat", "*.dat"}.
struct FileFilter {
    QString label;
    QString pattern;
};

// A control a file dialog shows below the file type, for a choice that goes
// with the file: a drop-down list, such as how a model's leaves are made, or
// a check box, such as whether to compress it.
struct FileDialogChoice {
    QString label;      // "Leaves:"; a check box's own text
    QStringList items;  // none: a check box
    // The entry shown when the dialog opens; for a check box 1 ticked, 0 not.
    int selected = 0;
    QString tool_tip;
};

// What a file dialog looks like and how it behaves. The window keeps one per
// dialog and puts the last chosen name back into `file_name`, so each dialog
// starts where the user left it; the same goes for its choices.
struct FileDialogSettings {
    QString title;
    std::vector<FileFilter> filters;
    QString default_extension;  // without the dot; added to a name typed without one
    QString file_name;          // the name the dialog starts with
    // Open dialogs: the file must exist. Save dialogs: ask before replacing.
    // Both: the folder must exist.
    std::vector<FileDialogChoice> choices{};  // in their order down the dialog; most have none
};

// The file the user chose and the 1-based number of the filter entry that was
// selected when the dialog closed.
struct FileAnswer {
    QString file_name;
    int filter_index = 1;
    // The entry each of the dialog's choices closed with, in their order (a
    // check box's 0 or 1). Choices past the end of the list stay as they were
    // offered: a dialog without choices answers none, and a scripted answer
    // names only those it changes.
    std::vector<int> choices{};
};

// The small picture of the sample at `index`, `size` large, which the
// Samples dialog shows of the selected one; a null image when it cannot be
// drawn.
using SamplePicture = std::function<QImage(int index, QSize size)>;

// The three answers to a question about unsaved work.
enum class SaveAnswer { kSave, kDiscard, kCancel };

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A warning with one OK button, for the mistakes the program checks itself.
    virtual void warning(const QString& text) = 0;
    // The report of a failed command (a conversion, range or file error).
    virtual void error(const QString& text) = 0;
    // A one-line text box. Cancel gives back `default_text`, so the command
    // goes on with the unchanged value.
    virtual QString inputBox(const QString& caption, const QString& prompt,
                             const QString& default_text) = 0;
    // Nothing when the user cancels.
    virtual std::optional<FileAnswer> openFile(const FileDialogSettings& dialog) = 0;
    virtual std::optional<FileAnswer> saveFile(const FileDialogSettings& dialog) = 0;
    // A question with the buttons Save, Discard and Cancel, such as "Save
    // changes to tree.dat?". Closing the box is Cancel.
    virtual SaveAnswer question(const QString& text) = 0;
    // A sample tree to start from: every sample's name with its line of
    // description, and a picture of the one selected. The index picked;
    // nothing when the user cancels. `names` is not empty and each has a
    // description (which may be empty).
    virtual std::optional<int> chooseSample(const QString& caption, const QStringList& names,
                                            const QStringList& descriptions,
                                            const SamplePicture& picture) = 0;
    // A yes-or-no question, such as whether to write a very large model.
    virtual bool confirm(const QString& caption, const QString& text) = 0;
};

}  // namespace vimble::ui
