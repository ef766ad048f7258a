#pragma once
// The message, input and file boxes on Qt Widgets. Each runs modally over the
// owner window and returns when the user has answered.

#include <QPointer>
#include <QWidget>

#include "ui/platform/dialogs.h"

class QFileDialog;

namespace vimble::ui {

class QtDialogs : public Dialogs {
  public:
    explicit QtDialogs(QWidget* owner = nullptr) : owner_(owner) {}
    // The window the boxes are centred on; the main window sets itself here.
    void setOwner(QWidget* owner) { owner_ = owner; }

    void warning(const QString& text) override;
    void error(const QString& text) override;
    QString inputBox(const QString& caption, const QString& prompt,
                     const QString& default_text) override;
    std::optional<FileAnswer> openFile(const FileDialogSettings& dialog) override;
    std::optional<FileAnswer> saveFile(const FileDialogSettings& dialog) override;
    SaveAnswer question(const QString& text) override;
    std::optional<int> chooseSample(const QString& caption, const QStringList& names,
                                    const QStringList& descriptions,
                                    const SamplePicture& picture) override;
    bool confirm(const QString& caption, const QString& text) override;

  private:
    std::optional<FileAnswer> runFileDialog(const FileDialogSettings& dialog, bool save);
    // Adds the choice's label and list, or its check box, to the dialog,
    // which is then Qt's own rather than the platform's; the control is the
    // dialog's child, and the entry it shows comes back from choiceOf().
    static QWidget* addChoice(QFileDialog& box, const FileDialogChoice& choice);
    static int choiceOf(const QWidget* control);

    // Guarded: a box shown after the window is gone simply has no owner.
    QPointer<QWidget> owner_;
};

// "Label *.ext (*.ext)": the filter text Qt's file dialog expects for one entry.
QString qtFilterText(const FileFilter& filter);

}  // namespace vimble::ui
