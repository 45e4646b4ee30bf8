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
// UpToFirstBlock stops here when no block has begun.
inline constexpr std::size_t kMaxAsciiProbeText = 1 << 20;

// False on a read error or a level text beyond kMaxAsciiLevelText.
bool CollectAsciiLevel(KMoxStream& stream, std::uint64_t start, KMoxAsciiCollect mode,
                       std::string& text);

} // namespace moxsdk_2012_0
