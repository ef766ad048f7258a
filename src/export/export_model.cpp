#include "export/export_model.h"

#include <algorithm>
#include <cctype>

#include "export/formats/dxf_writer.h"
#include "export/formats/export_cob.h"
#include "export/formats/gltf_writer.h"
#include "export/formats/obj_writer.h"
#include "export/plant_cancel.h"
#include "export/plant_checks.h"

namespace vimble {

std::optional<ModelFormat> ModelFormatOf(std::string_view file_name) {
    const std::size_t slash = file_name.find_last_of('/');
    const std::size_t dot = file_name.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string ext(file_name.substr(dot + 1));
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
        if (i > 0)
            list += i + 1 == kModelFormats.size() ? " or " : ", ";
        list += std::string(".") + kModelFormats[i].extension;
    }
    return list;
}

void ExportModel(ModelFormat format, const std::string& file_name, const SegmentList& segments,
                 const LevelList& levels, const LeafShapes& shapes, Random& rnd,
                 const PlantOptions& options, unsigned workers) {
    // A plant cancelled before it began leaves no trace at all.
    stopIfCancelled(options.cancel);
    // Every format refuses the same trees, before its file is started, and
    // those of polygons the trees they cannot draw.
    checkPlantable(segments, levels);
    if (format != ModelFormat::Cob)
        checkPolygonsDrawable(segments, levels, shapes, options.leaves);
    switch (format) {
        case ModelFormat::Cob:
            // The file's layout fixes its leaves, coordinates and axes.
            ExportCob(file_name, segments, levels, shapes, rnd, workers, options.cancel);
            return;
        case ModelFormat::Obj:
            ExportObj(file_name, segments, levels, shapes, rnd, options, workers);
            return;
        case ModelFormat::Glb:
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

}  // namespace vimble
