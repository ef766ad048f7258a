#pragma once
// The model formats the tree can be planted as, and the one call that
// writes any of them. The format is chosen by the file name's extension,
// in any case; the window's Plant dialog offers the same list as filters.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/mesh/plant_workers.h"
#include "export/plant_options.h"
#include "grow/segment.h"
#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/random.h"

namespace vimble {

enum class ModelFormat { Cob, Obj, Glb, Dxf };

struct ModelFormatInfo {
    ModelFormat format;
    const char* extension;    // without the dot, lower case: "cob"
    const char* filter_name;  // the dialog's name for it
};

// In the order the dialog lists them; COB, the program's own, first.
inline constexpr std::array<ModelFormatInfo, 4> kModelFormats{{
    {ModelFormat::Cob, "cob", "Caligari Object COB"},
    {ModelFormat::Obj, "obj", "Wavefront OBJ"},
    {ModelFormat::Glb, "glb", "glTF 2.0 binary"},
    {ModelFormat::Dxf, "dxf", "Autocad DXF"},
}};

// The format named by the extension after the last "." of the file name
// (not of a folder), in any case; none for another or no extension.
std::optional<ModelFormat> ModelFormatOf(std::string_view file_name);

// ".cob, .obj, .glb or .dxf", for messages.
std::string ModelExtensionList();

// Writes the grown tree as `format` into `file_name` safely: on failure the
// disk is as it was. Draws the ring noise and leaf placement from `rnd`, left
// where one walk of the tree leaves it. `workers` threads mesh and format
// the file (plant_workers.h); the bytes do not depend on it. Throws Error.
// `options` say how the leaves are meshed, which way is up in an OBJ file
// and whose pictures the model carries (plant_options.h); COB ignores them
// but for the cancel flag, which every format heeds (PlantCancelled).
// Trees that give faces of fewer than three corners are refused for the
// formats of polygons (checkPolygonsDrawable). More than one level of
// detail is written by the glb and OBJ writers and refused for COB and
// DXF, before anything is written; so is compression for all but glb.
void ExportModel(ModelFormat format, const std::string& file_name, const SegmentList& segments,
                 const LevelList& levels, const LeafShapes& shapes, Random& rnd,
                 const PlantOptions& options, unsigned workers = kMachineWorkers);
// The same with the default options.
void ExportModel(ModelFormat format, const std::string& file_name, const SegmentList& segments,
                 const LevelList& levels, const LeafShapes& shapes, Random& rnd,
                 unsigned workers = kMachineWorkers);

// The files a plant of `file_name` as `format` may replace: the model, and
// for OBJ its material file and pictures, which go beside the file a link
// points to, the impostor's two among them when the plant has one.
std::vector<std::string> filesPlantedAs(ModelFormat format, const std::string& file_name,
                                        bool with_impostor);

}  // namespace vimble
