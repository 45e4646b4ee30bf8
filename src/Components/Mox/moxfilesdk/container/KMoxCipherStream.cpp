/*
 * Presents the enciphered rest of a file as one plain stream. Bytes before origin pass straight
 * through to the base stream. Bytes from origin on are cut into chunks of chunkSize plain bytes,
 * and each chunk is stored sealed, with its nonce in front and its tag behind. Each chunk's
 * additional data binds the key block, the prefix digest, the chunk index and whether the chunk is
 * the last, so a sealed chunk opens only at its own index and with its own last flag. Read and
 * WriteAt go through Fetch, which keeps a small least-recently-used cache of plain chunks and
 * seals dirty ones as they leave it. A writer must call Finish, which seals the last chunk with
 * the last flag set; until then that chunk stays in the cache.
 */
#include "container/internal/KMoxCipherStream.h"

#include <algorithm>
#include <cstring>

namespace moxsdk_2012_0
{
namespace
{

// Reading hops between the section's start, its record headers and the footer; writing
// patches record headers a little behind the end. A few chunks cover both.
constexpr std::size_t kCachedChunks = 4;
// The additional data is laid out as the key block, the prefix digest, the chunk index as 8
// little-endian bytes, and one byte that is 1 only for the last chunk.
constexpr std::size_t kAadSize = KMoxKeyBlock::kBoundSize + crypto::kDigestSize + 8 + 1;

// Writes value as 8 bytes, least significant first: 258 gives 02 01 00 00 00 00 00 00.
void PutU64(std::uint8_t* at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

// position_ and end_ both start at origin, so a new stream holds no enciphered bytes; the plain
// prefix is reached by seeking below origin.
KMoxCipherStream::KMoxCipherStream(KMoxStream& base, std::uint64_t origin, std::uint32_t chunkSize,
                                   std::unique_ptr<crypto::AeadCipher> cipher,
                                   const Binding& binding, bool writing)
    : base_(base), origin_(origin), chunkSize_(chunkSize), cipher_(std::move(cipher)),
      binding_(binding), writing_(writing), position_(origin), end_(origin), cache_(kCachedChunks)
{
}

// Only wipes the plain bytes left in the cache and does not seal dirty chunks, so a writer must
// call Finish before destruction.
KMoxCipherStream::~KMoxCipherStream()
{
    for (Chunk& chunk : cache_)
        crypto::Wipe(chunk.bytes);
}

KMoxCipherStream::OpenResult
KMoxCipherStream::OpenForReading(KMoxStream& base, std::uint64_t origin, std::uint32_t chunkSize,
                                 const crypto::Key& key, const Binding& binding,
                                 std::unique_ptr<KMoxCipherStream>& stream)
{
    const std::int64_t size = base.Size();
    if (size < 0)
        return OpenResult::ReadFailed;
    const std::uint64_t physical = static_cast<std::uint64_t>(size);
    // Each sealed chunk takes chunkSize plain bytes plus kChunkOverhead, laid back to back after
    // origin.
    const std::uint64_t stride = std::uint64_t{chunkSize} + kChunkOverhead;
    if (physical <= origin)
        return OpenResult::Damaged;
    const std::uint64_t remainder = physical - origin;
    // Example with chunkSize 100 and overhead H: a remainder of 2*(100+H)+50+H gives count 3 and
    // lastSealed 50+H, so end_ becomes origin+250.
    const std::uint64_t count = (remainder + stride - 1) / stride;
    const std::uint64_t lastSealed = remainder - (count - 1) * stride;
    // A last chunk holds at least one plain byte.
    if (lastSealed <= kChunkOverhead)
        return OpenResult::Damaged;
    auto cipher = crypto::AeadCipher::Create(key);
    if (!cipher)
        return OpenResult::CipherFailed;
    stream.reset(new KMoxCipherStream(base, origin, chunkSize, std::move(cipher), binding, false));
    // end_ counts plain bytes: the full chunks before the last, plus the last chunk's sealed size
    // less its overhead.
    stream->end_ = origin + (count - 1) * chunkSize + (lastSealed - kChunkOverhead);
    // The last chunk is opened with the last flag at once. A file cut at a chunk boundary then
    // ends in a chunk that was sealed as not last, and the open fails here rather than deep into
    // reading.
    if (!stream->Fetch(count - 1))
    {
        // failed_ means the base stream refused the read; anything else, a tag mismatch included,
        // counts as damage.
        const OpenResult result = stream->failed_ ? OpenResult::ReadFailed : OpenResult::Damaged;
        stream.reset();
        return result;
    }
    return OpenResult::Opened;
}

std::unique_ptr<KMoxCipherStream>
KMoxCipherStream::OpenForWriting(KMoxStream& base, std::uint64_t origin, std::uint32_t chunkSize,
                                 const crypto::Key& key, const Binding& binding)
{
    // Returns null only when no cipher can be made from key.
    auto cipher = crypto::AeadCipher::Create(key);
    if (!cipher)
        return nullptr;
    return std::unique_ptr<KMoxCipherStream>(
        new KMoxCipherStream(base, origin, chunkSize, std::move(cipher), binding, true));
}

std::uint64_t KMoxCipherStream::ChunkCount() const
{
    // Rounds the plain length up to whole chunks: 250 bytes with chunkSize 100 give 3, and an
    // empty stream gives 0.
    return (end_ - origin_ + chunkSize_ - 1) / chunkSize_;
}

std::uint64_t KMoxCipherStream::ChunkStart(std::uint64_t index) const
{
    return origin_ + index * (std::uint64_t{chunkSize_} + kChunkOverhead);
}

std::size_t KMoxCipherStream::ChunkLength(std::uint64_t index) const
{
    // This is the plain start of the chunk. Callers pass an index below ChunkCount, so only the
    // last chunk can come out shorter than chunkSize.
    const std::uint64_t start = origin_ + index * chunkSize_;
    return static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize_, end_ - start));
}

void KMoxCipherStream::Aad(std::uint64_t index, bool last, std::span<std::uint8_t> into) const
{
    // into must hold kAadSize bytes.
    std::copy(binding_.block.begin(), binding_.block.end(), into.begin());
    std::copy(binding_.prefixDigest.begin(), binding_.prefixDigest.end(),
              into.begin() + KMoxKeyBlock::kBoundSize);
    PutU64(&into[KMoxKeyBlock::kBoundSize + crypto::kDigestSize], index);
    into[kAadSize - 1] = last ? 1 : 0;
}

bool KMoxCipherStream::Load(Chunk& chunk, std::uint64_t index, bool last)
{
    const std::size_t length = ChunkLength(index);
    // sealed_ is a scratch buffer that Load and Store both reuse.
    sealed_.resize(length + kChunkOverhead);
    if (!base_.ReadExactAt(static_cast<std::int64_t>(ChunkStart(index)), sealed_))
    {
        // A short read from a base stream that reports no error means the file is shorter than its
        // chunks claim: damage, not failure.
        if (base_.HasError() || base_.ReadFailed())
            failed_ = true;
        else
            damaged_ = true;
        return false;
    }
    crypto::Nonce nonce{};
    crypto::Tag tag{};
    std::copy_n(sealed_.begin(), nonce.size(), nonce.begin());
    std::copy_n(sealed_.end() - static_cast<std::ptrdiff_t>(tag.size()), tag.size(), tag.begin());
    std::array<std::uint8_t, kAadSize> aad{};
    Aad(index, last, aad);
    // The buffer keeps full chunkSize so later writes into a reloaded chunk need no resize; only
    // the first length bytes are deciphered.
    chunk.bytes.resize(chunkSize_);
    const std::span<std::uint8_t> plain = std::span(chunk.bytes).first(length);
    if (!cipher_->Open(nonce, aad, std::span(sealed_).subspan(nonce.size(), length), tag, plain))
    {
        // Open writes plain bytes before the tag is checked, so a failed check must not leave them
        // behind.
        crypto::Wipe(chunk.bytes);
        damaged_ = true;
        return false;
    }
    chunk.index = index;
    chunk.length = length;
    chunk.dirty = false;
    // Running total behind BytesDeciphered; every load counts, including reloads of the same
    // chunk.
    bytesDeciphered_ += length;
    return true;
}

bool KMoxCipherStream::Store(Chunk& chunk, bool last)
{
    crypto::Nonce nonce{};
    // The nonce is zero except for an 8-byte counter at offset 4. sealCount_ rises on every Store,
    // so each seal made by this stream gets a different nonce, a reseal of the same chunk
    // included.
    PutU64(&nonce[4], sealCount_++);
    std::array<std::uint8_t, kAadSize> aad{};
    Aad(chunk.index, last, aad);
    sealed_.resize(chunk.length + kChunkOverhead);
    std::copy(nonce.begin(), nonce.end(), sealed_.begin());
    crypto::Tag tag{};
    const std::span<std::uint8_t> body = std::span(sealed_).subspan(nonce.size(), chunk.length);
    if (!cipher_->Seal(nonce, aad, std::span(chunk.bytes).first(chunk.length), body, tag))
        return false;
    std::copy(tag.begin(), tag.end(), sealed_.end() - static_cast<std::ptrdiff_t>(tag.size()));
    if (!base_.Seek(static_cast<std::int64_t>(ChunkStart(chunk.index)), KMoxSeekOrigin::Begin) ||
        base_.Write(sealed_.data(), sealed_.size()) != sealed_.size() || base_.HasError())
        return false;
    // stored_ records which indices are on disk, so that Fetch reloads them instead of starting
    // them from zeros.
    if (stored_.size() <= chunk.index)
        stored_.resize(chunk.index + 1, false);
    stored_[chunk.index] = true;
    chunk.dirty = false;
    return true;
}

KMoxCipherStream::Chunk* KMoxCipherStream::Fetch(std::uint64_t index)
{
    // useClock_ rises on every Fetch and gives the slots' lastUse values an order for
    // least-recently-used eviction.
    ++useClock_;
    for (Chunk& chunk : cache_)
    {
        if (chunk.index == index)
        {
            chunk.lastUse = useClock_;
            return &chunk;
        }
    }
    // The chunk that ends the file is only enciphered by Finish, since it is marked as last.
    const std::uint64_t count = ChunkCount();
    // When reading, no chunk is pinned.
    const std::uint64_t pinned = writing_ && count > 0 ? count - 1 : Chunk::kNone;
    Chunk* victim = nullptr;
    for (Chunk& chunk : cache_)
    {
        if (chunk.index != Chunk::kNone && chunk.index == pinned)
            continue;
        // An empty slot wins and ends the search; otherwise the slot with the smallest lastUse is
        // kept.
        if (!victim || chunk.index == Chunk::kNone ||
            (victim->index != Chunk::kNone && chunk.lastUse < victim->lastUse))
            victim = &chunk;
        if (victim->index == Chunk::kNone)
            break;
    }
    if (!victim)
        return nullptr;
    // A dirty chunk that leaves is sealed as not last, which holds because the last chunk is
    // pinned.
    if (victim->dirty && !Store(*victim, false))
    {
        failed_ = true;
        return nullptr;
    }
    // The slot is emptied first, so a failed load leaves no half-filled chunk under an index.
    victim->index = Chunk::kNone;
    if (!writing_)
    {
        if (!Load(*victim, index, index + 1 == count))
            return nullptr;
    }
    else if (index < stored_.size() && stored_[index])
    {
        // Only chunks before the last leave the cache, so a stored chunk is never the last.
        if (!Load(*victim, index, false))
        {
            failed_ = true;
            return nullptr;
        }
    }
    else
    {
        // A chunk never written starts as zeros with length 0, and WriteAt then sets its length.
        victim->bytes.assign(chunkSize_, 0);
        victim->index = index;
        victim->length = 0;
        victim->dirty = false;
    }
    victim->lastUse = useClock_;
    return victim;
}

std::size_t KMoxCipherStream::Read(void* buffer, std::size_t size)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    // damaged_ and failed_ stick, so once either is set every later Read returns 0.
    while (done < size && !damaged_ && !failed_)
    {
        if (position_ < origin_)
        {
            // The bytes before the remainder are the file's own.
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(size - done, origin_ - position_));
            if (!base_.ReadExactAt(static_cast<std::int64_t>(position_), std::span(out + done, n)))
            {
                // A short read with no error ends the read quietly; the returned count tells the
                // caller.
                failed_ = base_.HasError() || base_.ReadFailed();
                break;
            }
            position_ += n;
            done += n;
            continue;
        }
        if (position_ >= end_)
        {
            // atEnd_ is set only when a read reaches end_, and Seek clears it.
            atEnd_ = true;
            break;
        }
        // With origin 50 and chunkSize 100, position 275 gives index 2 and offset 25, and up to
        // length-25 bytes are copied from that chunk.
        const std::uint64_t index = (position_ - origin_) / chunkSize_;
        Chunk* chunk = Fetch(index);
        if (!chunk)
            break;
        const std::size_t offset =
            static_cast<std::size_t>(position_ - origin_ - index * chunkSize_);
        const std::size_t n = std::min(size - done, chunk->length - offset);
        std::memcpy(out + done, chunk->bytes.data() + offset, n);
        position_ += n;
        done += n;
    }
    return done;
}

