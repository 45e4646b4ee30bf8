#pragma once
// Gathers the text of one level of an ASCII scene file from its stream: the level's own text,
// with each nested block replaced by a reference " <offset>@" (the offset just after its opening
// brace) and comment lines left out.

#include "container/KMoxStream.h"

#include <cstdint>
#include <string>

namespace moxsdk_2012_0
{

enum class KMoxAsciiCollect
{
    // Up to the brace that closes the level, or the end of the file.
    WholeLevel,
    // Stops right after the first nested block's reference: enough to see the first field.
    UpToFirstBlock
};

// Longest level text kept; the value slices of a level are 32-bit.
inline constexpr std::size_t kMaxAsciiLevelText = 0x7FFFFFFF;
inline constexpr std::uint64_t kMaxAsciiReserve = 256u << 20;
// UpToFirstBlock stops here when no block has begun.
inline constexpr std::size_t kMaxAsciiProbeText = 1 << 20;

// False on a read error, a level text beyond kMaxAsciiLevelText, or a block that the end of
// the file leaves open. sizeHint, when not 0, is
// how large the text may grow (a section's top level: the rest of the file); room for it is
// set aside up to kMaxAsciiReserve so that a large level is not copied while it grows.
bool CollectAsciiLevel(KMoxStream& stream, std::uint64_t start, KMoxAsciiCollect mode,
                       std::string& text, std::uint64_t sizeHint = 0);

} // namespace moxsdk_2012_0
