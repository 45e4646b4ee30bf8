#pragma once
// A 16-bit IEEE float as stored by "HalfFloat" properties.

#include <cstdint>

namespace moxsdk_2012_0
{

struct KMoxHalfFloat
{
    std::uint16_t bits = 0;

    // Rounds to nearest, ties to even; out-of-range values become infinities, NaN stays NaN.
    static KMoxHalfFloat FromFloat(float value) noexcept;
    float ToFloat() const noexcept;

    friend bool operator==(KMoxHalfFloat, KMoxHalfFloat) noexcept = default;
};

} // namespace moxsdk_2012_0
