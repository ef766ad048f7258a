#pragma once
// Stopping a plant part-way. The window's Plant runs on a thread of its own
// and its Cancel sets a flag that the writers look at between the blocks of
// the file: the work stops within a block or two, the model's temporary
// files are removed as after any failure, and the disk is left as it was.

#include <atomic>

#include "tree/error.h"

namespace vimble {

inline constexpr const char* kPlantCancelled = "Planting was cancelled";

// What a writer throws when its flag is set. It is an Error like any other
// failure, so every writer cleans up after it the same way; a caller that
// asked for the stop tells it apart by its type and need not show it.
class PlantCancelled : public Error {
  public:
    PlantCancelled() : Error(kPlantCancelled) {}
};

// Whether `cancel` (none: never) has been set, by any thread.
inline bool plantCancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Throws PlantCancelled when `cancel` is set.
inline void stopIfCancelled(const std::atomic<bool>* cancel) {
    if (plantCancelled(cancel))
        throw PlantCancelled();
}

}  // namespace vimble
