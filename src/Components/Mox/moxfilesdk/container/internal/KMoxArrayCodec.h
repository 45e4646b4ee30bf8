#pragma once
// The codec of compressed array values: each is one zlib stream. The build picks the library
// that inflates and deflates them (KMoxArrayCodecLibdeflate.cpp where libdeflate is to be had,
// KMoxArrayCodecZlib.cpp elsewhere); either one writes streams that any zlib reads and reads
// any zlib stream.

#include "container/internal/KMoxOutputBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace moxsdk_2012_0
{

// Inflates one zlib stream into exactly output.size() bytes. False for a damaged stream (its
// header and checksum included), one that inflates to fewer or more bytes, and one followed by
// further bytes; output's content is undefined then.
[[nodiscard]] bool InflateArray(std::span<const std::uint8_t> stream,
                                std::span<std::uint8_t> output);

// Deflates the elements of one array value into the writer's output as a single zlib stream.
// The compressor's state is kept from one array to the next: setting it up costs more than
// compressing a small array.
class KMoxArrayCompressor
{
public:
    // zlib's levels; the same number means the same effort whichever library compresses.
    static constexpr int kMaxLevel = 9;

    KMoxArrayCompressor();
    ~KMoxArrayCompressor();
    KMoxArrayCompressor(const KMoxArrayCompressor&) = delete;
    KMoxArrayCompressor& operator=(const KMoxArrayCompressor&) = delete;

    // Starts a new stream of an array of size bytes; false for a level outside 0 to kMaxLevel
    // or when memory runs out.
    [[nodiscard]] bool Begin(int level, std::uint64_t size);
    // Takes the next bytes of the array and appends the stream made so far to out; last ends
    // the stream. False when more bytes come than Begin was told, the last call leaves some
    // missing, the library fails or out has failed.
    [[nodiscard]] bool Feed(std::span<const std::uint8_t> input, bool last, KMoxOutputBuffer& out);
    // Bytes of the stream produced since Begin.
    std::uint64_t Produced() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace moxsdk_2012_0
