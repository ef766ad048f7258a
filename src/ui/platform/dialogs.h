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

// A drop-down list a file dialog shows below the file name, for a choice
// that goes with the file, such as how a model's leaves are made.
struct FileDialogChoice {
    QString label;  // "Leaves:"
    QStringList items;
    int selected = 0;  // the entry shown when the dialog opens
    QString tool_tip;
};

// What a file dialog looks like and how it behaves. The window keeps one per
// dialog and puts the last chosen name back into `file_name`, so each dialog
// starts where the user left it; the same goes for a choice.
struct FileDialogSettings {
    QString title;
    std::vector<FileFilter> filters;
    QString default_extension;  // without the dot; added to a name typed without one
    QString file_name;          // the name the dialog starts with
    // Open dialogs: the file must exist. Save dialogs: ask before replacing.
    // Both: the folder must exist.
    std::optional<FileDialogChoice> choice{};  // most dialogs have none
};

// The file the user chose and the 1-based number of the filter entry that was
// selected when the dialog closed.
struct FileAnswer {
    QString file_name;
    int filter_index = 1;
    // The entry of the dialog's choice it closed with; nothing when the
    // dialog has no choice or the answer leaves it as it was offered.
    std::optional<int> choice{};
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
