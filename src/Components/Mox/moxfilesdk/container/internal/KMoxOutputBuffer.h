#pragma once
// Buffered output of the container's writer. Records are written with provisional headers that
// are patched once their size is known; a patch that lands in the unflushed tail costs a copy,
// an older one a seek, so small records never cost the stream a seek.

#include "container/KMoxStream.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace moxsdk_2012_0
{

class KMoxOutputBuffer
{
public:
    static constexpr std::size_t kCapacity = std::size_t{1} << 18;

    // position is the stream's current offset; numbers go out in the given byte order.
    void Attach(KMoxStream* stream, std::uint64_t position, bool bigEndian);
    // Flushes and lets go of the stream.
    bool Detach();
    // Drops what is buffered unwritten and lets go of the stream.
    void Abandon();
    bool IsAttached() const { return stream_ != nullptr; }

    std::uint64_t Position() const { return base_ + buffer_.size(); }
    // Sticky: set by the first write the stream did not take whole.
    bool Failed() const { return failed_; }
    bool BigEndian() const { return bigEndian_; }

    void Put(const void* data, std::size_t size);
    void Put(std::string_view text) { Put(text.data(), text.size()); }
    void PutChar(char c);
    void PutZeros(std::size_t count);
    void PutU8(std::uint8_t value) { PutChar(static_cast<char>(value)); }
    void PutU16(std::uint16_t value) { PutNumber(value); }
    void PutU32(std::uint32_t value) { PutNumber(value); }
    void PutU64(std::uint64_t value) { PutNumber(value); }

    // Writable room of at least minimum bytes (at most kCapacity) at the end of the buffer;
    // Commit then keeps the first count bytes of it.
    std::span<std::uint8_t> Room(std::size_t minimum);
    void Commit(std::size_t count);

    // Overwrites bytes already written; the write position stays at the end.
    void PatchAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    void PatchU32At(std::uint64_t offset, std::uint32_t value);

    bool Flush();

    // The bytes of value in the buffer's byte order.
    template <typename T> void Encode(T value, std::uint8_t* into) const
    {
        for (std::size_t i = 0; i < sizeof(T); ++i)
        {
            const std::size_t shift = 8 * (bigEndian_ ? sizeof(T) - 1 - i : i);
            into[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> shift);
        }
    }

private:
    template <typename T> void PutNumber(T value)
    {
        std::uint8_t bytes[sizeof(T)];
        Encode(value, bytes);
        Put(bytes, sizeof bytes);
    }
    void WriteThrough(const void* data, std::size_t size);

    KMoxStream* stream_ = nullptr;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t base_ = 0;
    std::size_t roomStart_ = 0;
    bool bigEndian_ = false;
    bool failed_ = false;
};

} // namespace moxsdk_2012_0
