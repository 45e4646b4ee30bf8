#pragma once
// Gathers the text of one level of an ASCII scene file from its stream: the level's own text,
// with each nested block replaced by a reference " <offset>@" (the offset just after its opening
// brace) and comment lines left out.

#include "container/KMoxStream.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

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

// Where the blocks that scans of one file have walked through end: every level is scanned by
// each level that encloses it too, and a later scan steps over a block it knows. Only the
// first blocks are kept, which for a header are the ones read.
class KMoxAsciiBlockEnds
{
public:
    // The offset of the closing brace of the block that starts at start; 0 when unknown.
    std::uint64_t Find(std::uint64_t start) const noexcept
    {
        for (std::size_t at = Slot(start);; at = (at + 1) % kSlots)
        {
            if (slots_[at].first == start)
                return slots_[at].second;
            if (slots_[at].first == 0)
                return 0;
        }
    }
    void Note(std::uint64_t start, std::uint64_t close) noexcept
    {
        if (used_ >= kMostKept || start == 0)
            return;
        std::size_t at = Slot(start);
        while (slots_[at].first != 0 && slots_[at].first != start)
            at = (at + 1) % kSlots;
        used_ += slots_[at].first == 0 ? 1 : 0;
        slots_[at] = {start, close};
    }
    void Clear() noexcept
    {
        slots_.fill({});
        used_ = 0;
    }

private:
    static constexpr std::size_t kSlots = 256;
    static constexpr std::size_t kMostKept = kSlots * 3 / 4;
    static std::size_t Slot(std::uint64_t start) noexcept
    {
        return static_cast<std::size_t>((start * 0x9E3779B97F4A7C15ull) >> 56) % kSlots;
    }

    // Block starts follow a brace, so no block starts at 0: 0 marks a free slot.
    std::array<std::pair<std::uint64_t, std::uint64_t>, kSlots> slots_{};
    std::size_t used_ = 0;
};

// False on a read error, a level text beyond kMaxAsciiLevelText, or a block that the end of
// the file leaves open. sizeHint, when not 0, is
// how large the text may grow (a section's top level: the rest of the file); room for it is
// set aside up to kMaxAsciiReserve so that a large level is not copied while it grows.
// blockEnds, when given, is the file's record of where blocks end, used and added to.
bool CollectAsciiLevel(KMoxStream& stream, std::uint64_t start, KMoxAsciiCollect mode,
                       std::string& text, std::uint64_t sizeHint = 0,
                       KMoxAsciiBlockEnds* blockEnds = nullptr);

} // namespace moxsdk_2012_0
