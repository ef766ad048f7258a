#pragma once
// Work is never dropped without a question: before Close, the close box, New
// and Get throw a changed description away, the user is asked "Save changes
// to NAME?" and may save it, discard it or stay. The window's title says
// which file is open and whether it has changed since.

#include <QString>
#include <functional>

namespace vimble::ui {

class Dialogs;

// NAME in the question and the title: the file's own name without its
// folder, or the file label as it stands ("(noname)").
QString shownFileName(const QString& file_label);

// "Vimble .." while nothing is loaded (no levels, no file); otherwise
// "Vimble .. - tree.dat", with "*" behind the name while the description has
// changed since it was saved or read.
QString windowTitleFor(const QString& file_label, bool nothing_loaded, bool changed);

// When `changed`, asks whether to save the description of `file_label`.
// Save runs `save`, which says whether it saved (a cancelled dialog or a
// failed write keeps the work and the window). True when the command that
// asked may go on and drop the description.
bool mayDropDescription(Dialogs& dialogs, const QString& file_label, bool changed,
                        const std::function<bool()>& save);

}  // namespace vimble::ui
