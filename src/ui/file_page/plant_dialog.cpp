#include "ui/file_page/plant_dialog.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cassert>

namespace vimble::ui {

namespace {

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
    assert(filter_index >= 1 && filter_index <= static_cast<int>(kDialogOrder.size()));
    PlantTarget target{chosen, std::nullopt};
    // Only the file's own name decides: a dot in a folder name says nothing
    // about the file.
    if (!QFileInfo(chosen).fileName().contains(QLatin1Char('.'))) {
        const ModelFormat format = kDialogOrder[static_cast<std::size_t>(filter_index - 1)];
        QString extension = QStringLiteral(".") + QString::fromUtf8(infoOf(format).extension);
        if (format == ModelFormat::Cob || format == ModelFormat::Dxf)
            extension = upperAscii(extension);
        target.file_name += extension;
    }
    const std::string bytes = QFile::encodeName(target.file_name).toStdString();
    target.format = ModelFormatOf(bytes);
    if (!target.format &&
        upperAscii(QFileInfo(target.file_name).fileName()).contains(QStringLiteral(".COB")))
        target.format = ModelFormat::Cob;
    return target;
}

FileDialogChoice plantLeafChoice(LeafForm selected) {
    FileDialogChoice choice;
    choice.label = QStringLiteral("&Leaves:");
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

}  // namespace vimble::ui
