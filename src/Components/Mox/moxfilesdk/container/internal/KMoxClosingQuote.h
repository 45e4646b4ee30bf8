#pragma once
// Finding the double quote that closes a quoted text of an ASCII scene file.

#include "container/internal/KMoxFindAnyByte.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace moxsdk_2012_0
{

// The position of the first double quote in [from, end) of text, or end. Most quoted texts
// are short names, found in a block or two of sixteen bytes; a picture's data runs to
// thousands of bytes and is scanned by every level that encloses it, where memchr is faster.
inline std::size_t FindClosingQuote(const char* text, std::size_t from, std::size_t end)
{
    constexpr std::size_t kShortText = 64;
    const std::size_t shortEnd = std::min(end, from + kShortText);
    const std::size_t found = FindAnyByte<'"'>(text, from, shortEnd);
    if (found < shortEnd || shortEnd == end)
        return found;
    const void* quote = std::memchr(text + shortEnd, '"', end - shortEnd);
    return quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - text) : end;
}

} // namespace moxsdk_2012_0
