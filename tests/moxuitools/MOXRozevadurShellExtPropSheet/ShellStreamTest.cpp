/*
 * Tests ShellStream, which wraps a COM IStream and is moved about with the SDK's KMoxSeekOrigin.
 * Each test puts a ShellStream over a counting stream from WatchedStream.h, or over a hand-written
 * stream, then checks two things: what it returns, and what it asked of the inner stream.
 * Positioned reads must return the right bytes within a byte budget. Running out of data must stay
 * apart from errors. Writes must never reach the inner stream. A failing or over-reporting inner
 * stream must become a read failure.
 */
#include "ShellStream.h"
#include "ShellExtTestSupport.h"
#include "WatchedStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace shellext::test
{
namespace
{

using moxsdk_2012_0::KMoxSeekOrigin;

// Bytes that depend on their position, so a read from the wrong offset shows. For example, i = 1
// gives 31, and i = 251 gives (7781 + 1) & 0xFF = 102. For any i, the byte at i + 256 has the same
// i * 31 part but an i / 251 part that is 1 or 2 higher, so the sequence never repeats every 256
// bytes.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 251) & 0xFF);
    return bytes;
}

// A stream that claims to have read more than it was asked for.
class BoastingStream final : public IStream
{
public:
    STDMETHODIMP QueryInterface(REFIID id, void** result) override
    {
        static const InterfaceEntry<BoastingStream> interfaces[] = {
            {&IID_IStream, [](BoastingStream& s) -> IUnknown* { return &s; }},
        };
        return QueryInterfaceFromTable(*this, interfaces, id, result);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    // Release never deletes, so the stream can live on the stack, and the test can read
    // references_ afterwards to see that ShellStream gave back every reference it took.
    STDMETHODIMP_(ULONG) Release() override { return --references_; }
    STDMETHODIMP Read(void*, ULONG size, ULONG* read) override
    {
        *read = size + 1;
        return S_OK;
    }
    STDMETHODIMP Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER* position) override
    {
        if (position)
            position->QuadPart = 0;
        return S_OK;
    }
    STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

    ULONG references_ = 1;
};

TEST(ShellStream, ReadsWhatTheStreamHoldsWhereverItIsPositioned)
{
    const std::string bytes = Pattern(3 * ShellStream::kWindowBytes + 123);
    auto counts = std::make_shared<StreamCounts>();
    ComPtr<IStream> inner = WatchedBytesStream(bytes, counts);
    ShellStream stream(*inner.Get());
    EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(bytes.size()));
    struct Read
    {
        std::int64_t at;
        size_t size;
    };
    // The offsets reach both sides of the first window boundary, a read two windows long, the last
    // 20 bytes of the stream and a jump back to offset 100. Each read must also leave Tell just
    // past its end.
    const Read reads[] = {{0, 30},
                          {static_cast<std::int64_t>(ShellStream::kWindowBytes) - 5, 10},
                          {7, 2 * ShellStream::kWindowBytes},
                          {static_cast<std::int64_t>(bytes.size()) - 20, 20},
                          {100, 1}};
    for (const Read& read : reads)
    {
        SCOPED_TRACE(read.at);
        std::vector<std::uint8_t> got(read.size);
        ASSERT_TRUE(stream.ReadExactAt(read.at, got));
        EXPECT_EQ(std::string(got.begin(), got.end()),
                  bytes.substr(static_cast<size_t>(read.at), read.size));
        EXPECT_EQ(stream.Tell(), read.at + static_cast<std::int64_t>(read.size));
    }
    // About 2 * kWindowBytes + 61 bytes are asked for in all. The limit of six windows lets the
    // stream re-fetch some windows but not read the whole stream over and over.
    EXPECT_LT(counts->bytesRead, 6 * ShellStream::kWindowBytes);
    EXPECT_FALSE(stream.HasError());
}

TEST(ShellStream, EndOfDataRefusedSeeksAndWritesAreToldApart)
{
    const std::string bytes = Pattern(1000);
    auto counts = std::make_shared<StreamCounts>();
    ComPtr<IStream> inner = WatchedBytesStream(bytes, counts);
    ShellStream stream(*inner.Get());
    std::uint8_t buffer[64];
    ASSERT_TRUE(stream.Seek(-10, KMoxSeekOrigin::End));
    // Only 10 bytes are left at that point, so the read is short. This sets AtEnd but not
    // HasError.
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 10u);
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_FALSE(stream.HasError());
    // A seek past the end is allowed, and the read there returns nothing.
    EXPECT_TRUE(stream.Seek(5000, KMoxSeekOrigin::Begin));
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(stream.Seek(-1, KMoxSeekOrigin::Begin));
    // INT64_MIN from the current position and INT64_MAX from the end (1000 bytes) would overflow
    // the offset, so both must be refused.
    EXPECT_FALSE(stream.Seek(INT64_MIN, KMoxSeekOrigin::Current));
    EXPECT_FALSE(stream.Seek(INT64_MAX, KMoxSeekOrigin::End));
    // The write returns 0 and sets HasError, and the counts show that it never reached the inner
    // stream.
    EXPECT_EQ(stream.Write(buffer, 1), 0u);
    EXPECT_TRUE(stream.HasError());
    EXPECT_EQ(counts->writeCalls, 0u);
}

TEST(ShellStream, AFailingOrLyingStreamIsAReadFailure)
{
    const std::string bytes = Pattern(1000);
    // The inner stream's reads fail at byte 500, so a 600-byte exact read cannot finish and must
    // set both ReadFailed and HasError.
    ComPtr<IStream> failing = WatchedBytesStream(bytes, nullptr, {500});
    ShellStream stream(*failing.Get());
    std::vector<std::uint8_t> got(600);
    EXPECT_FALSE(stream.ReadExactAt(0, got));
    EXPECT_TRUE(stream.ReadFailed());
    EXPECT_TRUE(stream.HasError());

    BoastingStream boasting;
    {
        ShellStream lied(boasting);
        std::uint8_t buffer[16];
        // The claimed count of 17 bytes for a 16-byte buffer makes the read return 0 and set
        // HasError.
        EXPECT_EQ(lied.Read(buffer, sizeof buffer), 0u);
        EXPECT_TRUE(lied.HasError());
    }
    EXPECT_EQ(boasting.references_, 1u);
}

} // namespace
} // namespace shellext::test
