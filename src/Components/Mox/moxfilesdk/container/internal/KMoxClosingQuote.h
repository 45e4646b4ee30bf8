#pragma once
// Finding the double quote that closes a quoted text of an ASCII scene file.

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace moxsdk_2012_0
{

// The position of the first double quote in [from, end) of text, or end. Most quoted texts
// are short names, where a plain loop wins; a picture's data runs to thousands of bytes and
// is scanned by every level that encloses it.
inline std::size_t FindClosingQuote(const char* text, std::size_t from, std::size_t end)
{
    constexpr std::size_t kShortText = 32;
    for (const std::size_t shortEnd = std::min(end, from + kShortText); from < shortEnd; ++from)
        if (text[from] == '"')
            return from;
    if (from >= end)
        return end;
    const void* quote = std::memchr(text + from, '"', end - from);
    return quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - text) : end;
}

} // namespace moxsdk_2012_0
