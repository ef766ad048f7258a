/*
 * Decides which file name the user sees and whether a changed description may be thrown away, with
 * the title and the question sharing one way of shortening the name.
 */
#include "ui/file_page/unsaved_changes.h"

#include <QFileInfo>

#include "ui/main_window/window_texts.h"
#include "ui/platform/dialogs.h"

namespace vimble::ui {

QString shownFileName(const QString& file_label) {
    if (file_label == QString::fromUtf8(kNoName))
        return file_label;
    const QString name = QFileInfo(file_label).fileName();
    // A label ending in a slash, such as "trees/", has an empty file name, so the whole label is
    // shown.
    return name.isEmpty() ? file_label : name;
}

// `nothing_loaded` wins over `changed`: the bare caption never gets a "*".
QString windowTitleFor(const QString& file_label, bool nothing_loaded, bool changed) {
    const QString caption = QString::fromUtf8(kMainCaption);
    if (nothing_loaded)
        return caption;
    return caption + QStringLiteral(" - ") + shownFileName(file_label) +
           (changed ? QStringLiteral("*") : QString());
}

bool mayDropDescription(Dialogs& dialogs, const QString& file_label, bool changed,
                        const std::function<bool()>& save) {
    // Unchanged work passes without a question, and `save` is not run.
    if (!changed)
        return true;
    const QString question = QStringLiteral("Save changes to %1?").arg(shownFileName(file_label));
    switch (dialogs.question(question)) {
        case SaveAnswer::kSave:
            return save();
        case SaveAnswer::kDiscard:
            return true;
        case SaveAnswer::kCancel:
            break;
    }
    return false;
}

}  // namespace vimble::ui
