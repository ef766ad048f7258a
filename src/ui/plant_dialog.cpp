/*
 * Builds the filter list of a file dialog for models and turns the dialog's answer back into a
 * file name and a format. Both directions go through one order of formats, so the filter number
 * that comes back finds the format shown there. That number matters only for a name without a dot;
 * otherwise the name alone decides.
 */
#include "ui/plant_dialog.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cassert>

namespace vimble::ui {

namespace {

constexpr std::array<ModelFormat, 4> kDialogOrder{ModelFormat::Cob, ModelFormat::Dxf,
                                                  ModelFormat::Obj, ModelFormat::Glb};

const ModelFormatInfo& infoOf(ModelFormat format) {
    for (const ModelFormatInfo& info : kModelFormats)
        if (info.format == format)
            return info;
    // With asserts compiled out, an unlisted format gets the first entry's data.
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
        // The filter number counts from 1: 2 picks entry 1, Dxf.
        const ModelFormat format = kDialogOrder[static_cast<std::size_t>(filter_index - 1)];
        QString extension = QStringLiteral(".") + QString::fromUtf8(infoOf(format).extension);
        if (format == ModelFormat::Cob || format == ModelFormat::Dxf)
            extension = upperAscii(extension);
        target.file_name += extension;
    }
    const std::string bytes = QFile::encodeName(target.file_name).toStdString();
    target.format = ModelFormatOf(bytes);
    // A name not recognised above still counts as Cob if ".COB" stands anywhere in it, in either
    // case, as in "tree.cob.bak". Otherwise the format stays empty and the caller must check it.
    if (!target.format &&
        upperAscii(QFileInfo(target.file_name).fileName()).contains(QStringLiteral(".COB")))
        target.format = ModelFormat::Cob;
    return target;
}

}  // namespace vimble::ui