std::size_t KMoxCipherStream::WriteAt(const std::uint8_t* bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size)
    {
        // Each pass fills at most the rest of one chunk: with chunkSize 100, writing 150 bytes at
        // offset 80 of chunk 0 takes 20, then 100, then 30 bytes.
        const std::uint64_t index = (position_ - origin_) / chunkSize_;
        const std::size_t offset =
            static_cast<std::size_t>(position_ - origin_ - index * chunkSize_);
        const std::size_t n = std::min<std::size_t>(size - done, chunkSize_ - offset);
        // Growing the file first keeps the chunk being written pinned as the last.
        end_ = std::max(end_, position_ + n);
        Chunk* chunk = Fetch(index);
        if (!chunk)
            break;
        // A null bytes writes zeros; Write uses this to fill gaps.
        if (bytes)
            std::memcpy(chunk->bytes.data() + offset, bytes + done, n);
        else
            std::memset(chunk->bytes.data() + offset, 0, n);
        // length only grows, so overwriting the middle of a chunk keeps its later bytes.
        chunk->length = std::max(chunk->length, offset + n);
        chunk->dirty = true;
        position_ += n;
        done += n;
    }
    return done;
}

std::size_t KMoxCipherStream::Write(const void* buffer, std::size_t size)
{
    // The bytes before the remainder are fixed once the key block is written: the chunks' tags
    // cover them.
    if (!writing_ || finished_ || failed_ || position_ < origin_)
    {
        // A refused write sets failed_, which blocks later writes and makes Finish report failure.
        failed_ = true;
        return 0;
    }
    // After Seek to end_+10, Write first appends 10 zero bytes and then the caller's data.
    if (position_ > end_)
    {
        // A gap reads as zeros, like a gap a file system leaves.
        const std::uint64_t target = position_;
        position_ = end_;
        const std::size_t gap = static_cast<std::size_t>(target - end_);
        // If the gap cannot be filled, none of buffer is written.
        if (WriteAt(nullptr, gap) != gap)
            return 0;
    }
    return WriteAt(static_cast<const std::uint8_t*>(buffer), size);
}

