#include "ui/platform/qt_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <cassert>
#include <vector>

#include "ui/file_page/sample_dialog.h"

namespace vimble::ui {

QString qtFilterText(const FileFilter& filter) {
    return filter.label + QStringLiteral(" (") + filter.pattern + QStringLiteral(")");
}

namespace {

// The extension a dialog's filter entry stands for: "glb" for "*.glb". An
// entry that names no single extension ("*", "*.a *.b") and a dialog that
// adds none keep the dialog's default.
QString suffixOfFilter(const FileDialogSettings& dialog, const QString& filter_text) {
    if (dialog.default_extension.isEmpty())
        return dialog.default_extension;
    for (const FileFilter& f : dialog.filters) {
        if (qtFilterText(f) != filter_text)
            continue;
        const QString extension = f.pattern.mid(2);
        const bool single = f.pattern.startsWith(QStringLiteral("*.")) && !extension.isEmpty() &&
                            !extension.contains(QLatin1Char(' ')) &&
                            !extension.contains(QLatin1Char('*'));
        return single ? extension : dialog.default_extension;
    }
    return dialog.default_extension;
}

}  // namespace

void QtDialogs::warning(const QString& text) {
    QMessageBox::warning(owner_, QApplication::applicationName(), text, QMessageBox::Ok);
}

void QtDialogs::error(const QString& text) {
    QMessageBox::critical(owner_, QApplication::applicationName(), text, QMessageBox::Ok);
}

QString QtDialogs::inputBox(const QString& caption, const QString& prompt,
                            const QString& default_text) {
    QInputDialog box(owner_);
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setInputMode(QInputDialog::TextInput);
    box.setTextValue(default_text);
    if (box.exec() != QDialog::Accepted)
        return default_text;
    return box.textValue();
}

std::optional<FileAnswer> QtDialogs::openFile(const FileDialogSettings& dialog) {
    return runFileDialog(dialog, false);
}

std::optional<FileAnswer> QtDialogs::saveFile(const FileDialogSettings& dialog) {
    return runFileDialog(dialog, true);
}

SaveAnswer QtDialogs::question(const QString& text) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner_);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Save:
            return SaveAnswer::kSave;
        case QMessageBox::Discard:
            return SaveAnswer::kDiscard;
        default:
            return SaveAnswer::kCancel;
    }
}

std::optional<int> QtDialogs::chooseSample(const QString& caption, const QStringList& names,
                                           const QStringList& descriptions,
                                           const SamplePicture& picture) {
    SampleDialog box(owner_, caption, names, descriptions, picture);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.selected();
}

bool QtDialogs::confirm(const QString& caption, const QString& text) {
    return QMessageBox::question(owner_, caption, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QWidget* QtDialogs::addChoice(QFileDialog& box, const FileDialogChoice& choice) {
    // The platform's own dialog takes no extra controls: Qt's dialog does,
    // and lays them out on its grid, a row each below the file type.
    box.setOption(QFileDialog::DontUseNativeDialog);
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    assert(grid != nullptr && "Qt's file dialog is laid out on a grid");
    const int row = grid->rowCount();
    if (choice.items.isEmpty()) {
        auto* check = new QCheckBox(choice.label, &box);
        check->setChecked(choice.selected != 0);
        check->setToolTip(choice.tool_tip);
        grid->addWidget(check, row, 1);
        return check;
    }
    assert(choice.selected >= 0 && choice.selected < choice.items.size());
    auto* list = new QComboBox(&box);
    list->addItems(choice.items);
    list->setCurrentIndex(choice.selected);
    list->setToolTip(choice.tool_tip);
    auto* label = new QLabel(choice.label, &box);
    label->setBuddy(list);
    label->setToolTip(choice.tool_tip);
    grid->addWidget(label, row, 0);
    grid->addWidget(list, row, 1);
    return list;
}

int QtDialogs::choiceOf(const QWidget* control) {
    if (const auto* check = qobject_cast<const QCheckBox*>(control))
        return check->isChecked() ? 1 : 0;
    const auto* list = qobject_cast<const QComboBox*>(control);
    assert(list != nullptr && "addChoice makes check boxes and lists");
    return list->currentIndex();
}

std::optional<FileAnswer> QtDialogs::runFileDialog(const FileDialogSettings& dialog, bool save) {
    QFileDialog box(owner_, dialog.title);
    QStringList filters;
    for (const FileFilter& f : dialog.filters)
        filters << qtFilterText(f);
    box.setNameFilters(filters);
    // A name typed without an extension takes the chosen file type's, and
    // the type may be changed after the name is typed: Qt adds the suffix
    // as the dialog closes, so it follows the list rather than staying fixed.
    box.setDefaultSuffix(suffixOfFilter(dialog, box.selectedNameFilter()));
    QObject::connect(&box, &QFileDialog::filterSelected, &box, [&box, &dialog](const QString& f) {
        box.setDefaultSuffix(suffixOfFilter(dialog, f));
    });
    // Both kinds insist on an existing folder; an open dialog also on an
    // existing file, and a save dialog asks before replacing one (Qt's
    // default unless DontConfirmOverwrite is set).
    if (save) {
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setFileMode(QFileDialog::AnyFile);
    } else {
        box.setAcceptMode(QFileDialog::AcceptOpen);
        box.setFileMode(QFileDialog::ExistingFile);
    }
    if (!dialog.file_name.isEmpty())
        box.selectFile(dialog.file_name);
    std::vector<QWidget*> choices;
    for (const FileDialogChoice& choice : dialog.choices)
        choices.push_back(addChoice(box, choice));
    for (;;) {
        if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
            return std::nullopt;
        FileAnswer answer;
        answer.file_name = box.selectedFiles().constFirst();
        answer.filter_index = static_cast<int>(filters.indexOf(box.selectedNameFilter())) + 1;
        if (answer.filter_index < 1)
            answer.filter_index = 1;
        for (const QWidget* choice : choices)
            answer.choices.push_back(choiceOf(choice));
        // Qt's save dialog takes a typed name in a folder that does not
        // exist; refuse it here and let the user choose again.
        const QDir folder = QFileInfo(answer.file_name).absoluteDir();
        if (!save || folder.exists())
            return answer;
        warning(QStringLiteral("The folder %1 does not exist.").arg(folder.path()));
    }
}

}  // namespace vimble::ui
