#include "container/internal/KMoxArrayDecoder.h"

#include "container/internal/KMoxBinaryFormat.h"

#include <algorithm>
#include <limits>
#include <zlib.h>

namespace moxsdk_2012_0
{

namespace bf = binaryformat;

namespace
{

bool Inflate(std::span<const std::uint8_t> input, std::span<std::uint8_t> output)
{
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
                z.next_out = &spare;
                z.avail_out = 1;
                probing = true;
            }
        }
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK || (probing && z.avail_out == 0))
            break;
    }
    const bool complete = status == Z_STREAM_END && z.avail_in == 0 && inFed == input.size() &&
                          outGiven == output.size() && z.avail_out == (probing ? 1u : 0u);
    inflateEnd(&z);
    return complete;
}

} // namespace

bool DecodeBinaryArray(KMoxByteCursor payload, char code, KMoxArrayStorage& storage,
                       std::size_t& count)
{
    const std::size_t elementSize = bf::ArrayElementSize(code);
    std::uint32_t elements = 0, encoding = 0, length = 0;
    std::span<const std::uint8_t> data;
    if (elementSize == 0 || !payload.ReadU32(elements) || !payload.ReadU32(encoding) ||
        !payload.ReadU32(length) || !payload.ReadBytes(length, data))
        return false;
    if (elements >= bf::kMaxArrayElements)
        return false;
    const std::uint64_t size = std::uint64_t{elements} * elementSize;

    std::span<std::uint8_t> out;
    if (encoding == bf::kArrayRaw)
    {
        if (elements == 0 || size != length)
            return false;
        out = storage.Prepare(static_cast<std::size_t>(size));
        if (out.empty())
            return false;
        std::copy(data.begin(), data.end(), out.begin());
    }
    else if (encoding == bf::kArrayZlib)
    {
        // Checked before anything is allocated: a few stored bytes cannot claim gigabytes.
        if (size > std::uint64_t{length} * bf::kMaxInflateRatio)
            return false;
        out = storage.Prepare(static_cast<std::size_t>(size));
        if ((out.empty() && size != 0) || !Inflate(data, out))
            return false;
    }
    else
    {
        return false;
    }
    SwapElementsToNative(out, elementSize, payload.BigEndian());
    count = elements;
    return true;
}

} // namespace moxsdk_2012_0
