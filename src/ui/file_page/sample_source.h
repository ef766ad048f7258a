#pragma once
// Where the File page's "Samples..." finds the sample trees. The library of
// samples reads the JSON form, which lives with the command line above the
// windows; the program hands the window this view of it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tree/leaf_shape.h"
#include "tree/level_list.h"

namespace vimble::ui {

struct SampleTree {
    LevelList levels;
    LeafShapes shapes;                   // the built-in leaves and the sample's user leaf
    std::optional<std::string> warning;  // the user leaf could not be used
    std::optional<uint64_t> seed;        // the seed the sample was judged with
};

class SampleSource {
  public:
    virtual ~SampleSource() = default;
    // Sorted; empty when the program has no samples with it.
    virtual std::vector<std::string> names() const = 0;
    // The sample's line of description, empty when it has none; `name` is
    // one of names().
    virtual std::string description(const std::string& name) const = 0;
    // Throws Error when the sample cannot be read.
    virtual SampleTree load(const std::string& name) const = 0;
};

}  // namespace vimble::ui
