/*
 * Decompresses zlib data into an array whose size is known in advance, and streams arrays into
 * zlib-compressed output through a reusable deflate stream. InflateArray succeeds only when the
 * whole input is consumed, the stream ends and the output is filled exactly. For
 * KMoxArrayCompressor, Begin must come before Feed. Begin sets the level and the total byte count
 * the Feed calls must add up to. Feed then compresses each piece into a KMoxOutputBuffer, and the
 * call marked last finishes the stream and closes it until the next Begin.
 */
#include "container/internal/KMoxArrayCodec.h"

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

bool InflateArray(std::span<const std::uint8_t> input, std::span<std::uint8_t> output)
{
    // Value-initialized so the allocator fields are null and zlib uses its default allocators.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    // zlib counts in 32-bit units; both sides are fed in slices that fit.
    constexpr std::size_t kSlice = std::numeric_limits<uInt>::max();
    std::size_t inFed = 0, outGiven = 0;
    // Once the output is full, one spare byte lets inflate tell the end of its stream apart
    // from data that would overflow the array.
    Bytef spare = 0;
    bool probing = false;
    int status = Z_OK;
    for (;;)
    {
        // New input is handed over only once zlib has taken all of the previous slice; a 5 GiB
        // input goes in as two slices.
        if (z.avail_in == 0 && inFed < input.size())
        {
            const std::size_t n = std::min(kSlice, input.size() - inFed);
            z.next_in = const_cast<Bytef*>(input.subspan(inFed, n).data());
            z.avail_in = static_cast<uInt>(n);
            inFed += n;
        }
        if (z.avail_out == 0 && !probing)
        {
            if (outGiven < output.size())
            {
                const std::size_t n = std::min(kSlice, output.size() - outGiven);
                z.next_out = output.subspan(outGiven, n).data();
                z.avail_out = static_cast<uInt>(n);
                outGiven += n;
            }
            else
            {
                // The array is full, but the stream may not have ended yet: a byte written here
                // means the data is longer than the array.
                z.next_out = &spare;
                z.avail_out = 1;
                probing = true;
            }
        }
        status = inflate(&z, Z_NO_FLUSH);
        // Any status other than Z_OK stops the loop. This includes Z_BUF_ERROR when the input runs
        // out before the stream ends, which leaves complete false.
        if (status != Z_OK || (probing && z.avail_out == 0))
            break;
    }
    // The spare byte must still be unused when probing; otherwise the last output slice must be
    // exactly full.
    const bool complete = status == Z_STREAM_END && z.avail_in == 0 && inFed == input.size() &&
                          outGiven == output.size() && z.avail_out == (probing ? 1u : 0u);
    inflateEnd(&z);
    return complete;
}

struct KMoxArrayCompressor::State
{
    // ready means deflateInit succeeded and deflateEnd is still owed. open means Feed calls are
    // accepted. fed counts input bytes against the declared size, and produced counts compressed
    // bytes.
    z_stream_s stream{};
    bool ready = false;
    bool open = false;
    int level = 0;
    std::uint64_t size = 0;
    std::uint64_t fed = 0;
    std::uint64_t produced = 0;

    void End()
    {
        if (ready)
            deflateEnd(&stream);
        ready = false;
    }
};

KMoxArrayCompressor::KMoxArrayCompressor() : state_(std::make_unique<State>()) {}

KMoxArrayCompressor::~KMoxArrayCompressor()
{
    state_->End();
}

std::uint64_t KMoxArrayCompressor::Produced() const
{
    return state_->produced;
}

bool KMoxArrayCompressor::Begin(int level, std::uint64_t size)
{
    State& s = *state_;
    // The counters are reset and the compressor closed before the level is checked, so a rejected
    // Begin leaves Feed refusing input.
    s.open = false;
    s.size = size;
    s.fed = 0;
    s.produced = 0;
    if (level < 0 || level > kMaxLevel)
        return false;
    // At the same level the stream is reset rather than rebuilt, keeping zlib's allocated state.
    if (s.ready && level == s.level)
    {
        s.open = deflateReset(&s.stream) == Z_OK;
        return s.open;
    }
    s.End();
    s.stream = z_stream_s{};
    if (deflateInit(&s.stream, level) != Z_OK)
        return false;
    s.ready = true;
    s.open = true;
    s.level = level;
    return true;
}

bool KMoxArrayCompressor::Feed(std::span<const std::uint8_t> input, bool last,
                               KMoxOutputBuffer& out)
{
    State& s = *state_;
    // Written as size - fed so the sum cannot overflow. With size 100 and fed 60, input of 50 is
    // refused, and a last input of 40 is accepted. Any refusal closes the compressor.
    if (!s.open || input.size() > s.size - s.fed || (last && s.fed + input.size() != s.size))
    {
        s.open = false;
        return false;
    }
    s.fed += input.size();
    z_stream_s& z = s.stream;
    do
    {
        const std::size_t slice = std::min(input.size(), kMaxSlice);
        // Only the final slice of the last call asks zlib to finish.
        const bool finish = last && slice == input.size();
        z.next_in = const_cast<Bytef*>(input.data());
        z.avail_in = static_cast<uInt>(slice);
        for (;;)
        {
            const std::span<std::uint8_t> room = out.Room(kMinOutputRoom);
            z.next_out = room.data();
            z.avail_out = static_cast<uInt>(
                std::min<std::size_t>(room.size(), std::numeric_limits<uInt>::max()));
            const int result = deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH);
            const std::size_t made = room.size() - z.avail_out;
            out.Commit(made);
            s.produced += made;
            if (result == Z_STREAM_END)
                break;
            // Z_BUF_ERROR only means no progress with this room, so the loop asks for fresh room
            // and tries again.
            if (result != Z_OK && result != Z_BUF_ERROR)
            {
                s.open = false;
                return false;
            }
            // Without finishing, zlib is done with this slice once it leaves output room.
            if (!finish && z.avail_in == 0 && z.avail_out != 0)
                break;
        }
        input = input.subspan(slice);
    } while (!input.empty());
    // After the last piece the stream has ended, so another Begin is needed.
    if (last)
        s.open = false;
    return !out.Failed();
}

} // namespace moxsdk_2012_0
