/*
 * Gives KMoxStream's optional virtuals their defaults: no truncation and nothing held in memory.
 * It also builds exact reads on Read and Seek. readFailed_ is set only for a refused seek or a
 * read error, so a short read at the end of the data leaves it clear.
 */
#include "container/KMoxStream.h"

namespace moxsdk_2012_0
{

KMoxStream::~KMoxStream() = default;

std::int64_t KMoxStream::Size()
{
    const std::int64_t here = Tell();
    // Size seeks to the end and back; if the seek back fails, it gives -1 and the position stays
    // at the end.
    if (here < 0 || !Seek(0, KMoxSeekOrigin::End))
        return -1;
    const std::int64_t size = Tell();
    if (!Seek(here, KMoxSeekOrigin::Begin))
        return -1;
    return size;
}

bool KMoxStream::Truncate(std::uint64_t)
{
    return false;
}

std::span<const std::uint8_t> KMoxStream::HeldWhole()
{
    return {};
}

std::span<const std::uint8_t> KMoxStream::Peek(std::int64_t, std::size_t)
{
    return {};
}

bool KMoxStream::ReadExact(std::span<std::uint8_t> into)
{
    // An empty span succeeds without calling Read.
    if (into.empty() || Read(into.data(), into.size()) == into.size())
        return true;
    if (HasError())
        readFailed_ = true;
    return false;
}

bool KMoxStream::ReadExactAt(std::int64_t offset, std::span<std::uint8_t> into)
{
    if (offset < 0)
        return false;
    if (!Seek(offset, KMoxSeekOrigin::Begin))
    {
        readFailed_ = true;
        return false;
    }
    return ReadExact(into);
}

} // namespace moxsdk_2012_0
