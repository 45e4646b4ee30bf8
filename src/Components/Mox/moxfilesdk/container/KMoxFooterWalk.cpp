/*
 * Finds a file's later sections by walking their footers backwards from the end of the file. Each
 * footer sits just below a 16-byte-aligned limit and is recognised by its trailing signature. It
 * gives the distance back to its section's start and that section's version. Each section found
 * becomes the new limit, so the walk moves strictly towards the file start. It stops at the first
 * footer that is missing, unreadable or out of range. The given first section stays at the front,
 * and the rest are returned in file order.
 */
#include "container/internal/KMoxFooterWalk.h"

#include "container/internal/KMoxBinaryFormat.h"
#include "container/internal/KMoxByteCursor.h"
#include "container/internal/KMoxFooterCode.h"

#include <algorithm>
#include <array>

namespace moxsdk_2012_0
{

namespace bf = binaryformat;

namespace
{
// A footer version of 0 for a later section stands for this one.
constexpr std::int32_t kUnstatedSectionVersion = 4000;
} // namespace

std::vector<KMoxSection> WalkFooters(KMoxStream& stream, bool bigEndian, std::uint64_t fileSize,
                                     KMoxSection first)
{
    std::vector<KMoxSection> sections{first};
    constexpr std::uint64_t kFooterSpan = bf::kFooterBlockSize + bf::kFooterSignatureSize;
    std::uint64_t limit = fileSize;
    for (;;)
    {
        // Footers end on a 16-byte boundary: a limit of 1000 is taken as 992, and the footer is
        // read from 992 minus the footer span.
        const std::uint64_t aligned = limit & ~std::uint64_t{15};
        if (aligned < kFooterSpan)
            break;
        const std::uint64_t block = aligned - kFooterSpan;
        std::array<std::uint8_t, kFooterSpan> bytes{};
        if (!stream.ReadExactAt(static_cast<std::int64_t>(block), bytes))
            break;
        const auto signature = std::span(bytes).subspan(bf::kFooterBlockSize);
        if (!std::equal(signature.begin(), signature.end(), footercode::kSignature.begin()))
            break;
        KMoxByteCursor cursor(bytes, bigEndian);
        std::uint32_t distance = 0, version = 0;
        if (!cursor.ReadU32(distance) || !cursor.ReadU32(version))
            break;
        // A zero distance marks the first section's own footer; a nonzero version there overrides
        // the first section's version, and the walk ends.
        if (distance == 0)
        {
            if (version != 0)
                sections.front().version = static_cast<std::int32_t>(version);
            break;
        }
        if (distance > block)
            break;
        const std::uint64_t start = block - distance;
        // Each start must lie below the previous one and above the first section, so the loop
        // always terminates.
        if (start >= limit || start <= first.start)
            break;
        sections.push_back(KMoxSection{start, version == 0 ? kUnstatedSectionVersion
                                                           : static_cast<std::int32_t>(version)});
        limit = start;
    }
    // Found from the end backwards; the file order is the reverse.
    std::reverse(sections.begin() + 1, sections.end());
    return sections;
}

} // namespace moxsdk_2012_0
