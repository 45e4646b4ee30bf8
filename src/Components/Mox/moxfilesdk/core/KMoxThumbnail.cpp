/*
 * Implements a thumbnail whose pixel buffer is sized from a size code, the data format and, for
 * custom sizes, the CustomWidth and CustomHeight properties. SetSize, SetSizeAndImage and
 * SetSizeWithoutImage all go through Allocate, which clears the old buffer and then records the
 * sides and byte count, allocating the pixels or not. Blocks come from MoxAlloc and return through
 * the Free deleter to MoxFree. Copy duplicates pixels into a fresh block, so two thumbnails never
 * share one.
 */
#include "core/KMoxThumbnail.h"

#include "core/MoxMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace moxsdk_2012_0
{

KMoxThumbnail::KMoxThumbnail(std::string_view name) : KMoxObject(name)
{
    SetClassId(ClassId);
    // With a read-through class shape no properties are created: both handles come from the
    // shape's handles, each passed through Bound. Otherwise the two properties are made and forced
    // to 100.
    if (!ReadThroughClassShape())
    {
        ConstructProperties(true);
        return;
    }
    const auto& shape = static_cast<const KMoxThumbnail&>(*ReadThroughShape());
    CustomHeight = Bound(shape.CustomHeight);
    CustomWidth = Bound(shape.CustomWidth);
}

KMoxObject* KMoxThumbnail::Construct(KMoxObjectManager&, const char* name, const KMoxObject* source)
{
    // Refuses before allocating when MoxAllocationAllowed says no; the nothrow new below turns a
    // failed allocation into a null result instead of an exception.
    if (!MoxAllocationAllowed(sizeof(KMoxThumbnail)))
        return nullptr;
    auto* thumbnail = new (std::nothrow) KMoxThumbnail(name ? name : "");
    if (!thumbnail)
        return nullptr;
    if (source)
        thumbnail->Copy(*source);
    return thumbnail;
}

void KMoxThumbnail::ConstructProperties(bool forceDefaults)
{
    const KMoxDataType integer = FindDataType("Integer");
    bool created = false;
    // reuseExisting is true, so a property already on the object is reused and keeps its value
    // unless forceDefaults asks for 100.
    CustomHeight = CreateProperty("CustomHeight", integer, {}, true, &created);
    if (created || forceDefaults)
        CustomHeight.Set(std::int32_t{100});
    CustomWidth = CreateProperty("CustomWidth", integer, {}, true, &created);
    if (created || forceDefaults)
        CustomWidth.Set(std::int32_t{100});
}

bool KMoxThumbnail::SetSize(std::int32_t sizeCode)
{
    return Allocate(sizeCode, {}, true);
}

bool KMoxThumbnail::SetSizeAndImage(std::int32_t sizeCode, std::span<const std::uint8_t> bytes)
{
    return Allocate(sizeCode, bytes, true);
}

void KMoxThumbnail::SetSizeWithoutImage(std::int32_t sizeCode)
{
    static_cast<void>(Allocate(sizeCode, {}, false));
}

// One pass over the new buffer: the image's bytes, then zeros for what it lacks.
bool KMoxThumbnail::Allocate(std::int32_t sizeCode, std::span<const std::uint8_t> image,
                             bool withPixels)
{
    // Everything is reset first, so each early return below leaves no buffer and zero sides, while
    // size_ still records the code asked for.
    buffer_.reset();
    bufferSize_ = 0;
    width_ = height_ = 0;
    size_ = sizeCode;

    std::uint64_t width = 0;
    std::uint64_t height = 0;
    if (sizeCode == Size64x64 || sizeCode == Size128x128)
        width = height = static_cast<std::uint64_t>(sizeCode);
    else if (sizeCode == CustomSize)
    {
        const std::int32_t w = CustomWidth.GetOr(std::int32_t{0});
        const std::int32_t h = CustomHeight.GetOr(std::int32_t{0});
        // An unusable custom size is not an error: true, with no buffer.
        if (w <= 0 || h <= 0 || w > MaxCustomSide || h > MaxCustomSide)
            return true;
        width = static_cast<std::uint64_t>(w);
        height = static_cast<std::uint64_t>(h);
    }
    else
        return true;

    const auto bytesPerPixel = static_cast<std::uint64_t>(GetBytesPerPixel());
    // Done in 64 bits, this cannot overflow: at most 4096 x 4096 x 4 = 67108864 bytes, which
    // equals MaxBufferSize and so still passes. For 64 x 64 RGB it is 12288.
    const std::uint64_t bytes = width * height * bytesPerPixel;
    if (bytes > MaxBufferSize)
        return true;
    // Size-only mode: bufferSize_ is nonzero, so GetWidth and GetHeight report the sides while
    // HasImage stays false.
    if (!withPixels)
    {
        bufferSize_ = static_cast<std::size_t>(bytes);
        width_ = static_cast<int>(width);
        height_ = static_cast<int>(height);
        return true;
    }
    auto* block = static_cast<std::uint8_t*>(MoxAlloc(static_cast<std::size_t>(bytes)));
    if (!block)
        return false;
    // E.g. a 1000-byte image in a 12288-byte buffer copies 1000 bytes and zeroes the other 11288;
    // a longer image is cut to the buffer.
    const std::size_t copied = std::min(image.size(), static_cast<std::size_t>(bytes));
    if (copied > 0)
        std::memcpy(block, image.data(), copied);
    std::memset(block + copied, 0, static_cast<std::size_t>(bytes) - copied);
    buffer_.reset(block);
    bufferSize_ = static_cast<std::size_t>(bytes);
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    return true;
}

bool KMoxThumbnail::SetImage(std::span<const std::uint8_t> bytes) noexcept
{
    if (!buffer_)
        return false;
    const std::size_t n = bytes.size() < bufferSize_ ? bytes.size() : bufferSize_;
    if (n > 0)
        std::memcpy(buffer_.get(), bytes.data(), n);
    // A short input leaves the tail zeroed, so no bytes of an earlier image survive.
    std::memset(buffer_.get() + n, 0, bufferSize_ - n);
    return true;
}

bool KMoxThumbnail::Copy(const KMoxObject& source)
{
    if (!KMoxObject::Copy(source))
        return false;
    const auto* other = dynamic_cast<const KMoxThumbnail*>(&source);
    if (!other)
        return true;
    dataFormat_ = other->dataFormat_;
    size_ = other->size_;
    buffer_.reset();
    bufferSize_ = 0;
    width_ = other->width_;
    height_ = other->height_;
    if (!other->buffer_)
        bufferSize_ = other->bufferSize_; // a size without its pixels
    else if (other->bufferSize_ > 0)
    {
        // On failure this returns false with no buffer and bufferSize_ 0, so GetWidth and
        // GetHeight read 0 although width_ and height_ were copied.
        auto* block = static_cast<std::uint8_t*>(MoxAlloc(other->bufferSize_));
        if (!block)
            return false;
        std::memcpy(block, other->buffer_.get(), other->bufferSize_);
        buffer_.reset(block);
        bufferSize_ = other->bufferSize_;
    }
    return true;
}

} // namespace moxsdk_2012_0
