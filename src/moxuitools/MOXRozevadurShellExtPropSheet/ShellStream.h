#pragma once
// The stream Explorer hands a property or thumbnail handler, read as a scene-file stream.
// Explorer's streams often live in another process, so every call costs a round trip: reads go
// through a window of their own and repositioning is only noted until the next read needs it.

#include "ComSupport.h"
#include "container/KMoxStream.h"

#include <windows.h>

#include <objidl.h>
#include <vector>

namespace shellext
{

class ShellStream final : public moxsdk_2012_0::KMoxStream
{
public:
    // Holds a reference to the stream while it lives; reads it only, never writes or resizes it.
    explicit ShellStream(IStream& stream);

    std::size_t Read(void* buffer, std::size_t size) override;
    // Refused: gathering facts never writes to the file it was handed.
    std::size_t Write(const void* buffer, std::size_t size) override;
    bool Seek(std::int64_t offset, moxsdk_2012_0::KMoxSeekOrigin origin) override;
    std::int64_t Tell() override { return static_cast<std::int64_t>(position_); }
    bool HasError() const override { return failed_; }
    bool AtEnd() const override { return atEnd_; }
    std::int64_t Size() override;

    static constexpr std::size_t kWindowBytes = 64 * 1024;

private:
    // Reads up to size bytes at the stream's offset at; the count read, 0 at the end of the data
    // or on failure (failed_ then tells).
    std::size_t ReadAt(std::uint64_t at, std::uint8_t* into, std::size_t size);
    bool FillWindow();

    ComPtr<IStream> stream_;
    std::vector<std::uint8_t> window_;
    std::uint64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
    std::uint64_t position_ = 0;
    // Where the shell's stream stands, as far as this object moved it; unknown at first.
    std::int64_t streamPosition_ = -1;
    std::int64_t size_ = -2; // -2 until asked for, -1 when it cannot be told
    bool failed_ = false;
    bool atEnd_ = false;
};

} // namespace shellext
