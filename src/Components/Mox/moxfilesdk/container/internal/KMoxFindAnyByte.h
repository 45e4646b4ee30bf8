#pragma once
// Finding the first of a few given bytes in a text: the scanners of ASCII scene files spend
// most of their time stepping over the bytes between the few that matter.

#include <bit>
#include <cstddef>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define MOX_FIND_ANY_BYTE_SSE2 1
#endif

namespace moxsdk_2012_0
{

// The position of the first byte in [from, end) of text that is one of Bytes, or end.
template <char... Bytes>
std::size_t FindAnyByte(const char* text, std::size_t from, std::size_t end) noexcept
{
#ifdef MOX_FIND_ANY_BYTE_SSE2
    // Sixteen bytes at a time, compared with every wanted byte at once.
    constexpr std::size_t kBlock = sizeof(__m128i);
    while (end - from >= kBlock)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Bytes)))), ...);
        if (const int mask = _mm_movemask_epi8(hits); mask != 0)
            return from + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
        from += kBlock;
    }
#endif
    for (; from < end; ++from)
        if (((text[from] == Bytes) || ...))
            return from;
    return end;
}

} // namespace moxsdk_2012_0
