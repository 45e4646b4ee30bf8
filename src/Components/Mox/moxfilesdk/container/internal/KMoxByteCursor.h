#pragma once
// A read position over a block of bytes. Every bounds check of record and value decoding lives
// here: a read that would pass the end fails and leaves the position where it was.

#include "container/internal/KMoxByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace moxsdk_2012_0
{

class KMoxByteCursor
{
public:
    KMoxByteCursor() = default;
    explicit KMoxByteCursor(std::span<const std::uint8_t> bytes, bool bigEndian = false)
        : bytes_(bytes), bigEndian_(bigEndian)
    {
    }

    std::size_t Position() const { return position_; }
    std::size_t Size() const { return bytes_.size(); }
    std::size_t Remaining() const { return bytes_.size() - position_; }
    bool AtEnd() const { return position_ == bytes_.size(); }
    bool BigEndian() const { return bigEndian_; }

    [[nodiscard]] bool Seek(std::size_t position)
    {
        if (position > bytes_.size())
            return false;
        position_ = position;
        return true;
    }
    [[nodiscard]] bool Skip(std::size_t count)
    {
        if (count > Remaining())
            return false;
        position_ += count;
        return true;
    }

    [[nodiscard]] bool ReadU8(std::uint8_t& out) { return Read(out); }
    [[nodiscard]] bool ReadU16(std::uint16_t& out) { return Read(out); }
    [[nodiscard]] bool ReadU32(std::uint32_t& out) { return Read(out); }
    [[nodiscard]] bool ReadU64(std::uint64_t& out) { return Read(out); }
    [[nodiscard]] bool PeekU8(std::uint8_t& out) const
    {
        if (AtEnd())
            return false;
        out = bytes_[position_];
        return true;
    }

    [[nodiscard]] bool ReadBytes(std::size_t count, std::span<const std::uint8_t>& out)
    {
        if (count > Remaining())
            return false;
        out = bytes_.subspan(position_, count);
        position_ += count;
        return true;
    }
    // A cursor over the next count bytes, in the same byte order; moves past them.
    [[nodiscard]] bool ReadCursor(std::size_t count, KMoxByteCursor& out)
    {
        std::span<const std::uint8_t> part;
        if (!ReadBytes(count, part))
            return false;
        out = KMoxByteCursor(part, bigEndian_);
        return true;
    }
    std::span<const std::uint8_t> Rest() const { return bytes_.subspan(position_); }

private:
    template <typename T> [[nodiscard]] bool Read(T& out)
    {
        if (sizeof(T) > Remaining())
            return false;
        out = LoadNumber<T>(bytes_.subspan(position_).template first<sizeof(T)>(), bigEndian_);
        position_ += sizeof(T);
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool bigEndian_ = false;
};

} // namespace moxsdk_2012_0
