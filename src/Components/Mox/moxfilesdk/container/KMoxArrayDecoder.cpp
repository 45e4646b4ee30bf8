/*
 * Decodes one binary array record from its payload into storage. The record is three 32-bit fields
 * (element count, encoding, stored length) followed by the stored bytes, which are either raw or
 * zlib-compressed. The elements are then put into native byte order.
 */
#include "container/internal/KMoxArrayDecoder.h"

#include "container/internal/KMoxArrayCodec.h"
#include "container/internal/KMoxBinaryFormat.h"

#include <algorithm>

namespace moxsdk_2012_0
{

namespace bf = binaryformat;

bool DecodeBinaryArray(KMoxByteCursor payload, char code, KMoxArrayStorage& storage,
                       std::size_t& count)
{
    const std::size_t elementSize = bf::ArrayElementSize(code);
    std::uint32_t elements = 0, encoding = 0, length = 0;
    std::span<const std::uint8_t> data;
    if (elementSize == 0 || !payload.ReadU32(elements) || !payload.ReadU32(encoding) ||
        !payload.ReadU32(length) || !payload.ReadBytes(length, data))
        return false;
    // Bounds the count before the byte size is derived; 1000 elements of 8 bytes give 8000 bytes.
    if (elements >= bf::kMaxArrayElements)
        return false;
    const std::uint64_t size = std::uint64_t{elements} * elementSize;

    std::span<std::uint8_t> out;
    if (encoding == bf::kArrayRaw)
    {
        // Raw arrays must be non-empty and their stored length must match exactly.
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
        // An empty array needs no storage, but its zlib stream must still be complete.
        if ((out.empty() && size != 0) || !InflateArray(data, out))
            return false;
    }
    else
    {
        return false;
    }
    // The payload's byte order decides whether the elements are swapped.
    SwapElementsToNative(out, elementSize, payload.BigEndian());
    count = elements;
    return true;
}

} // namespace moxsdk_2012_0
