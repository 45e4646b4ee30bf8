#pragma once
// Loading numbers of either byte order from byte runs, and swapping element arrays in place.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace moxsdk_2012_0
{

template <typename T> T LoadNumber(std::span<const std::uint8_t, sizeof(T)> bytes, bool bigEndian)
{
    std::uint8_t ordered[sizeof(T)];
    std::memcpy(ordered, bytes.data(), sizeof(T));
    const bool swap = bigEndian != (std::endian::native == std::endian::big);
    if (swap)
    {
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
        {
            const std::uint8_t t = ordered[i];
            ordered[i] = ordered[sizeof(T) - 1 - i];
            ordered[sizeof(T) - 1 - i] = t;
        }
    }
    T value;
    std::memcpy(&value, ordered, sizeof(T));
    return value;
}

// Brings every element of a packed array of elementSize-byte numbers stored in the given byte
// order into the machine's order. A trailing partial element is left alone.
inline void SwapElementsToNative(std::span<std::uint8_t> data, std::size_t elementSize,
                                 bool bigEndian)
{
    const bool swap = bigEndian != (std::endian::native == std::endian::big);
    if (!swap || elementSize < 2)
        return;
    const std::size_t count = data.size() / elementSize;
    for (std::size_t e = 0; e < count; ++e)
    {
        std::span<std::uint8_t> element = data.subspan(e * elementSize, elementSize);
        for (std::size_t i = 0; i < elementSize / 2; ++i)
        {
            const std::uint8_t t = element[i];
            element[i] = element[elementSize - 1 - i];
            element[elementSize - 1 - i] = t;
        }
    }
}

} // namespace moxsdk_2012_0
