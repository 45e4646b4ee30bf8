/*
 * Buffers writes to a stream in up to kCapacity bytes of memory. base_ holds the stream offset of
 * the buffer's first byte, so callers can work in absolute file positions. Bytes go out when the
 * buffer fills, on Flush or on Detach. A failed write sets a flag that stays until the next
 * Attach, and Flush reports it. PatchAt rewrites earlier bytes, in memory while they are still
 * buffered or on the stream otherwise.
 */
#include "container/internal/KMoxOutputBuffer.h"

#include <algorithm>
#include <cstring>

namespace moxsdk_2012_0
{

void KMoxOutputBuffer::Attach(KMoxStream* stream, std::uint64_t position, bool bigEndian)
{
    stream_ = stream;
    base_ = position;
    bigEndian_ = bigEndian;
    failed_ = false;
    buffer_.clear();
    buffer_.reserve(kCapacity);
}

bool KMoxOutputBuffer::Detach()
{
    const bool ok = Flush();
    stream_ = nullptr;
    buffer_.clear();
    buffer_.shrink_to_fit();
    return ok;
}

void KMoxOutputBuffer::Abandon()
{
    stream_ = nullptr;
    buffer_.clear();
    buffer_.shrink_to_fit();
}

void KMoxOutputBuffer::WriteThrough(const void* data, std::size_t size)
{
    if (size == 0)
        return;
    if (failed_ || !stream_ || stream_->Write(data, size) != size || stream_->HasError())
        failed_ = true;
    // The offset advances even after a failure, so positions still match what the caller wrote.
    base_ += size;
}

bool KMoxOutputBuffer::Flush()
{
    if (!buffer_.empty())
    {
        const std::size_t size = buffer_.size();
        WriteThrough(buffer_.data(), size);
        buffer_.clear();
    }
    if (stream_ && !failed_ && !stream_->Flush())
        failed_ = true;
    return !failed_;
}

void KMoxOutputBuffer::Put(const void* data, std::size_t size)
{
    if (size <= kCapacity - buffer_.size())
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        buffer_.insert(buffer_.end(), bytes, bytes + size);
        return;
    }
    if (!buffer_.empty())
    {
        WriteThrough(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    // After the flush, data of a full buffer or more goes straight to the stream; smaller data now
    // fits the empty buffer, so the call recurses only once.
    if (size >= kCapacity)
        WriteThrough(data, size);
    else
        Put(data, size);
}

void KMoxOutputBuffer::PutChar(char c)
{
    if (buffer_.size() == kCapacity)
    {
        WriteThrough(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    buffer_.push_back(static_cast<std::uint8_t>(c));
}

void KMoxOutputBuffer::PutZeros(std::size_t count)
{
    static constexpr std::uint8_t kZeros[256] = {};
    while (count > 0)
    {
        const std::size_t n = std::min(count, sizeof kZeros);
        Put(kZeros, n);
        count -= n;
    }
}

std::span<std::uint8_t> KMoxOutputBuffer::Room(std::size_t minimum)
{
    // Exposes the buffer's free tail for direct filling. The buffer is temporarily full size, so
    // Commit must follow before any other put.
    minimum = std::min(minimum, kCapacity);
    if (kCapacity - buffer_.size() < minimum)
    {
        WriteThrough(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    roomStart_ = buffer_.size();
    buffer_.resize(kCapacity);
    return std::span(buffer_).subspan(roomStart_);
}

void KMoxOutputBuffer::Commit(std::size_t count)
{
    // Clamps the count, so a count larger than the room cannot grow the buffer past its capacity.
    buffer_.resize(roomStart_ + std::min(count, kCapacity - roomStart_));
}

void KMoxOutputBuffer::PatchAt(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    // The bytes are still in memory, so they are patched in the buffer directly.
    if (offset >= base_ && offset + bytes.size() <= Position())
    {
        std::memcpy(buffer_.data() + (offset - base_), bytes.data(), bytes.size());
        return;
    }
    // The bytes straddle the flushed part: flush everything, then rewrite in place.
    const std::uint64_t end = Position();
    // Once flushed, the stream is seeked to the offset, written, and seeked back to the saved end
    // so that later writes continue where they left off.
    Flush();
    if (failed_ || !stream_ ||
        !stream_->Seek(static_cast<std::int64_t>(offset), KMoxSeekOrigin::Begin) ||
        stream_->Write(bytes.data(), bytes.size()) != bytes.size() ||
        !stream_->Seek(static_cast<std::int64_t>(end), KMoxSeekOrigin::Begin) ||
        stream_->HasError())
        failed_ = true;
}

void KMoxOutputBuffer::PatchU32At(std::uint64_t offset, std::uint32_t value)
{
    std::uint8_t bytes[4];
    Encode(value, bytes);
    PatchAt(offset, bytes);
}

} // namespace moxsdk_2012_0
