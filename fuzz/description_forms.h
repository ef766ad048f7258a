#pragma once
// A tree description's two stored forms, the property file and the JSON
// text, as the checks of the fuzz targets take them back and forth. The
// "must" readers and writers are for text the program wrote itself: their
// failure breaks the check they are given.

#include <string>

#include "tree/leaf_shape.h"
#include "tree/level_list.h"
#include "tree/property_file.h"

namespace vimble::fuzz {

struct LoadedProperties {
    LevelList levels;
    LeafShapes shapes;  // the built-in outlines, and the file's user leaf
    LoadReport report;
};

// As a command loads a property file; throws what the reader throws.
LoadedProperties loadProperties(const std::string& bytes);
LoadedProperties mustLoadProperties(const std::string& bytes, const char* what);

std::string mustWriteJson(const LevelList& levels, const char* what);
LevelList mustReadJson(const std::string& json, const char* what);

// The stored bytes with every profile's sum cleared, for comparing lists
// that went different ways: the JSON form leaves the sums out, and the
// program recomputes them before each use anyway.
std::string imageWithoutSums(const LevelList& levels);

}  // namespace vimble::fuzz
