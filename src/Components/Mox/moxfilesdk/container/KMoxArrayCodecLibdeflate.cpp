#include "container/internal/KMoxArrayCodec.h"

#include "container/internal/KMoxArrayStorage.h"

#include <libdeflate.h>

#include <cstring>
#include <limits>

namespace moxsdk_2012_0
{

namespace
{

struct DecompressorDeleter
{
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
struct CompressorDeleter
{
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Buffers grown for an array larger than this are let go once it is written, so that one huge
// array does not hold its memory until the file is closed.
constexpr std::size_t kKeptBufferSize = std::size_t{1} << 26;

// One decompressor per thread, kept: a decompressor must not be shared between threads, and it
// keeps the tables of fixed-code blocks from one array to the next.
libdeflate_decompressor* ThreadDecompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor;
    if (!decompressor)
        decompressor.reset(libdeflate_alloc_decompressor());
    return decompressor.get();
}

void LetGo(KMoxArrayStorage& storage)
{
    KMoxArrayStorage none;
    none.Swap(storage);
}

} // namespace

bool InflateArray(std::span<const std::uint8_t> stream, std::span<std::uint8_t> output)
{
    libdeflate_decompressor* decompressor = ThreadDecompressor();
    if (!decompressor)
        return false;
    // Without a place to report the inflated size, libdeflate succeeds only when the stream
    // fills the output exactly.
    std::uint8_t none = 0;
    std::size_t used = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(
        decompressor, stream.empty() ? &none : stream.data(), stream.size(),
        output.empty() ? &none : output.data(), output.size(), &used, nullptr);
    return result == LIBDEFLATE_SUCCESS && used == stream.size();
}

struct KMoxArrayCompressor::State
{
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
    int level = -1;
    bool open = false;
    std::size_t size = 0;
    std::size_t fed = 0;
    std::uint64_t produced = 0;
    // The array gathered when it comes in more than one piece: libdeflate deflates whole buffers.
    KMoxArrayStorage gathered;
    KMoxArrayStorage stream;
};

KMoxArrayCompressor::KMoxArrayCompressor() : state_(std::make_unique<State>()) {}

KMoxArrayCompressor::~KMoxArrayCompressor() = default;

std::uint64_t KMoxArrayCompressor::Produced() const
{
    return state_->produced;
}

bool KMoxArrayCompressor::Begin(int level, std::uint64_t size)
{
    State& s = *state_;
    s.open = false;
    s.fed = 0;
    s.produced = 0;
    // libdeflate knows levels above zlib's; they are refused here as zlib refuses them.
    if (level < 0 || level > kMaxLevel || size > std::numeric_limits<std::size_t>::max())
        return false;
    s.size = static_cast<std::size_t>(size);
    if (!s.compressor || s.level != level)
    {
        s.compressor.reset(libdeflate_alloc_compressor(level));
        s.level = s.compressor ? level : -1;
        if (!s.compressor)
            return false;
    }
    s.open = true;
    return true;
}

bool KMoxArrayCompressor::Feed(std::span<const std::uint8_t> input, bool last,
                               KMoxOutputBuffer& out)
{
    State& s = *state_;
    if (!s.open || input.size() > s.size - s.fed || (last && s.fed + input.size() != s.size))
    {
        s.open = false;
        return false;
    }
    std::span<const std::uint8_t> whole = input;
    // An array handed over in one piece is deflated where it lies.
    if (s.fed != 0 || !last)
    {
        if (s.fed == 0 && s.gathered.Prepare(s.size).empty() && s.size != 0)
        {
            s.open = false;
            return false;
        }
        if (!input.empty())
            std::memcpy(s.gathered.Data() + s.fed, input.data(), input.size());
        s.fed += input.size();
        if (!last)
            return true;
        whole = std::span<const std::uint8_t>(s.gathered.Data(), s.size);
    }
    s.open = false;

    const std::size_t bound = libdeflate_zlib_compress_bound(s.compressor.get(), whole.size());
    const std::span<std::uint8_t> room = s.stream.Prepare(bound);
    std::uint8_t none = 0;
    const std::size_t made =
        room.empty()
            ? 0
            : libdeflate_zlib_compress(s.compressor.get(), whole.empty() ? &none : whole.data(),
                                       whole.size(), room.data(), room.size());
    if (made != 0)
        out.Put(room.data(), made);
    s.produced = made;
    if (s.size > kKeptBufferSize)
    {
        LetGo(s.gathered);
        LetGo(s.stream);
    }
    return made != 0 && !out.Failed();
}

} // namespace moxsdk_2012_0
