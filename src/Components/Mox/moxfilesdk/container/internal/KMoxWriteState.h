#pragma once
// The writing side's part of a KMoxFile's state: the output, the records still waiting for
// their sizes, and the ASCII layout counters.

#include "container/internal/KMoxArrayCodec.h"
#include "container/internal/KMoxOutputBuffer.h"

#include <cstdint>
#include <vector>

namespace moxsdk_2012_0
{

class KMoxWriterIdentity;

// A binary record whose header was written with zeros and is patched once its end is known.
struct KMoxPendingRecord
{
    bool active = false;
    std::uint64_t start = 0;
    std::uint64_t valueCount = 0;
    std::uint64_t valueListLength = 0;
};

struct KMoxWriteState
{
    KMoxOutputBuffer out;
    KMoxArrayCompressor compressor;
    // 0 when no field is open, else 1 + the number of values written to it.
    int openField = 0;
    // Nesting level; binary files keep one pending-record slot per level.
    int level = 0;
    std::vector<KMoxPendingRecord> pending;
    std::int64_t column = 0;
    int lineWidth = 120;
    const KMoxWriterIdentity* writer = nullptr;
    // A record outgrew the 32-bit offsets of the binary layout.
    bool tooLarge = false;

    void Reset()
    {
        openField = 0;
        level = 0;
        pending.assign(1, KMoxPendingRecord{});
        column = 0;
        writer = nullptr;
        tooLarge = false;
    }
};

} // namespace moxsdk_2012_0
