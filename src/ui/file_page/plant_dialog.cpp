/*
 * Describes what the Plant dialog shows and turns its answer into a file name, a format and export
 * options. plantFilters and plantChoices fill the dialog; plantTarget then settles name and
 * format, plantSettingsOf reads the choices back, and plantOptionsFor cuts them down to what the
 * format takes. Nothing is kept between calls: the two sides agree through shared orders,
 * kDialogOrder for the filters, kLeafForms for the leaves and PlantChoice for the places of the
 * choices.
 */
#include "ui/file_page/plant_dialog.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cassert>

#include "export/lod/lod_levels.h"

namespace vimble::ui {

namespace {

// plantFilters lists the entries in this order and plantTarget indexes it with the entry chosen,
// so a moved entry moves in both places.
constexpr std::array<ModelFormat, 4> kDialogOrder{ModelFormat::Cob, ModelFormat::Dxf,
                                                  ModelFormat::Obj, ModelFormat::Glb};

// The entries of the "Leaves:" list, in order.
constexpr std::array<LeafForm, 2> kLeafForms{LeafForm::kOutline, LeafForm::kCard};

const ModelFormatInfo& infoOf(ModelFormat format) {
    for (const ModelFormatInfo& info : kModelFormats)
        if (info.format == format)
            return info;
    assert(false && "every format is listed");
    return kModelFormats.front();
}

// Upper case of the letters a..z only, whatever the locale.
QString upperAscii(QString s) {
    for (QChar& c : s) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return s;
}

}  // namespace

std::vector<FileFilter> plantFilters() {
    std::vector<FileFilter> filters;
    for (ModelFormat format : kDialogOrder) {
        const ModelFormatInfo& info = infoOf(format);
        filters.push_back({QString::fromUtf8(info.filter_name),
                           QStringLiteral("*.") + QString::fromUtf8(info.extension)});
    }
    return filters;
}

PlantTarget plantTarget(const QString& chosen, int filter_index) {
    // Entries are counted from 1, so entry 3 stands at index 2, OBJ. The lookup below does not
    // check its range.
    assert(filter_index >= 1 && filter_index <= static_cast<int>(kDialogOrder.size()));
    PlantTarget target{chosen, std::nullopt};
    // Only the file's own name decides: a dot in a folder name says nothing
    // about the file.
    if (!QFileInfo(chosen).fileName().contains(QLatin1Char('.'))) {
        // A dot anywhere in the name stops this: "oak" with entry 1 becomes "oak.COB", while
        // "oak." and "oak.v2" stay as typed.
        const ModelFormat format = kDialogOrder[static_cast<std::size_t>(filter_index - 1)];
        QString extension = QStringLiteral(".") + QString::fromUtf8(infoOf(format).extension);
        if (format == ModelFormat::Cob || format == ModelFormat::Dxf)
            extension = upperAscii(extension);
        target.file_name += extension;
    }
    const std::string bytes = QFile::encodeName(target.file_name).toStdString();
    target.format = ModelFormatOf(bytes);
    // The last resort for a name ModelFormatOf does not place. The name is put in capitals first,
    // so "a.cob.txt" counts as well as "a.COB.txt"; a folder called "x.cob" does not.
    if (!target.format &&
        upperAscii(QFileInfo(target.file_name).fileName()).contains(QStringLiteral(".COB")))
        target.format = ModelFormat::Cob;
    return target;
}

FileDialogChoice plantLeafChoice(LeafForm selected) {
    FileDialogChoice choice;
    choice.label = QStringLiteral("&Leaves:");
    // One label for each entry of kLeafForms, in its order: the index found below, and the one
    // leafFormOfChoice is given, stands for both.
    choice.items = {QStringLiteral("Outlines"),
                    QStringLiteral("Cards (quads cut out by the picture's alpha)")};
    for (std::size_t i = 0; i < kLeafForms.size(); ++i)
        if (kLeafForms[i] == selected)
            choice.selected = static_cast<int>(i);
    // Game engines draw foliage as cards: few corners, the leaf's shape in
    // the picture. A COB file's leaves are fixed by its format.
    choice.tool_tip = QStringLiteral(
        "How OBJ, glTF and DXF models make their leaves: the flat polygon of each "
        "leaf's outline, or one quad a leaf whose picture's alpha cuts out the "
        "outline, as game engines draw foliage. COB files keep their outlines.");
    return choice;
}

LeafForm leafFormOfChoice(int index) {
    if (index < 0 || index >= static_cast<int>(kLeafForms.size()))
        return LeafForm::kOutline;
    return kLeafForms[static_cast<std::size_t>(index)];
}

std::vector<FileDialogChoice> plantChoices(const PlantSettings& offered) {
    // One place for each PlantChoice. The enumerators are the indices, here and when
    // plantSettingsOf reads the answer.
    std::vector<FileDialogChoice> choices(4);
    choices[kLeavesChoice] = plantLeafChoice(offered.leaves);

    FileDialogChoice& levels = choices[kLevelsChoice];
    levels.label = QStringLiteral("Levels of &detail:");
    levels.items.append(QStringLiteral("1 (the tree alone)"));
    for (int n = 2; n <= kMaxLevelsOfDetail; ++n)
        levels.items.append(QString::number(n));
    assert(offered.levels_of_detail >= 1 && offered.levels_of_detail <= kMaxLevelsOfDetail);
    levels.selected = offered.levels_of_detail - 1;
    levels.tool_tip = QStringLiteral(
        "How many meshes a glTF or OBJ model holds: the tree itself and ever lighter versions "
        "of it with the same outline, named Tree_LOD0, Tree_LOD1 ..., which game engines "
        "switch between as the tree gets farther away. COB and DXF models hold the tree "
        "alone.");

    FileDialogChoice& impostor = choices[kImpostorChoice];
    impostor.label = QStringLiteral("&Impostor after the last level (glTF, OBJ)");
    // For a check box 1 stands for ticked and 0 for clear; plantSettingsOf takes anything but 0 as
    // ticked.
    impostor.selected = offered.impostor ? 1 : 0;
    impostor.tool_tip = QStringLiteral(
        "One more level for the farthest distances: a few crossed quads showing pictures of "
        "the tree that the program renders itself. COB and DXF models have none.");

    FileDialogChoice& compress = choices[kCompressChoice];
    compress.label = QStringLiteral("Co&mpress (glTF)");
    compress.selected = offered.compress ? 1 : 0;
    compress.tool_tip = QStringLiteral(
        "A .glb file about a quarter the size: the meshes are quantized and packed by "
        "meshoptimizer (EXT_meshopt_compression), which three.js, Babylon.js and the major "
        "engines' importers read; a reader without it cannot open the file. Other types are "
        "written as they are.");
    return choices;
}

PlantSettings plantSettingsOf(const FileAnswer& answer, const PlantSettings& offered) {
    PlantSettings chosen = offered;
    // A pointer tells a choice that is missing (null, so the offered value stays) from one
    // answered with 0, which is a real answer such as Outlines or a cleared box.
    const auto answered = [&](PlantChoice choice) -> const int* {
        return choice < answer.choices.size() ? &answer.choices[choice] : nullptr;
    };
    if (const int* leaves = answered(kLeavesChoice))
        chosen.leaves = leafFormOfChoice(*leaves);
    // Entry 2 means three levels; -1, or an index of kMaxLevelsOfDetail or above, gives one level.
    if (const int* levels = answered(kLevelsChoice))
        chosen.levels_of_detail = *levels >= 0 && *levels < kMaxLevelsOfDetail ? *levels + 1 : 1;
    if (const int* impostor = answered(kImpostorChoice))
        chosen.impostor = *impostor != 0;
    if (const int* compress = answered(kCompressChoice))
        chosen.compress = *compress != 0;
    return chosen;
}

PlantOptions plantOptionsFor(ModelFormat format, const PlantSettings& chosen) {
    PlantOptions options;
    options.leaves = chosen.leaves;
    // For COB and DXF both fields keep the defaults of PlantOptions. The settings in `chosen` are
    // not altered, only left out of the result.
    if (format == ModelFormat::Glb || format == ModelFormat::Obj) {
        options.levels_of_detail = chosen.levels_of_detail;
        options.impostor = chosen.impostor;
    }
    options.compress = format == ModelFormat::Glb && chosen.compress;
    return options;
}

}  // namespace vimble::ui
