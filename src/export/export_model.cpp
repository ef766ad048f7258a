/*
 * Finds the model format from a file name's extension and sends one grown tree to that format's
 * writer. The same table, kModelFormats, serves the lookup and the extension list used in
 * messages. The longer ExportModel heeds a cancel first, then refuses trees and options the format
 * cannot hold, and only then calls a single writer; the shorter one fills in default options.
 * filesPlantedAs names what such a call may replace, so it has to change together with the files
 * the writers put on disk.
 */
#include "export/export_model.h"

#include <algorithm>
#include <cctype>

#include "export/formats/dxf_writer.h"
#include "export/formats/export_cob.h"
#include "export/formats/glb_compress.h"
#include "export/formats/gltf_writer.h"
#include "export/formats/obj_writer.h"
#include "export/lod/lod_levels.h"
#include "export/plant_cancel.h"
#include "export/plant_checks.h"
#include "tree/error.h"
#include "tree/safe_file.h"

namespace vimble {

std::optional<ModelFormat> ModelFormatOf(std::string_view file_name) {
    const std::size_t slash = file_name.find_last_of('/');
    const std::size_t dot = file_name.find_last_of('.');
    // A dot before the last slash belongs to a folder: in "trees.v2/oak" the dot is at 5 and the
    // slash at 8, so the name has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string ext(file_name.substr(dot + 1));
    // The table is in lower case, so "OAK.GLB" is found as "glb". The lambda takes unsigned char
    // because std::tolower is undefined for negative values other than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const ModelFormatInfo& info : kModelFormats)
        if (ext == info.extension)
            return info.format;
    return std::nullopt;
}

std::string ModelExtensionList() {
    std::string list;
    for (std::size_t i = 0; i < kModelFormats.size(); ++i) {
        // The separator goes before its entry: none at i = 0, a comma at 1 and 2, and " or " at 3,
        // the last of the four.
        if (i > 0)
            list += i + 1 == kModelFormats.size() ? " or " : ", ";
        list += std::string(".") + kModelFormats[i].extension;
    }
    return list;
}

// The refusal of levels of detail uses the enum's value as an index into kModelFormats, so the
// table must keep the enum's order.
void ExportModel(ModelFormat format, const std::string& file_name, const SegmentList& segments,
                 const LevelList& levels, const LeafShapes& shapes, Random& rnd,
                 const PlantOptions& options, unsigned workers) {
    // A plant cancelled before it began leaves no trace at all.
    stopIfCancelled(options.cancel);
    // Every format refuses the same trees, before its file is started, and
    // those of polygons the trees they cannot draw.
    checkPlantable(segments, levels);
    if (options.levels_of_detail < 1 || options.levels_of_detail > kMaxLevelsOfDetail)
        throw Error("A model holds 1 to " + std::to_string(kMaxLevelsOfDetail) +
                    " levels of detail, not " + std::to_string(options.levels_of_detail));
    // COB and DXF have one mesh of each part and no way to name one as a
    // lighter version of another.
    if ((options.levels_of_detail > 1 || options.impostor) &&
        (format == ModelFormat::Cob || format == ModelFormat::Dxf))
        throw Error(std::string("A .") + kModelFormats[static_cast<std::size_t>(format)].extension +
                    " model holds one mesh; levels of detail need .glb or .obj");
    if (options.compress && format != ModelFormat::Glb)
        throw Error("Only .glb models can be compressed");
    if (format != ModelFormat::Cob)
        checkPolygonsDrawable(segments, levels, shapes, options.leaves);
    // Each format returns from its own case; one added to ModelFormat without a case would drop
    // out of the switch and return with nothing written.
    switch (format) {
        case ModelFormat::Cob:
            // The file's layout fixes its leaves, coordinates and axes.
            ExportCob(file_name, segments, levels, shapes, rnd, workers, options.cancel);
            return;
        case ModelFormat::Obj:
            ExportObj(file_name, segments, levels, shapes, rnd, options, workers);
            return;
        case ModelFormat::Glb:
            if (options.compress) {
                // The lambda plants the plain model at the path it is handed; file_name itself
                // goes only to writeCompressedGlb.
                writeCompressedGlb(
                    file_name,
                    [&](const std::string& plain) {
                        ExportGlb(plain, segments, levels, shapes, rnd, options, workers);
                    },
                    options.cancel);
                return;
            }
            ExportGlb(file_name, segments, levels, shapes, rnd, options, workers);
            return;
        case ModelFormat::Dxf:
            ExportDxf(file_name, segments, levels, shapes, rnd, options, workers);
            return;
    }
}

void ExportModel(ModelFormat format, const std::string& file_name, const SegmentList& segments,
                 const LevelList& levels, const LeafShapes& shapes, Random& rnd, unsigned workers) {
    ExportModel(format, file_name, segments, levels, shapes, rnd, PlantOptions{}, workers);
}

std::vector<std::string> filesPlantedAs(ModelFormat format, const std::string& file_name,
                                        bool with_impostor) {
    std::vector<std::string> files{file_name};
    if (format == ModelFormat::Obj) {
        // The companions' names derive from the link's target, while the first entry keeps
        // file_name as it was given.
        const std::string model_file = linkTargetOf(file_name);
        files.push_back(MaterialFileFor(model_file));
        for (std::string& picture : PictureFilesFor(model_file))
            files.push_back(std::move(picture));
        if (with_impostor)
            for (std::string& picture : ImpostorPictureFilesFor(model_file))
                files.push_back(std::move(picture));
    }
    return files;
}

}  // namespace vimble
