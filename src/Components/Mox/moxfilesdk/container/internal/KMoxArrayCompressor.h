#pragma once
// Deflates the elements of one array value into the writer's output as a single zlib stream.
// The compressor's state is kept from one array to the next: setting it up costs more than
// compressing a small array.

#include "container/internal/KMoxOutputBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct z_stream_s;

namespace moxsdk_2012_0
{

class KMoxArrayCompressor
{
public:
    KMoxArrayCompressor();
    ~KMoxArrayCompressor();
    KMoxArrayCompressor(const KMoxArrayCompressor&) = delete;
    KMoxArrayCompressor& operator=(const KMoxArrayCompressor&) = delete;

    // Starts a new stream; false when zlib refuses the level or has no memory.
    bool Begin(int level);
    // Compresses input and appends what zlib hands out to out; last ends the stream.
    bool Feed(std::span<const std::uint8_t> input, bool last, KMoxOutputBuffer& out);
    // Bytes produced since Begin.
    std::uint64_t Produced() const { return produced_; }

private:
    void End();

    std::unique_ptr<z_stream_s> stream_;
    bool ready_ = false;
    int level_ = 0;
    std::uint64_t produced_ = 0;
};

} // namespace moxsdk_2012_0
