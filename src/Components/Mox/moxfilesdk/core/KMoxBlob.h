#pragma once
// Raw bytes of a "Blob" property. Growth reports failure instead of throwing, because sizes
// come from files.

#include <cstddef>
#include <cstdint>
#include <span>

namespace moxsdk_2012_0
{

class KMoxBlob
{
public:
    KMoxBlob() noexcept = default;
    KMoxBlob(const KMoxBlob& other);
    KMoxBlob(KMoxBlob&& other) noexcept;
    KMoxBlob& operator=(const KMoxBlob& other);
    KMoxBlob& operator=(KMoxBlob&& other) noexcept;
    ~KMoxBlob();

    std::size_t Size() const noexcept { return size_; }
    bool IsEmpty() const noexcept { return size_ == 0; }
    const std::uint8_t* Data() const noexcept { return data_; }
    std::span<const std::uint8_t> Bytes() const noexcept { return {data_, size_}; }

    // Makes room for capacity bytes in all; false, with the blob unchanged, when it cannot.
    bool Reserve(std::size_t capacity) noexcept;
    // Appends bytes; false, with the blob unchanged, when it cannot grow.
    bool Append(const void* bytes, std::size_t count) noexcept;
    // Replaces the content; false, with the blob unchanged, when it cannot grow.
    bool Assign(const void* bytes, std::size_t count) noexcept;
    void Clear() noexcept;

    friend bool operator==(const KMoxBlob& a, const KMoxBlob& b) noexcept;

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace moxsdk_2012_0
