#include "container/KMoxFileStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace moxsdk_2012_0
{

namespace
{
// Level reading hops between record headers; a larger buffer keeps those hops in memory.
constexpr std::size_t kFileBufferSize = 1 << 16;
// A file up to this size is read whole into one window: a scene with a summary at its end
// would otherwise be read in two overlapping windows.
constexpr std::size_t kWholeFileWindow = 1 << 18;
} // namespace

// Windows start at multiples of this, so that a hop back to just before the last one (a
// record's header) stays inside.
constexpr std::uint64_t kWindowAlignment = 4096;

KMoxFileStream::KMoxFileStream(const std::string& utf8Path, const char* mode)
    : file_(platform::OpenFile(utf8Path, mode))
{
    if (!file_)
        return;
    const std::string_view m = mode;
    if (m.starts_with('r') && m.find('+') == std::string_view::npos)
        StartWindow();
    else
        std::setvbuf(file_.get(), nullptr, _IOFBF, kFileBufferSize);
}

KMoxFileStream::KMoxFileStream(platform::FilePtr file, std::int64_t regularSize)
    : file_(std::move(file))
{
    if (!file_)
        return;
    StartWindow();
    if (regularSize >= 0)
        window_->size = regularSize;
}

void KMoxFileStream::StartWindow()
{
    window_ = std::make_unique<ReadWindow>();
    // The window is the buffer: a second one in the C stream would only cost a copy and the
    // system calls that size it.
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);
}

bool KMoxFileStream::HoldsWholeFile()
{
    const ReadWindow& w = *window_;
    if (!w.bytes || w.start != 0 || w.failed)
        return false;
    const std::int64_t size = Size();
    return size >= 0 && static_cast<std::uint64_t>(size) == w.length;
}

std::span<const std::uint8_t> KMoxFileStream::HeldWhole()
{
    if (!file_ || !window_)
        return {};
    if (!window_->bytes)
    {
        const std::int64_t size = Size();
        if (size < 0 || size > static_cast<std::int64_t>(kWholeFileWindow))
            return {};
        Peek(0, 1);
    }
    if (!HoldsWholeFile())
        return {};
    return {window_->bytes.get(), window_->length};
}

bool KMoxFileStream::FillWindow()
{
    ReadWindow& w = *window_;
    // Nothing lies beyond a window that holds the whole file, and what it has lent stays.
    if (HoldsWholeFile())
        return true;
    const auto swapWithPrevious = [&w]
    {
        std::swap(w.bytes, w.previousBytes);
        std::swap(w.start, w.previousStart);
        std::swap(w.length, w.previousLength);
    };
    if (w.position >= w.previousStart && w.position < w.previousStart + w.previousLength)
    {
        swapWithPrevious();
        return true;
    }
    // The current window becomes the previous one; the one before it is read over.
    swapWithPrevious();
    if (!w.bytes)
    {
        // A small file's window is the file's size: a survey reads thousands of files of a
        // few kilobytes, and a 64 KB buffer for each went the allocator's slow way.
        const std::int64_t size = Size();
        w.capacity = size >= 0 && size <= static_cast<std::int64_t>(kWholeFileWindow)
                         ? std::max<std::size_t>(static_cast<std::size_t>(size), 1)
                         : kFileBufferSize;
        w.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(w.capacity);
    }
    w.start = w.position - w.position % kWindowAlignment;
    // A window that would run past the end starts earlier, so that a small file is one window
    // and a reader hopping between its start and its end reads it once.
    if (const std::int64_t size = Size(); size > 0)
    {
        // The earliest aligned start whose window still reaches the end, and so still holds
        // the position.
        const auto fileSize = static_cast<std::uint64_t>(size);
        const std::uint64_t lastStart = fileSize > w.capacity ? fileSize - w.capacity : 0;
        const std::uint64_t alignedUp =
            (lastStart + kWindowAlignment - 1) / kWindowAlignment * kWindowAlignment;
        w.start = std::min(w.start, alignedUp);
    }
    w.length = 0;
    if (w.start > static_cast<std::uint64_t>(INT64_MAX))
    {
        w.failed = true;
        return false;
    }
    // Up to the end the size tells: a read that stops there needs no second one to find the
    // end. A file that has grown since is read as long as it was.
    std::size_t wanted = w.capacity;
    if (const std::int64_t size = Size(); size >= 0)
        wanted = w.start >= static_cast<std::uint64_t>(size)
                     ? 0
                     : static_cast<std::size_t>(std::min<std::uint64_t>(
                           w.capacity, static_cast<std::uint64_t>(size) - w.start));
    bool failed = false;
    w.length = platform::ReadAt(file_.get(), static_cast<std::int64_t>(w.start), w.bytes.get(),
                                wanted, failed);
    if (failed)
        w.failed = true;
    else if (w.length < w.capacity)
        w.end = static_cast<std::int64_t>(w.start + w.length);
    return !w.failed;
}

