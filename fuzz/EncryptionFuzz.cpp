// The key block parser and the cipher stream on any bytes: a block that parses serialises to
// the same bytes; a remainder written through the stream reads back the same, and once any of
// its bytes is changed it never reads back as other data; any bytes taken as an enciphered
// remainder are refused without harm.

#include "container/KMoxStream.h"
#include "container/internal/KMoxCipherStream.h"
#include "container/internal/KMoxKeyBlock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

// A growable stream over memory.
class VectorStream final : public KMoxStream
{
public:
    std::vector<std::uint8_t> bytes;

    std::size_t Read(void* buffer, std::size_t size) override
    {
        const std::size_t n =
            position_ >= bytes.size() ? 0 : std::min(size, bytes.size() - position_);
        std::memcpy(buffer, bytes.data() + position_, n);
        position_ += n;
        atEnd_ = n < size;
        return n;
    }
    std::size_t Write(const void* buffer, std::size_t size) override
    {
        if (position_ + size > bytes.size())
            bytes.resize(position_ + size);
        std::memcpy(bytes.data() + position_, buffer, size);
        position_ += size;
        return size;
    }
    bool Seek(std::int64_t offset, KMoxSeekOrigin origin) override
    {
        const std::int64_t base = origin == KMoxSeekOrigin::Begin ? 0
                                  : origin == KMoxSeekOrigin::Current
                                      ? static_cast<std::int64_t>(position_)
                                      : static_cast<std::int64_t>(bytes.size());
        if (base + offset < 0)
            return false;
        position_ = static_cast<std::size_t>(base + offset);
        atEnd_ = false;
        return true;
    }
    std::int64_t Tell() override { return static_cast<std::int64_t>(position_); }
    bool HasError() const override { return false; }
    bool AtEnd() const override { return atEnd_; }

private:
    std::size_t position_ = 0;
    bool atEnd_ = false;
};

constexpr std::uint32_t kChunk = KMoxKeyBlock::kMinChunkSize;
constexpr std::uint64_t kOrigin = 7;

crypto::Key FixedKey()
{
    crypto::Key key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(i * 13 + 1);
    return key;
}

std::vector<std::uint8_t> ReadAll(KMoxCipherStream& stream, bool& complete)
{
    std::vector<std::uint8_t> plain(
        static_cast<std::size_t>(stream.Size() - static_cast<std::int64_t>(kOrigin)));
    complete = stream.Seek(static_cast<std::int64_t>(kOrigin), KMoxSeekOrigin::Begin) &&
               stream.Read(plain.data(), plain.size()) == plain.size();
    return plain;
}

void KeyBlock(std::span<const std::uint8_t> data)
{
    KMoxKeyBlock::Bytes bytes{};
    std::copy_n(data.begin(), std::min(data.size(), bytes.size()), bytes.begin());
    if (const auto block = KMoxKeyBlock::Parse(bytes))
    {
        if (block->Serialize() != bytes ||
            !KMoxKeyBlock::WithinBounds(block->parameters, block->chunkSize))
            std::abort();
    }
}

// Writes data as the plain remainder, in pieces with patches behind the end as the writer
// makes them, then reads it back whole and once more after one byte is changed.
void RoundTrip(std::span<const std::uint8_t> data)
{
    if (data.size() < 2)
        return;
    const KMoxCipherStream::Binding binding{};
    VectorStream file;
    file.bytes.assign(kOrigin, 0xAB);
    auto writer = KMoxCipherStream::OpenForWriting(file, kOrigin, kChunk, FixedKey(), binding);
    if (!writer)
        std::abort();
    const std::size_t step = 1 + data[0] * 97u;
    std::vector<std::uint8_t> plain;
    for (std::size_t at = 1; at < data.size(); at += step)
    {
        const std::size_t n = std::min(step, data.size() - at);
        if (!writer->Seek(0, KMoxSeekOrigin::End) || writer->Write(data.data() + at, n) != n)
            std::abort();
        plain.insert(plain.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                     data.begin() + static_cast<std::ptrdiff_t>(at + n));
        // A patch somewhere behind the end, as a record header gets its size.
        const std::size_t patch = (at * 31 + data[at]) % plain.size();
        const std::uint8_t value = data[at];
        plain[patch] = value;
        if (!writer->Seek(static_cast<std::int64_t>(kOrigin + patch), KMoxSeekOrigin::Begin) ||
            writer->Write(&value, 1) != 1)
            std::abort();
    }
    if (!writer->Finish())
        std::abort();
    writer.reset();

    std::unique_ptr<KMoxCipherStream> reader;
    if (KMoxCipherStream::OpenForReading(file, kOrigin, kChunk, FixedKey(), binding, reader) !=
        KMoxCipherStream::OpenResult::Opened)
        std::abort();
    bool complete = false;
    if (ReadAll(*reader, complete) != plain || !complete)
        std::abort();
    reader.reset();

    const std::size_t flip =
        kOrigin + (data[data.size() - 1] * 7919u) % (file.bytes.size() - kOrigin);
    file.bytes[flip] ^= static_cast<std::uint8_t>(1u << (data[0] % 8));
    if (KMoxCipherStream::OpenForReading(file, kOrigin, kChunk, FixedKey(), binding, reader) !=
        KMoxCipherStream::OpenResult::Opened)
        return;
    const std::vector<std::uint8_t> again = ReadAll(*reader, complete);
    if (complete || !reader->Damaged())
        std::abort();
}

// Any bytes as an enciphered remainder: refused, or read in whatever order without harm.
void Remainder(std::span<const std::uint8_t> data)
{
    VectorStream file;
    file.bytes.assign(kOrigin, 0);
    file.bytes.insert(file.bytes.end(), data.begin(), data.end());
    std::unique_ptr<KMoxCipherStream> reader;
    if (KMoxCipherStream::OpenForReading(file, kOrigin, kChunk, FixedKey(), {}, reader) !=
        KMoxCipherStream::OpenResult::Opened)
        return;
    std::uint8_t buffer[64];
    for (std::size_t i = 0; i < data.size() && i < 64; ++i)
    {
        if (reader->Seek(data[i] * 131, KMoxSeekOrigin::Begin))
            (void)reader->Read(buffer, sizeof buffer);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> data(bytes + 1, size - 1);
    switch (bytes[0] % 3)
    {
    case 0:
        KeyBlock(data);
        break;
    case 1:
        RoundTrip(data);
        break;
    default:
        Remainder(data);
        break;
    }
    return 0;
}
