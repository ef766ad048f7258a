#pragma once
// Texts of recently spelled numbers, for the text formats' texture
// coordinates: U repeats around every ring of a branch and V is the same
// all along a ring, so most of them are copied from here instead of being
// spelled again. Each writer spells in its own way; the cache keeps what
// that way wrote, so the bytes are the same as without it.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vimble {

class RealTextCache {
  public:
    // Writes x at `out` as `spell(x, out)` does, returning the end of the
    // text. The caller's room must go on at least 16 bytes past `out`,
    // which a copy fills whole.
    template <typename Spell>
    char* put(double x, char* out, Spell spell) {
        const auto bits = std::bit_cast<uint64_t>(x);
        Entry& entry = entries_[(bits * 0x9E3779B97F4A7C15ULL) >> 56];
        if (entry.bits == bits) {
            std::memcpy(out, entry.text, sizeof entry.text);
            return out + entry.size;
        }
        char* const end = spell(x, out);
        const auto size = static_cast<std::size_t>(end - out);
        if (size <= sizeof entry.text) {
            entry.bits = bits;
            entry.size = size;
            std::memcpy(entry.text, out, size);
        }
        return end;
    }

  private:
    struct Entry {
        uint64_t bits = ~uint64_t{0};  // a NaN, which is never stored
        std::size_t size = 0;
        char text[16];
    };
    std::array<Entry, 256> entries_{};
};

}  // namespace vimble
