/*
 * Hands out byte ranges for a level's data. With a shared region, owned or borrowed, it advances a
 * used count; otherwise each request gets its own allocation, which is kept until Clear.
 */
#include "container/internal/KMoxLevelBuffer.h"

namespace moxsdk_2012_0
{

void KMoxLevelBuffer::Clear()
{
    owned_.reset();
    space_ = {};
    used_ = 0;
    shared_ = false;
    separate_.clear();
}

bool KMoxLevelBuffer::Own(std::size_t size)
{
    owned_.reset(static_cast<std::uint8_t*>(MoxAlloc(size)));
    if (!owned_)
        return false;
    space_ = std::span<std::uint8_t>(owned_.get(), size);
    used_ = 0;
    shared_ = true;
    return true;
}

void KMoxLevelBuffer::Borrow(std::span<std::uint8_t> space)
{
    owned_.reset();
    space_ = space;
    used_ = 0;
    shared_ = true;
}

std::span<std::uint8_t> KMoxLevelBuffer::Take(std::size_t size, bool& ok)
{
    ok = false;
    if (shared_)
    {
        // Compared against the remaining room so that used_ + size cannot overflow: with 100 bytes
        // and 90 used, a request for 11 is refused.
        if (size > space_.size() - used_)
            return {};
        std::span<std::uint8_t> part = space_.subspan(used_, size);
        used_ += size;
        ok = true;
        return part;
    }
    // Separate blocks are freed together when the buffer is cleared.
    Block block(static_cast<std::uint8_t*>(MoxAlloc(size)));
    if (!block)
        return {};
    std::span<std::uint8_t> part(block.get(), size);
    separate_.push_back(std::move(block));
    ok = true;
    return part;
}

} // namespace moxsdk_2012_0
