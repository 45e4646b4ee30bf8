/*
 * Converts between 32-bit floats and the 16-bit half format, bit by bit through bit_cast.
 * FromFloat rebiases the exponent and rounds away the extra mantissa bits. ToFloat widens exactly
 * and normalises subnormal halves.
 */
#include "core/KMoxHalfFloat.h"

#include <bit>

namespace moxsdk_2012_0
{

KMoxHalfFloat KMoxHalfFloat::FromFloat(float value) noexcept
{
    const std::uint32_t f = std::bit_cast<std::uint32_t>(value);
    const std::uint16_t sign = static_cast<std::uint16_t>((f >> 16) & 0x8000u);
    const std::uint32_t exponent = (f >> 23) & 0xFFu;
    std::uint32_t mantissa = f & 0x7FFFFFu;

    if (exponent == 0xFF) // infinity or NaN; NaN keeps a quiet bit
        return {static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u))};

    // Rebiases from 127 to 15. For example, 1.0f has exponent 127, which gives e = 15.
    const int e = static_cast<int>(exponent) - 127 + 15;
    if (e >= 31)
        return {static_cast<std::uint16_t>(sign | 0x7C00u)};
    // A result at or below 0 is a subnormal half. Below -10, even the implicit bit shifts out
    // beyond the rounding bit, so only a signed zero remains.
    if (e <= 0)
    {
        if (e < -10)
            return {sign};
        mantissa |= 0x800000u;
        // With the implicit bit the mantissa has 24 bits. For e = 0 the shift is 14, which keeps
        // the top 10 bits.
        const int shift = 14 - e;
        std::uint32_t half = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1u);
        const std::uint32_t middle = 1u << (shift - 1);
        if (rest > middle || (rest == middle && (half & 1u)))
            ++half;
        return {static_cast<std::uint16_t>(sign | half)};
    }
    // Normal case: the top 10 mantissa bits are kept, and the low 13 bits decide the rounding,
    // with 0x1000 meaning exactly half.
    std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13);
    const std::uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u)))
        ++half; // a carry into the exponent gives the next power of two or infinity, as it should
    return {static_cast<std::uint16_t>(sign | half)};
}

float KMoxHalfFloat::ToFloat() const noexcept
{
    const std::uint32_t sign = static_cast<std::uint32_t>(bits & 0x8000u) << 16;
    const std::uint32_t exponent = (bits >> 10) & 0x1Fu;
    std::uint32_t mantissa = bits & 0x3FFu;
    std::uint32_t f = 0;
    if (exponent == 0)
    {
        if (mantissa == 0)
            f = sign;
        else
        {
            // Shifts until the leading 1 reaches 0x400, counting the extra shifts in e. For
            // example, mantissa 1 needs 10 shifts, so e = 9 and the exponent is 127 - 15 - 9 =
            // 103, which is 2^-24.
            int e = -1;
            do
            {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400u) == 0);
            f = sign | (static_cast<std::uint32_t>(127 - 15 - e) << 23) |
                ((mantissa & 0x3FFu) << 13);
        }
    }
    else if (exponent == 0x1F)
        f = sign | 0x7F800000u | (mantissa << 13);
    else
        f = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    // Infinity and NaN keep their mantissa bits, moved up 13 places into the float's mantissa.
    return std::bit_cast<float>(f);
}

} // namespace moxsdk_2012_0
