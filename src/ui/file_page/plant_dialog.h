#pragma once
// What the Plant dialog offers and what its answer means. COB and DXF keep
// their places as entries 1 and 2, where the program has always had them;
// OBJ and glTF follow. Below them the dialog asks how the leaves are made,
// how many levels of detail the model holds, whether an impostor follows
// them and whether the file is compressed. The last three are for the
// types that can hold them, and say so; the others plant without them.

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "export/export_model.h"
#include "export/plant_options.h"
#include "ui/platform/dialogs.h"
#include "ui/settings/program_settings.h"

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

// The places of the dialog's choices, top to bottom.
enum PlantChoice : std::size_t { kLeavesChoice, kLevelsChoice, kImpostorChoice, kCompressChoice };

// All the dialog's choices, showing `offered`: the "Leaves:" list, the
// "Levels of detail:" list (entry n - 1 for n levels), and the "Impostor"
// and "Compress" check boxes.
std::vector<FileDialogChoice> plantChoices(const PlantSettings& offered);
// What an answer of that dialog chose; a choice it leaves out (FileAnswer)
// keeps what `offered` says, and an entry outside a list gives its first.
PlantSettings plantSettingsOf(const FileAnswer& answer, const PlantSettings& offered);

// What a plant as `format` takes of the choices: levels of detail and an
// impostor for glb and OBJ, which can hold them, compression for glb. COB
// writes its fixed leaves whatever they say (ExportModel).
PlantOptions plantOptionsFor(ModelFormat format, const PlantSettings& chosen);

}  // namespace vimble::ui
