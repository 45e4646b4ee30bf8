/*
 * Gives each writer test its own scratch folder under the system temporary directory, whole-file
 * byte and text reads and writes, a reader for little-endian 32-bit values, and an in-memory
 * KMoxStream. MemoryTestStream keeps the bytes, a position and two flags, and asks protected hooks
 * how much of a write to take and whether seek, flush and truncate succeed. FaultyMemoryStream
 * overrides two of those hooks to cut writes off after a byte budget and to refuse truncation. A
 * test builds a stream from bytes, hands it to the writer, then inspects Bytes() and HasError();
 * nothing ever clears the error flag once a write falls short.
 */
#pragma once
// Shared pieces of the writer tests: a scratch folder per test, whole-file reads and writes,
// and a stream over memory whose writes can be made to fail part-way.

#include "container/KMoxStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace moxtest
{

// A folder of its own for the running test, removed afterwards.
class ScratchDir
{
public:
    ScratchDir()
    {
        // The folder name joins the suite and test names, so two tests never share a folder.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            std::string("mox-writer-") + info->test_suite_name() + "-" + info->name();
        // Parameterised gtest names contain '/', which would otherwise turn one folder name into
        // nested folders.
        std::replace(name.begin(), name.end(), '/', '_');
        path_ = std::filesystem::temp_directory_path() / name;
        // Clears anything left under the same name, so every test starts from an empty folder.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted so that two objects never remove the same folder.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Reads four bytes as little-endian, taking the highest-addressed byte first: bytes 01 02 03 04
// give 0x04030201. at() throws std::out_of_range when fewer than four bytes remain.
inline std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | bytes.at(offset + static_cast<std::size_t>(i));
    return v;
}

// A read-write stream over a byte vector; the fault streams below decide which calls fail.
class MemoryTestStream : public moxsdk_2012_0::KMoxStream
{
public:
    explicit MemoryTestStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    std::vector<std::uint8_t>& Bytes() { return bytes_; }

    std::size_t Read(void* buffer, std::size_t size) override
    {
        // A position at or past the end yields 0 bytes; otherwise the count is capped by what
        // remains. For example, with 10 bytes, position 8 and a 4-byte read, 2 bytes are copied
        // and the position becomes 10.
        const std::size_t n =
            position_ >= bytes_.size() ? 0 : std::min(size, bytes_.size() - position_);
        if (n > 0)
            std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        // The end flag is set by any short read, and a read that fills the buffer clears it.
        atEnd_ = n < size;
        return n;
    }
    std::size_t Write(const void* buffer, std::size_t size) override
    {
        // The hook's answer is capped at size; any shortfall sets the error flag.
        const std::size_t n = std::min(size, AcceptedWriteSize(size));
        if (n < size)
            error_ = true;
        // Writing past the end grows the vector; after a seek beyond the end, resize zero-fills
        // the gap.
        if (position_ + n > bytes_.size())
            bytes_.resize(position_ + n);
        if (n > 0)
            std::memcpy(bytes_.data() + position_, buffer, n);
        position_ += n;
        return n;
    }
    bool Seek(std::int64_t offset, moxsdk_2012_0::KMoxSeekOrigin origin) override
    {
        if (!SeekAllowed())
            return false;
        const std::int64_t base = origin == moxsdk_2012_0::KMoxSeekOrigin::Begin ? 0
                                  : origin == moxsdk_2012_0::KMoxSeekOrigin::Current
                                      ? static_cast<std::int64_t>(position_)
                                      : static_cast<std::int64_t>(bytes_.size());
        // A target before the start is refused and leaves the position unchanged; targets beyond
        // the end are allowed.
        if (base + offset < 0)
            return false;
        position_ = static_cast<std::size_t>(base + offset);
        // The end flag is cleared, so only a later short read sets it again.
        atEnd_ = false;
        return true;
    }
    std::int64_t Tell() override { return static_cast<std::int64_t>(position_); }
    bool HasError() const override { return error_; }
    bool AtEnd() const override { return atEnd_; }
    bool Flush() override { return FlushAllowed(); }
    bool Truncate(std::uint64_t length) override
    {
        if (!TruncateAllowed())
            return false;
        // The position is not moved, so a write after truncating below it grows the bytes again.
        bytes_.resize(static_cast<std::size_t>(length));
        return true;
    }

protected:
    // How many of `size` bytes a write takes; fewer sets the error flag.
    virtual std::size_t AcceptedWriteSize(std::size_t size) { return size; }
    virtual bool SeekAllowed() { return true; }
    virtual bool FlushAllowed() { return true; }
    virtual bool TruncateAllowed() { return true; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool error_ = false;
    bool atEnd_ = false;
};

// Writes stop being accepted once writeBudget bytes have been taken: the write that crosses
// it is cut short and the error flag is set.
class FaultyMemoryStream final : public MemoryTestStream
{
public:
    using MemoryTestStream::MemoryTestStream;

    // The budget is shared by all later writes. With a budget of 10, writes of 6 and 6 take 6 and
    // then 4, the second sets the error flag, and every later write takes 0.
    void SetWriteBudget(std::size_t budget) { budget_ = budget; }
    void SetTruncatable(bool truncatable) { truncatable_ = truncatable; }

protected:
    std::size_t AcceptedWriteSize(std::size_t size) override
    {
        const std::size_t n = std::min(size, budget_);
        budget_ -= n;
        return n;
    }
    bool TruncateAllowed() override { return truncatable_; }

private:
    // Until SetWriteBudget is called, writes are effectively unlimited.
    std::size_t budget_ = std::numeric_limits<std::size_t>::max();
    bool truncatable_ = true;
};

} // namespace moxtest
