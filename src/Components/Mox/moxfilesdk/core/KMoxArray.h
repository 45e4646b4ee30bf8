#pragma once
// The library's growable array: one block that starts with the capacity in units of four
// elements, the elements right behind it. An empty array owns no block. Growth doubles the
// capacity word (0 -> 1 -> 2 -> 4 ...), so the capacity runs 4, 8, 16, 32 ... elements.
// Elements are moved as bytes, so only trivially copyable types are allowed.

#include "core/MoxMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace moxsdk_2012_0
{

// The allocation pair of an array; tests swap in one that fails.
struct KMoxArrayAllocator
{
    static void* Reallocate(void* block, std::size_t bytes) noexcept
    {
        return MoxRealloc(block, bytes);
    }
    static void Free(void* block) noexcept { MoxFree(block); }
};

template <class T, class Allocator = KMoxArrayAllocator> class KMoxArray
{
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved as raw bytes");

public:
    KMoxArray() noexcept = default;
    ~KMoxArray() { Clear(); }
    KMoxArray(const KMoxArray&) = delete;
    KMoxArray& operator=(const KMoxArray&) = delete;
    KMoxArray(KMoxArray&& other) noexcept : block_(other.block_), count_(other.count_)
    {
        other.block_ = nullptr;
        other.count_ = 0;
    }
    KMoxArray& operator=(KMoxArray&& other) noexcept
    {
        if (this != &other)
        {
            Clear();
            block_ = other.block_;
            count_ = other.count_;
            other.block_ = nullptr;
            other.count_ = 0;
        }
        return *this;
    }

    std::int32_t Count() const noexcept { return count_; }
    bool IsEmpty() const noexcept { return count_ == 0; }
    // The capacity word: capacity in units of four elements (0 without a block).
    std::uint32_t CapacityWord() const noexcept
    {
        if (!block_)
            return 0;
        std::uint32_t word = 0;
        std::memcpy(&word, block_, sizeof word);
        return word;
    }
    std::size_t Capacity() const noexcept { return std::size_t{4} * CapacityWord(); }

    T* Data() noexcept { return block_ ? reinterpret_cast<T*>(block_ + kHeader) : nullptr; }
    const T* Data() const noexcept
    {
        return block_ ? reinterpret_cast<const T*>(block_ + kHeader) : nullptr;
    }
    T* begin() noexcept { return Data(); }
    T* end() noexcept { return Data() + count_; }
    const T* begin() const noexcept { return Data(); }
    const T* end() const noexcept { return Data() + count_; }

    // No range test; the caller keeps 0 <= index < Count().
    T& operator[](std::int32_t index) noexcept { return Data()[index]; }
    const T& operator[](std::int32_t index) const noexcept { return Data()[index]; }

    // Inserts at min(position, Count()) and returns the position used; -1 when the array
    // cannot grow, in which case it is left as it was. A negative position counts as 0.
    std::int32_t Insert(std::int32_t position, const T& value) noexcept
    {
        if (!EnsureRoomForOne())
            return -1;
        const std::int32_t at = std::clamp(position, std::int32_t{0}, count_);
        T* data = Data();
        if (at < count_)
            std::memmove(static_cast<void*>(data + at + 1), static_cast<const void*>(data + at),
                         sizeof(T) * static_cast<std::size_t>(count_ - at));
        std::memcpy(static_cast<void*>(data + at), &value, sizeof(T));
        ++count_;
        return at;
    }
    std::int32_t Append(const T& value) noexcept { return Insert(count_, value); }

    // Grows, when full, so that the next insertion cannot fail. False when it cannot.
    bool EnsureRoomForOne() noexcept
    {
        const std::uint32_t word = CapacityWord();
        if (static_cast<std::size_t>(count_) < std::size_t{4} * word)
            return true;
        if (count_ == std::numeric_limits<std::int32_t>::max())
            return false;
        if (word > std::numeric_limits<std::uint32_t>::max() / 2)
            return false;
        const std::uint32_t newWord = word == 0 ? 1 : word * 2;
        const std::size_t elements = std::size_t{4} * newWord;
        if (elements > (std::numeric_limits<std::size_t>::max() - kHeader) / sizeof(T))
            return false;
        void* grown = Allocator::Reallocate(block_, kHeader + elements * sizeof(T));
        if (!grown)
            return false;
        block_ = static_cast<unsigned char*>(grown);
        std::memcpy(block_, &newWord, sizeof newWord);
        return true;
    }

    // Removes the element at index and moves the later ones down; false outside the array.
    bool RemoveAt(std::int32_t index) noexcept
    {
        if (index < 0 || index >= count_)
            return false;
        T* data = Data();
        std::memmove(static_cast<void*>(data + index), static_cast<const void*>(data + index + 1),
                     sizeof(T) * static_cast<std::size_t>(count_ - index - 1));
        --count_;
        return true;
    }

    // Index of the first element equal to value, or -1.
    std::int32_t Find(const T& value) const noexcept
    {
        for (std::int32_t i = 0; i < count_; ++i)
            if ((*this)[i] == value)
                return i;
        return -1;
    }

    // Releases the block.
    void Clear() noexcept
    {
        Allocator::Free(block_);
        block_ = nullptr;
        count_ = 0;
    }

private:
    // The capacity word, padded so that the elements are aligned.
    static constexpr std::size_t kHeader = std::max(sizeof(std::uint32_t), alignof(T));

    unsigned char* block_ = nullptr;
    std::int32_t count_ = 0;
};

} // namespace moxsdk_2012_0
