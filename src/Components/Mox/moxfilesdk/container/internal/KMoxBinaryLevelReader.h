#pragma once
// Reads one level of a binary scene file: the records from a start offset up to the null record
// that closes the level. Nested blocks are only located, not read.

#include "container/internal/KMoxLevel.h"
#include "container/KMoxStream.h"

#include <cstdint>
#include <span>

namespace moxsdk_2012_0
{

struct KMoxBinaryLevelSource
{
    KMoxStream& stream;
    bool bigEndian = false;
};

// limit is the first offset the level may not reach (the file size for a top level, the end of
// the parent record for a nested one). parentTail is unused space of the parent level's shared
// buffer (empty for a top level). On success positionAfter is the offset after the null record.
// Every offset, length and count is checked against the limit before it is used.
bool ReadBinaryLevel(const KMoxBinaryLevelSource& source, std::uint64_t start, std::uint64_t limit,
                     std::span<std::uint8_t> parentTail, KMoxLevel& level,
                     std::uint64_t& positionAfter);

// Walks a value list, recording where each of its count values begins; false when a value has
// an unknown type code or runs past the end of the list.
bool IndexValueList(std::span<const std::uint8_t> valueList, bool bigEndian, std::uint32_t count,
                    std::vector<std::uint32_t>& offsets);

} // namespace moxsdk_2012_0