bool KMoxCipherStream::Finish()
{
    // A second call, or a call on a reader, only reports the state.
    if (!writing_ || finished_)
        return !failed_;
    finished_ = true;
    const std::uint64_t count = ChunkCount();
    // Every chunk before the last is complete; the last is always held, so Finish seals it.
    for (Chunk& chunk : cache_)
    {
        // Chunks before the last are sealed first. Their places on disk come from ChunkStart, not
        // from the order of sealing.
        if (chunk.index == Chunk::kNone || chunk.index + 1 == count || !chunk.dirty)
            continue;
        if (!Store(chunk, false))
            failed_ = true;
    }
    for (Chunk& chunk : cache_)
    {
        // The last chunk is sealed with the last flag whether or not it is dirty. When nothing was
        // written, count is 0 and nothing is sealed.
        if (chunk.index != Chunk::kNone && chunk.index + 1 == count && !Store(chunk, true))
            failed_ = true;
    }
    return !failed_ && base_.Flush();
}

bool KMoxCipherStream::Seek(std::int64_t offset, KMoxSeekOrigin origin)
{
    // Offsets count from 0 for Begin, from position_ for Current and from end_ for End.
    std::int64_t from = 0;
    if (origin == KMoxSeekOrigin::Current)
        from = static_cast<std::int64_t>(position_);
    else if (origin == KMoxSeekOrigin::End)
        from = static_cast<std::int64_t>(end_);
    // A target below 0 is always refused. One past end_ is refused only when reading, since a
    // writer fills the gap with zeros on its next Write.
    if ((offset < 0 && from + offset < 0) ||
        (!writing_ && from + offset > static_cast<std::int64_t>(end_)))
        return false;
    position_ = static_cast<std::uint64_t>(from + offset);
    atEnd_ = false;
    return true;
}

bool KMoxCipherStream::HasError() const
{
    return failed_ || base_.HasError();
}

bool KMoxCipherStream::Flush()
{
    return !failed_ && base_.Flush();
}

} // namespace moxsdk_2012_0
