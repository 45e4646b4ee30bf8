/*
 * Presents a shell IStream to the SDK as a read-only, seekable stream. Read serves bytes from a
 * cached window, refilled by FillWindow, and sends large requests straight to ReadAt. position_ is
 * the logical position, while streamPosition_ mirrors where the underlying IStream's pointer is so
 * that ReadAt seeks only when needed; -1 marks it unknown. Once failed_ is set, every later read
 * returns nothing.
 */
#include "ShellStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace shellext
{

using moxsdk_2012_0::KMoxSeekOrigin;

ShellStream::ShellStream(IStream& stream)
{
    // Takes a reference of its own before storing the pointer in stream_.
    stream.AddRef();
    *stream_.Put() = &stream;
}

std::size_t ShellStream::Write(const void*, std::size_t size)
{
    // Writing is refused; a nonzero write marks the stream failed, so later reads return 0, while
    // a zero-byte write changes nothing.
    if (size > 0)
        failed_ = true;
    return 0;
}

// Moves only the logical position and never touches the underlying stream; ReadAt seeks when it
// reads. A position past the end is allowed and simply reads nothing.
bool ShellStream::Seek(std::int64_t offset, KMoxSeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == KMoxSeekOrigin::Current)
        base = static_cast<std::int64_t>(position_);
    else if (origin == KMoxSeekOrigin::End)
    {
        base = Size();
        if (base < 0)
            return false;
    }
    // INT64_MIN is refused because negating it overflows. Otherwise the target must stay within 0
    // to INT64_MAX: with base 100, an offset of -150 fails, while -100 gives 0.
    if (offset == INT64_MIN || (offset < 0 && -offset > base) ||
        (offset > 0 && offset > INT64_MAX - base))
        return false;
    position_ = static_cast<std::uint64_t>(base + offset);
    // A successful seek clears the end-of-stream flag that a short read set.
    atEnd_ = false;
    return true;
}

std::int64_t ShellStream::Size()
{
    // -2 means not asked yet and -1 means unknown; either way the first answer is cached.
    if (size_ != -2)
        return size_;
    size_ = -1;
    STATSTG status{};
    // Stat is tried first because it does not move the underlying stream's pointer.
    if (SUCCEEDED(stream_->Stat(&status, STATFLAG_NONAME)))
    {
        if (status.cbSize.QuadPart <= static_cast<ULONGLONG>(INT64_MAX))
            size_ = static_cast<std::int64_t>(status.cbSize.QuadPart);
        return size_;
    }
    LARGE_INTEGER zero{};
    ULARGE_INTEGER end{};
    if (SUCCEEDED(stream_->Seek(zero, STREAM_SEEK_END, &end)) &&
        end.QuadPart <= static_cast<ULONGLONG>(INT64_MAX))
    {
        size_ = static_cast<std::int64_t>(end.QuadPart);
        // The fallback seek left the pointer at the end, so streamPosition_ is updated to match,
        // or set to unknown when the seek failed.
        streamPosition_ = size_;
    }
    else
        streamPosition_ = -1;
    return size_;
}

std::size_t ShellStream::ReadAt(std::uint64_t at, std::uint8_t* into, std::size_t size)
{
    if (failed_ || at > static_cast<std::uint64_t>(INT64_MAX))
    {
        failed_ = true;
        return 0;
    }
    // Skips the Seek when the underlying pointer is already at the wanted offset, as with
    // back-to-back sequential reads.
    if (streamPosition_ != static_cast<std::int64_t>(at))
    {
        LARGE_INTEGER target{};
        target.QuadPart = static_cast<LONGLONG>(at);
        if (FAILED(stream_->Seek(target, STREAM_SEEK_SET, nullptr)))
        {
            streamPosition_ = -1;
            failed_ = true;
            return 0;
        }
        streamPosition_ = static_cast<std::int64_t>(at);
    }
    std::size_t total = 0;
    while (total < size)
    {
        // IStream::Read takes a ULONG count, so a request larger than ULONG_MAX is split over
        // several calls.
        const ULONG asked = static_cast<ULONG>(std::min<std::size_t>(size - total, ULONG_MAX));
        ULONG got = 0;
        const HRESULT hr = stream_->Read(into + total, asked, &got);
        // A stream that claims more than was asked for has written past the buffer's end, or
        // lies; either way nothing it gave can be trusted.
        if (FAILED(hr) || got > asked)
        {
            streamPosition_ = -1;
            failed_ = true;
            return 0;
        }
        total += got;
        streamPosition_ += got;
        // A zero-byte read or S_FALSE means the stream has ended; the bytes read so far are
        // returned.
        if (got == 0 || hr == S_FALSE)
            break;
    }
    return total;
}

bool ShellStream::FillWindow()
{
    // The window buffer is allocated on first use only.
    if (window_.empty())
        window_.resize(kWindowBytes);
    windowStart_ = position_;
    windowLength_ = ReadAt(position_, window_.data(), window_.size());
    // False when nothing could be read at position_ (end of stream or failure), which ends Read's
    // loop.
    return windowLength_ > 0;
}

std::size_t ShellStream::Read(void* buffer, std::size_t size)
{
    auto* into = static_cast<std::uint8_t*>(buffer);
    std::size_t total = 0;
    while (total < size && !failed_)
    {
        // The window covers windowStart_ up to windowStart_ + windowLength_; a position inside it
        // is copied from memory with no stream call.
        if (position_ >= windowStart_ && position_ - windowStart_ < windowLength_)
        {
            const std::size_t offset = static_cast<std::size_t>(position_ - windowStart_);
            const std::size_t count = std::min(size - total, windowLength_ - offset);
            std::memcpy(into + total, window_.data() + offset, count);
            total += count;
            position_ += count;
            continue;
        }
        // Large reads go straight into the caller's buffer instead of through the window.
        if (size - total >= kWindowBytes)
        {
            // The break follows because ReadAt already loops until the request is met, the stream
            // ends or a read fails.
            const std::size_t count = ReadAt(position_, into + total, size - total);
            total += count;
            position_ += count;
            break;
        }
        if (!FillWindow())
            break;
    }
    // Any short read marks the end of stream, including a short read caused by failure.
    if (total < size)
        atEnd_ = true;
    return total;
}

} // namespace shellext
