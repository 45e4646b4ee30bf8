#pragma once
// The elements of an array value once decoded: one block, aligned for any element kind, that
// keeps its capacity for the next array read into it.

#include "core/MoxMemory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace moxsdk_2012_0
{

class KMoxArrayStorage
{
public:
    // Room for size bytes, contents undefined; an empty span when it cannot be allocated.
    std::span<std::uint8_t> Prepare(std::size_t size)
    {
        if (size > capacity_ || !block_)
        {
            block_.reset(static_cast<std::uint8_t*>(MoxAlloc(size)));
            capacity_ = block_ ? size : 0;
            if (!block_)
                return {};
        }
        return {block_.get(), size};
    }
    void Swap(KMoxArrayStorage& other) noexcept
    {
        block_.swap(other.block_);
        std::swap(capacity_, other.capacity_);
    }
    std::uint8_t* Data() const { return block_.get(); }

private:
    struct FreeDeleter
    {
        void operator()(std::uint8_t* p) const { MoxFree(p); }
    };
    std::unique_ptr<std::uint8_t, FreeDeleter> block_;
    std::size_t capacity_ = 0;
};

} // namespace moxsdk_2012_0
