#pragma once
// A read-only stream over a block of memory that the caller keeps alive while it is used.

#include "container/KMoxStream.h"

#include <algorithm>
#include <span>

namespace moxsdk_2012_0
{

class KMoxMemoryStream final : public KMoxStream
{
public:
    explicit KMoxMemoryStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Read(void* buffer, std::size_t size) override;
    // Memory blocks are only read; a write fails and sets the error flag.
    std::size_t Write(const void* buffer, std::size_t size) override;
    bool Seek(std::int64_t offset, KMoxSeekOrigin origin) override;
    std::int64_t Tell() override { return static_cast<std::int64_t>(position_); }
    bool HasError() const override { return error_; }
    bool AtEnd() const override { return atEnd_; }
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
    std::span<const std::uint8_t> HeldWhole() override { return bytes_; }
    std::span<const std::uint8_t> Peek(std::int64_t offset, std::size_t size) override
    {
        if (offset < 0 || static_cast<std::uint64_t>(offset) >= bytes_.size())
            return {};
        const auto start = static_cast<std::size_t>(offset);
        return bytes_.subspan(start, std::min(size, bytes_.size() - start));
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool error_ = false;
    bool atEnd_ = false;
};

} // namespace moxsdk_2012_0
