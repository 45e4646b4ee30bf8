#pragma once
// Storage for the value lists of one binary level. A level small enough owns one block that
// also serves its nested levels (each borrows the unused tail of its parent's block); a larger
// level allocates each value list on its own.

#include "core/MoxMemory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace moxsdk_2012_0
{

class KMoxLevelBuffer
{
public:
    // Shares one block of the given size; false when it cannot be allocated.
    bool Own(std::size_t size);
    // Shares the given space, which belongs to a parent level that outlives this one.
    void Borrow(std::span<std::uint8_t> space);

    // Room for one value list; ok is false when it does not fit or cannot be allocated.
    std::span<std::uint8_t> Take(std::size_t size, bool& ok);
    // The part of the shared block no value list of this level uses (empty when not sharing).
    std::span<std::uint8_t> Tail() const { return space_.subspan(used_); }
    // Lets go of every value list: no space, nothing owned.
    void Clear();

private:
    struct FreeDeleter
    {
        void operator()(std::uint8_t* p) const { MoxFree(p); }
    };
    using Block = std::unique_ptr<std::uint8_t, FreeDeleter>;

    Block owned_;
    std::span<std::uint8_t> space_;
    std::size_t used_ = 0;
    bool shared_ = false;
    std::vector<Block> separate_;
};

} // namespace moxsdk_2012_0
