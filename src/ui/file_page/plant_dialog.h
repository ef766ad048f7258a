#pragma once
// What the Plant dialog offers and what its answer means. COB and DXF keep
// their places as entries 1 and 2, where the program has always had them;
// OBJ and glTF follow. Below them the dialog asks how the leaves are made.

#include <QString>
#include <optional>
#include <vector>

#include "export/export_model.h"
#include "ui/platform/dialogs.h"

namespace vimble::ui {

// The dialog's filter entries, in order.
std::vector<FileFilter> plantFilters();

struct PlantTarget {
    QString file_name;                  // as it is written (with the extension added, if any)
    std::optional<ModelFormat> format;  // nothing: the name asks for no model
};

// A name without a "." gets the chosen entry's extension (".COB" for entry
// 1, ".DXF" for entry 2, as typed in capitals before). Then the file's own
// extension picks the format; a name with another extension is planted as
// COB when ".COB" stands anywhere in it ("a.COB.txt"), and not at all
// otherwise.
PlantTarget plantTarget(const QString& chosen, int filter_index);

// The dialog's "Leaves:" list, Outlines first, with `selected` shown.
FileDialogChoice plantLeafChoice(LeafForm selected);
// The leaf form of an entry of that list; one outside it gives outlines.
LeafForm leafFormOfChoice(int index);

}  // namespace vimble::ui
