#pragma once
// The byte stream a scene file is read from or written to. Callers may supply their own by
// deriving from it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace moxsdk_2012_0
{

enum class KMoxSeekOrigin
{
    Begin,
    Current,
    End
};

class KMoxStream
{
public:
    KMoxStream() = default;
    KMoxStream(const KMoxStream&) = delete;
    KMoxStream& operator=(const KMoxStream&) = delete;
    virtual ~KMoxStream();

    // Both give the number of bytes moved; a short count means end of data or an error.
    virtual std::size_t Read(void* buffer, std::size_t size) = 0;
    virtual std::size_t Write(const void* buffer, std::size_t size) = 0;
    virtual bool Seek(std::int64_t offset, KMoxSeekOrigin origin) = 0;
    // -1 when the position is unknown.
    virtual std::int64_t Tell() = 0;
    virtual bool HasError() const = 0;
    virtual bool AtEnd() const = 0;
    virtual bool Flush() { return true; }
    // The C errno of the first write or flush that failed, 0 when unknown or none: it tells a
    // full disk from a file-size limit.
    virtual int WriteErrorNumber() const { return 0; }
    // The stream's length in bytes (the read position is kept), or -1 when it cannot be told.
    virtual std::int64_t Size();
    // Cuts the stream to length bytes; false when it cannot (the writer then does not append to
    // it, since a failed append could not be undone).
    virtual bool Truncate(std::uint64_t length);
    // The bytes from offset on (at most size of them) when the stream holds them in memory
    // already, for parsers that would otherwise read them a few at a time; valid until the
    // stream is next used. Empty when it does not hold them: the caller then reads.
    virtual std::span<const std::uint8_t> Peek(std::int64_t offset, std::size_t size);
    // All of the stream's bytes when it holds them in memory that stays as it is for as long
    // as the stream lives (a small file read whole, the caller's memory); parsers may then
    // point into them rather than copy. Empty otherwise.
    virtual std::span<const std::uint8_t> HeldWhole();

    [[nodiscard]] bool ReadExact(std::span<std::uint8_t> into);
    [[nodiscard]] bool ReadExactAt(std::int64_t offset, std::span<std::uint8_t> into);
    // Whether one of the two above failed for a refused seek or a read error rather than for
    // the end of the data: what was not read then may well be there.
    bool ReadFailed() const { return readFailed_; }

private:
    bool readFailed_ = false;
};

} // namespace moxsdk_2012_0
