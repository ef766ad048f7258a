#include "tree/random.h"

#include <chrono>

namespace vimble {

Random Random::fromClock() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return Random(
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

}  // namespace vimble
