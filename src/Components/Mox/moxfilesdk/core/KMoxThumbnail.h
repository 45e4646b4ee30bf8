#pragma once
// A small preview image of a scene or a take, as scene files store it.

#include "core/KMoxObject.h"
#include "core/MoxMemory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace moxsdk_2012_0
{

class KMoxThumbnail : public KMoxObject
{
public:
    static inline KMoxClassId ClassId;

    // Data formats: RGB is three bytes per pixel; any other value is RGBA, four bytes.
    static constexpr std::int32_t RGB = 0;
    static constexpr std::int32_t RGBA = 1;
    // Size codes.
    static constexpr std::int32_t NotSet = 0;
    static constexpr std::int32_t Size64x64 = 64;
    static constexpr std::int32_t Size128x128 = 128;
    static constexpr std::int32_t CustomSize = -1; // "CustomWidth" x "CustomHeight"
    // A custom side beyond this, or a custom size beyond this many bytes, gets no buffer: it
    // cannot be a thumbnail, and the properties may come from a file.
    static constexpr std::int32_t MaxCustomSide = 4096;
    static constexpr std::size_t MaxBufferSize = std::size_t{64} << 20;

    explicit KMoxThumbnail(std::string_view name = {});
    static KMoxObject* Construct(KMoxObjectManager& manager, const char* name,
                                 const KMoxObject* source);

    // "CustomHeight" and "CustomWidth" ("Integer", 100).
    KMoxProperty CustomHeight;
    KMoxProperty CustomWidth;

    std::int32_t GetDataFormat() const noexcept { return dataFormat_; }
    // Set it before the size: the size decides the buffer from it.
    void SetDataFormat(std::int32_t format) noexcept { dataFormat_ = format; }

    std::int32_t GetSize() const noexcept { return size_; }
    // Frees the old buffer and allocates one of bytes-per-pixel x pixel count zero bytes for
    // 64, 128 or a custom size (the custom properties as they are now); any other code (or a
    // custom size that is not positive or too large) leaves no buffer. False when a buffer was
    // wanted and could not be had.
    bool SetSize(std::int32_t sizeCode);
    // SetSize and then SetImage(bytes), writing the buffer once.
    bool SetSizeAndImage(std::int32_t sizeCode, std::span<const std::uint8_t> bytes);
    // The size SetSize gives, without the pixels: the sides and GetSizeInBytes are told, the
    // image is empty (for readers asked for the picture's size only).
    void SetSizeWithoutImage(std::int32_t sizeCode);
    bool HasImage() const noexcept { return buffer_ != nullptr; }
    // The picture's sides as the buffer was sized; 0 without a buffer. Rows run top to bottom,
    // each pixel R, G, B (and A).
    int GetWidth() const noexcept { return bufferSize_ ? width_ : 0; }
    int GetHeight() const noexcept { return bufferSize_ ? height_ : 0; }
    int GetBytesPerPixel() const noexcept { return dataFormat_ == RGB ? 3 : 4; }

    std::size_t GetSizeInBytes() const noexcept { return bufferSize_; }
    std::span<std::uint8_t> GetImage() noexcept
    {
        return {buffer_.get(), buffer_ ? bufferSize_ : 0};
    }
    std::span<const std::uint8_t> GetImage() const noexcept
    {
        return {buffer_.get(), buffer_ ? bufferSize_ : 0};
    }
    // Copies at most the buffer's size and zero-fills the rest; false without a buffer.
    bool SetImage(std::span<const std::uint8_t> bytes) noexcept;

    bool Copy(const KMoxObject& source) override;

protected:
    void ConstructProperties(bool forceDefaults) override;

private:
    bool Allocate(std::int32_t sizeCode, std::span<const std::uint8_t> image, bool withPixels);

    struct Free
    {
        void operator()(std::uint8_t* p) const noexcept { MoxFree(p); }
    };

    std::int32_t dataFormat_ = RGB;
    std::int32_t size_ = NotSet;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<std::uint8_t, Free> buffer_;
    std::size_t bufferSize_ = 0;
};

} // namespace moxsdk_2012_0
