/*
 * Fills a 100-cell profile with a curve, line or constant, thins or smooths it, and converts it to
 * and from bytes. The generators overwrite every cell, while quantizing and averaging start from
 * the values present, so their order changes the result. Unusable parameters return early and
 * leave the profile untouched.
 */
#include "tree/profile.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "tree/numeric.h"

namespace vimble {

GeneratorSettings::GeneratorSettings() : Deviation(roundToReal48(0.3L)) {}

void GaussProfile(TProfile& profile, long double deviation) {
    // A zero deviation has no curve; the editor never offers it, and a
    // hand-edited settings file must not break the program.
    if (deviation == 0 || !std::isfinite(deviation))
        return;
    // Dividing by s cancels the deviation in t, sign included, so the peak is 200 * 2.5 / sqrt(2
    // pi) = 199.47, stored as 199, for any width.
    const double s = 1.0 / static_cast<double>(deviation) / 2.5;
    const long double t = 1.0L / (deviation * std::sqrt(6.283185307179586L));
    for (int i = 0; i < kProfileCells; ++i) {
        const double x = (i - 50) / 50.0;
        const long double e =
            std::exp(-(static_cast<long double>(x) * x) / (2 * deviation * deviation));
        profile.values[i] = roundTo<uint8_t>(t * e * 200 / s);
    }
}

void LinProfile(TProfile& profile, bool rising) {
    // 200/99, so that cell 99 lands on 200.
    const long double k = 2.0202020202020203L;
    for (int i = 0; i < kProfileCells; ++i) {
        const auto v = roundTo<uint8_t>(i * k);
        profile.values[i] = rising ? v : static_cast<uint8_t>(200 - v);
    }
}

void ConstProfile(TProfile& profile, uint8_t v) {
    profile.values.fill(v);
}

void QuantizeProfile(TProfile& profile, int16_t q) {
    if (q <= 0)
        return;
    // The running level is a 6-byte real; its rounding decides which cells
    // are kept where a multiple of 100/q is a whole number.
    const long double step = roundToReal48(100.0L / q);
    // With q = 3 the step is 33.33 and cells 0, 34 and 67 are kept; from q = 100 up nothing is
    // zeroed.
    long double level = 0;
    for (int i = 0; i < kProfileCells; ++i) {
        if (i < level) {
            profile.values[i] = 0;
        } else {
            level = roundToReal48(level + step);
        }
    }
}

void AverageProfile(TProfile& profile, int16_t r) {
    if (r < 1)
        return;
    // The sums need the original cells, not the averages already written.
    const auto old = profile.values;
    for (int i = 0; i < kProfileCells; ++i) {
        // The window is cut at the ends: with r = 10, cell 0 averages 11 cells, cell 50 averages
        // 21.
        const int lo = std::max(0, i - r);
        const int hi = std::min(kProfileCells - 1, i + r);
        int32_t sum = 0;
        for (int c = lo; c <= hi; ++c)
            sum += old[c];
        profile.values[i] = roundTo<uint8_t>(static_cast<long double>(sum) / (hi - lo + 1));
    }
}

void writeProfileImage(const TProfile& profile, uint8_t* out) {
    assert(out != nullptr);
    for (int i = 0; i < kProfileCells; ++i)
        out[i] = profile.values[i];
    // Made unsigned first, so a sum of -2 is stored as FE FF.
    const auto sum = static_cast<uint16_t>(profile.sum);
    out[100] = static_cast<uint8_t>(sum & 0xFF);
    out[101] = static_cast<uint8_t>(sum >> 8);
}

TProfile readProfileImage(const uint8_t* in) {
    assert(in != nullptr);
    TProfile p;
    for (int i = 0; i < kProfileCells; ++i)
        p.values[i] = in[i];
    p.sum = static_cast<int16_t>(static_cast<uint16_t>(in[100] | (in[101] << 8)));
    return p;
}

}  // namespace vimble
