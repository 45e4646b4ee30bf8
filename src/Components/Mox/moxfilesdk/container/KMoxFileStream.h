#pragma once
// A stream over a file of the platform's file system, named in UTF-8.

#include "container/KMoxStream.h"
#include "platform/Platform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxsdk_2012_0
{

class KMoxFileStream final : public KMoxStream
{
public:
    // mode is a C file-open mode such as "rb" or "r+b"; IsOpen tells whether it worked.
    KMoxFileStream(const std::string& utf8Path, const char* mode);
    // Takes over a file opened elsewhere for reading only; regularSize, when not -1, is its size
    // as the open found it.
    explicit KMoxFileStream(platform::FilePtr file, std::int64_t regularSize = -1);

    bool IsOpen() const { return file_ != nullptr; }

    std::size_t Read(void* buffer, std::size_t size) override;
    std::size_t Write(const void* buffer, std::size_t size) override;
    bool Seek(std::int64_t offset, KMoxSeekOrigin origin) override;
    std::int64_t Tell() override;
    bool HasError() const override;
    bool AtEnd() const override;
    bool Flush() override;
    bool Truncate(std::uint64_t length) override;
    std::int64_t Size() override;
    int WriteErrorNumber() const override { return writeError_; }
    // What the read window holds from offset on (the window is moved there first when it
    // does not hold offset); empty for a file not read through a window.
    std::span<const std::uint8_t> Peek(std::int64_t offset, std::size_t size) override;
    // A file opened for reading only and small enough for one window, once that is read.
    std::span<const std::uint8_t> HeldWhole() override;

private:
    platform::FilePtr file_;
    int writeError_ = 0;
    void NoteWriteError();
    // A C stream must be flushed or repositioned between a write and a read.
    enum class LastOp
    {
        None,
        Read,
        Write
    } lastOp_ = LastOp::None;
    void Switch(LastOp next);

    // A file opened for reading only is read through a window of its own: reading a scene
    // hops between the header, record headers and the footer, and the C stream would ask the
    // system to reposition for every hop. Positions are then kept here. The window read before
    // the current one is kept too: reading the header and then a summary at the far end of the
    // file hops between the two again and again.
    struct ReadWindow
    {
        // Not zeroed: only the bytes fread filled are ever read.
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t capacity = 0; // of bytes and previousBytes alike
        std::uint64_t start = 0;
        std::size_t length = 0;
        std::unique_ptr<std::uint8_t[]> previousBytes;
        std::uint64_t previousStart = 0;
        std::size_t previousLength = 0;
        std::uint64_t position = 0;
        std::int64_t size = -1; // -1 until asked for
        // Where a window's read found the end of the file (-1: not yet): reading there again
        // would only find it again.
        std::int64_t end = -1;
        bool atEnd = false;
        bool failed = false;
    };
    std::unique_ptr<ReadWindow> window_;

    void StartWindow();
    // The window holds the whole file: it is never read over again, so what it lends stays.
    bool HoldsWholeFile();
    std::size_t ReadThroughWindow(void* buffer, std::size_t size);
    bool FillWindow();
};

} // namespace moxsdk_2012_0
