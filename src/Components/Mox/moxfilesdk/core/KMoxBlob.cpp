/*
 * Owns a growable byte buffer obtained from MoxRealloc and released with MoxFree, with used bytes
 * (size_) tracked apart from allocated room (capacity_). Append and Assign both grow through
 * Reserve, which only updates the fields after the reallocation succeeds, so a failed grow leaves
 * the content as it was. Copies duplicate the bytes through Assign, while moves hand the buffer
 * over and leave the source empty with a null pointer.
 */
#include "core/KMoxBlob.h"

#include "core/MoxMemory.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace moxsdk_2012_0
{

KMoxBlob::KMoxBlob(const KMoxBlob& other)
{
    // Members start at their defaults here, so Assign sees an empty blob and reserves exactly
    // other.size_ bytes.
    Assign(other.data_, other.size_);
}

KMoxBlob::KMoxBlob(KMoxBlob&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

KMoxBlob& KMoxBlob::operator=(const KMoxBlob& other)
{
    if (this != &other)
        Assign(other.data_, other.size_);
    return *this;
}

KMoxBlob& KMoxBlob::operator=(KMoxBlob&& other) noexcept
{
    if (this != &other)
    {
        MoxFree(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

KMoxBlob::~KMoxBlob()
{
    MoxFree(data_);
}

bool KMoxBlob::Reserve(std::size_t capacity) noexcept
{
    if (capacity <= capacity_)
        return true;
    // Capacity only grows here; a smaller Assign keeps the larger buffer, and only Clear gives
    // memory back.
    void* grown = MoxRealloc(data_, capacity);
    if (!grown)
        return false;
    data_ = static_cast<std::uint8_t*>(grown);
    capacity_ = capacity;
    return true;
}

bool KMoxBlob::Append(const void* bytes, std::size_t count) noexcept
{
    if (count == 0)
        return true;
    if (!bytes || count > std::numeric_limits<std::size_t>::max() - size_)
        return false;
    if (size_ + count > capacity_)
    {
        // Doubling keeps a run of small appends linear.
        std::size_t wanted = capacity_ > std::numeric_limits<std::size_t>::max() / 2
                                 ? size_ + count
                                 : std::max(size_ + count, capacity_ * 2);
        // Example: size 10, capacity 16 and count 10 ask for 32; if that fails, the exact 20 is
        // tried before giving up.
        if (!Reserve(wanted) && !Reserve(size_ + count))
            return false;
    }
    std::memcpy(data_ + size_, bytes, count);
    size_ += count;
    return true;
}

bool KMoxBlob::Assign(const void* bytes, std::size_t count) noexcept
{
    if (count > 0 && (!bytes || !Reserve(count)))
        return false;
    if (count > 0)
        std::memmove(data_, bytes, count);
    size_ = count;
    return true;
}

void KMoxBlob::Clear() noexcept
{
    MoxFree(data_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

bool operator==(const KMoxBlob& a, const KMoxBlob& b) noexcept
{
    // Two empty blobs compare equal even when one holds a buffer and the other a null pointer, and
    // memcmp is never reached with a null pointer.
    return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
}

} // namespace moxsdk_2012_0
