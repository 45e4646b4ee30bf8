/*
 * Reads from a caller-held span through a position that Seek may move past the end; reads from
 * there copy nothing.
 */
#include "container/KMoxMemoryStream.h"

#include <algorithm>
#include <cstring>

namespace moxsdk_2012_0
{

std::size_t KMoxMemoryStream::Read(void* buffer, std::size_t size)
{
    const std::size_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const std::size_t count = std::min(size, available);
    if (count > 0)
        std::memcpy(buffer, bytes_.subspan(position_, count).data(), count);
    position_ += count;
    // A short read sets the end flag: with 10 bytes and position 8, asking for 5 copies 2 and
    // leaves the position at 10.
    if (count < size)
        atEnd_ = true;
    return count;
}

std::size_t KMoxMemoryStream::Write(const void*, std::size_t size)
{
    if (size > 0)
        error_ = true;
    return 0;
}

bool KMoxMemoryStream::Seek(std::int64_t offset, KMoxSeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == KMoxSeekOrigin::Current)
        base = static_cast<std::int64_t>(position_);
    else if (origin == KMoxSeekOrigin::End)
        base = static_cast<std::int64_t>(bytes_.size());
    // Rejects a target below 0 or above INT64_MAX without computing an overflowing sum; a position
    // past the data is allowed.
    if ((offset < 0 && offset < -base) || (offset > 0 && offset > INT64_MAX - base))
        return false;
    position_ = static_cast<std::size_t>(base + offset);
    // Any successful seek clears the end flag.
    atEnd_ = false;
    return true;
}

} // namespace moxsdk_2012_0
