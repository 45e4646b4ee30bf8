/*
 * Compresses a byte stream with zlib into a KMoxOutputBuffer, reusing one deflate stream across
 * arrays. Begin sets the level and clears the produced count. Feed pushes input in slices of at
 * most 1 GiB, so avail_in never overflows, and asks the output buffer for room each time deflate
 * runs. The call marked last finishes the stream.
 */
#include "container/internal/KMoxArrayCompressor.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace moxsdk_2012_0
{

namespace
{
// zlib counts in 32-bit units; larger inputs go in slices.
constexpr std::size_t kMaxSlice = std::size_t{1} << 30;
constexpr std::size_t kMinOutputRoom = std::size_t{1} << 16;
} // namespace

KMoxArrayCompressor::KMoxArrayCompressor() : stream_(std::make_unique<z_stream_s>()) {}

KMoxArrayCompressor::~KMoxArrayCompressor()
{
    End();
}

// Releases zlib's state only if deflateInit succeeded, so it can run more than once.
void KMoxArrayCompressor::End()
{
    if (ready_)
        deflateEnd(stream_.get());
    ready_ = false;
}

bool KMoxArrayCompressor::Begin(int level)
{
    produced_ = 0;
    // Resetting keeps the allocated stream when the level is unchanged.
    if (ready_ && level == level_)
        return deflateReset(stream_.get()) == Z_OK;
    End();
    *stream_ = z_stream_s{};
    if (deflateInit(stream_.get(), level) != Z_OK)
        return false;
    ready_ = true;
    level_ = level;
    return true;
}

bool KMoxArrayCompressor::Feed(std::span<const std::uint8_t> input, bool last,
                               KMoxOutputBuffer& out)
{
    // Feed needs a successful Begin first.
    if (!ready_)
        return false;
    z_stream_s& z = *stream_;
    do
    {
        const std::size_t slice = std::min(input.size(), kMaxSlice);
        const bool finish = last && slice == input.size();
        z.next_in = const_cast<Bytef*>(input.data());
        z.avail_in = static_cast<uInt>(slice);
        for (;;)
        {
            const std::span<std::uint8_t> room = out.Room(kMinOutputRoom);
            z.next_out = room.data();
            z.avail_out = static_cast<uInt>(
                std::min<std::size_t>(room.size(), std::numeric_limits<uInt>::max()));
            // Z_FINISH goes only with the final slice of the last call. Z_BUF_ERROR just means the
            // loop asks for fresh room.
            const int result = deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH);
            const std::size_t made = room.size() - z.avail_out;
            out.Commit(made);
            produced_ += made;
            if (result == Z_STREAM_END)
                break;
            if (result != Z_OK && result != Z_BUF_ERROR)
                return false;
            // Without finishing, zlib is done with this slice once it leaves output room.
            if (!finish && z.avail_in == 0 && z.avail_out != 0)
                break;
        }
        input = input.subspan(slice);
    } while (!input.empty());
    // Success also depends on the output buffer having taken every byte.
    return !out.Failed();
}

} // namespace moxsdk_2012_0
