#include "container/KMoxFileStream.h"

#include <cerrno>
#include <cstdio>

namespace moxsdk_2012_0
{

namespace
{
// Level reading hops between record headers; a larger buffer keeps those hops in memory.
constexpr std::size_t kFileBufferSize = 1 << 16;
} // namespace

KMoxFileStream::KMoxFileStream(const std::string& utf8Path, const char* mode)
    : file_(platform::OpenFile(utf8Path, mode))
{
    if (file_)
        std::setvbuf(file_.get(), nullptr, _IOFBF, kFileBufferSize);
}

KMoxFileStream::KMoxFileStream(platform::FilePtr file) : file_(std::move(file))
{
    if (file_)
        std::setvbuf(file_.get(), nullptr, _IOFBF, kFileBufferSize);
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
    Switch(LastOp::Read);
    return std::fread(buffer, 1, size, file_.get());
}

std::size_t KMoxFileStream::Write(const void* buffer, std::size_t size)
{
    if (!file_ || size == 0)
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
    const int whence = origin == KMoxSeekOrigin::Begin     ? SEEK_SET
                       : origin == KMoxSeekOrigin::Current ? SEEK_CUR
                                                           : SEEK_END;
    lastOp_ = LastOp::None;
    return platform::Seek64(file_.get(), offset, whence) == 0;
}

std::int64_t KMoxFileStream::Tell()
{
    return file_ ? platform::Tell64(file_.get()) : -1;
}

bool KMoxFileStream::HasError() const
{
    return !file_ || std::ferror(file_.get()) != 0;
}

bool KMoxFileStream::AtEnd() const
{
    return !file_ || std::feof(file_.get()) != 0;
}

bool KMoxFileStream::Truncate(std::uint64_t length)
{
    if (!file_)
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