std::span<const std::uint8_t> KMoxFileStream::Peek(std::int64_t offset, std::size_t size)
{
    if (!file_ || !window_ || offset < 0 || size == 0)
        return {};
    ReadWindow& w = *window_;
    const auto at = static_cast<std::uint64_t>(offset);
    if (at < w.start || at >= w.start + w.length)
    {
        if (w.end >= 0 && at >= static_cast<std::uint64_t>(w.end))
            return {};
        const std::uint64_t kept = w.position;
        w.position = at;
        const bool filled = FillWindow();
        w.position = kept;
        if (!filled || at < w.start || at >= w.start + w.length)
            return {};
    }
    const auto skip = static_cast<std::size_t>(at - w.start);
    return {w.bytes.get() + skip, std::min(size, w.length - skip)};
}

std::size_t KMoxFileStream::ReadThroughWindow(void* buffer, std::size_t size)
{
    ReadWindow& w = *window_;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < size)
    {
        if (w.position < w.start || w.position >= w.start + w.length)
        {
            if (w.end >= 0 && w.position >= static_cast<std::uint64_t>(w.end))
                break;
            if (!FillWindow() || w.position >= w.start + w.length)
                break;
        }
        const std::size_t offset = static_cast<std::size_t>(w.position - w.start);
        const std::size_t n = std::min(size - done, w.length - offset);
        std::memcpy(out + done, w.bytes.get() + offset, n);
        done += n;
        w.position += n;
    }
    w.atEnd = done < size && !w.failed;
    return done;
}

void KMoxFileStream::Switch(LastOp next)
{
    if (lastOp_ != LastOp::None && lastOp_ != next)
        std::fflush(file_.get());
    lastOp_ = next;
}

std::size_t KMoxFileStream::Read(void* buffer, std::size_t size)
{
    if (!file_ || size == 0)
        return 0;
    if (window_)
        return ReadThroughWindow(buffer, size);
    Switch(LastOp::Read);
    return std::fread(buffer, 1, size, file_.get());
}

std::size_t KMoxFileStream::Write(const void* buffer, std::size_t size)
{
    if (!file_ || size == 0 || window_)
        return 0;
    Switch(LastOp::Write);
    const std::size_t written = std::fwrite(buffer, 1, size, file_.get());
    if (written != size)
        NoteWriteError();
    return written;
}

void KMoxFileStream::NoteWriteError()
{
    if (writeError_ == 0)
        writeError_ = errno;
}

bool KMoxFileStream::Seek(std::int64_t offset, KMoxSeekOrigin origin)
{
    if (!file_)
        return false;
    if (window_)
    {
        ReadWindow& w = *window_;
        std::int64_t base = 0;
        if (origin == KMoxSeekOrigin::Current)
            base = static_cast<std::int64_t>(w.position);
        else if (origin == KMoxSeekOrigin::End && (base = Size()) < 0)
            return false;
        if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
            return false;
        w.position = static_cast<std::uint64_t>(base + offset);
        w.atEnd = false;
        return true;
    }
    const int whence = origin == KMoxSeekOrigin::Begin     ? SEEK_SET
                       : origin == KMoxSeekOrigin::Current ? SEEK_CUR
                                                           : SEEK_END;
    lastOp_ = LastOp::None;
    return platform::Seek64(file_.get(), offset, whence) == 0;
}

std::int64_t KMoxFileStream::Tell()
{
    if (file_ && window_)
        return static_cast<std::int64_t>(window_->position);
    return file_ ? platform::Tell64(file_.get()) : -1;
}

std::int64_t KMoxFileStream::Size()
{
    if (!file_ || !window_)
        return KMoxStream::Size();
    ReadWindow& w = *window_;
    if (w.size < 0)
        w.size = platform::RegularFileSize(file_.get());
    if (w.size < 0 && platform::Seek64(file_.get(), 0, SEEK_END) == 0)
        w.size = platform::Tell64(file_.get());
    // The C stream's own position no longer matters: every window is read from a fresh seek.
    return w.size;
}

bool KMoxFileStream::HasError() const
{
    return !file_ || std::ferror(file_.get()) != 0 || (window_ && window_->failed);
}

bool KMoxFileStream::AtEnd() const
{
    if (file_ && window_)
        return window_->atEnd;
    return !file_ || std::feof(file_.get()) != 0;
}

bool KMoxFileStream::Truncate(std::uint64_t length)
{
    if (!file_ || window_)
        return false;
    lastOp_ = LastOp::None;
    return platform::TruncateFile(file_.get(), length);
}

bool KMoxFileStream::Flush()
{
    if (!file_)
        return false;
    if (std::fflush(file_.get()) == 0)
        return true;
    NoteWriteError();
    return false;
}

} // namespace moxsdk_2012_0
