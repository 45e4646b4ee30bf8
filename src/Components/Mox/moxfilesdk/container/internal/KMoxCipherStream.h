#pragma once
// The plain view of a password-protected file: bytes before the enciphered remainder pass
// through, the remainder is read and written in chunks of AES-256-GCM, each with its own nonce
// and tag. Only the chunks touched are deciphered; a few are kept.

#include "container/KMoxStream.h"
#include "container/internal/KMoxCrypto.h"
#include "container/internal/KMoxKeyBlock.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace moxsdk_2012_0
{

class KMoxCipherStream final : public KMoxStream
{
public:
    static constexpr std::size_t kChunkOverhead = crypto::kNonceSize + crypto::kTagSize;

    // What every chunk's tag covers besides the chunk: the key block's ids, parameters and
    // salt, and the digest of the file's bytes before the key block.
    struct Binding
    {
        std::array<std::uint8_t, KMoxKeyBlock::kBoundSize> block{};
        crypto::Digest prefixDigest{};
    };

    enum class OpenResult
    {
        Opened,
        // The remainder's length does not fit the chunk layout, or its last chunk fails.
        Damaged,
        // The base stream refused a read.
        ReadFailed,
        // The library could not set the key up.
        CipherFailed,
    };

    // Reading the remainder of base, which starts at origin and runs to base's end. The last
    // chunk is deciphered at once, so a cut or lengthened file is known before anything else
    // is read.
    static OpenResult OpenForReading(KMoxStream& base, std::uint64_t origin,
                                     std::uint32_t chunkSize, const crypto::Key& key,
                                     const Binding& binding,
                                     std::unique_ptr<KMoxCipherStream>& stream);
    // Writing the remainder from origin on; null when the library cannot set the key up.
    static std::unique_ptr<KMoxCipherStream> OpenForWriting(KMoxStream& base, std::uint64_t origin,
                                                            std::uint32_t chunkSize,
                                                            const crypto::Key& key,
                                                            const Binding& binding);

    ~KMoxCipherStream() override;

    // Writing: enciphers every chunk still held, the last one marked as last. Nothing may be
    // written afterwards.
    [[nodiscard]] bool Finish();
    // A chunk failed its tag (or was cut): reads stop there for good.
    bool Damaged() const { return damaged_; }
    // Plain bytes deciphered so far.
    std::uint64_t BytesDeciphered() const { return bytesDeciphered_; }

    std::size_t Read(void* buffer, std::size_t size) override;
    std::size_t Write(const void* buffer, std::size_t size) override;
    bool Seek(std::int64_t offset, KMoxSeekOrigin origin) override;
    std::int64_t Tell() override { return static_cast<std::int64_t>(position_); }
    bool HasError() const override;
    bool AtEnd() const override { return atEnd_; }
    bool Flush() override;
    int WriteErrorNumber() const override { return base_.WriteErrorNumber(); }
    std::int64_t Size() override { return static_cast<std::int64_t>(end_); }

private:
    struct Chunk
    {
        static constexpr std::uint64_t kNone = ~std::uint64_t{0};
        std::uint64_t index = kNone;
        std::vector<std::uint8_t> bytes;
        std::size_t length = 0;
        bool dirty = false;
        std::uint64_t lastUse = 0;
    };

    KMoxCipherStream(KMoxStream& base, std::uint64_t origin, std::uint32_t chunkSize,
                     std::unique_ptr<crypto::AeadCipher> cipher, const Binding& binding,
                     bool writing);

    std::uint64_t ChunkCount() const;
    std::uint64_t ChunkStart(std::uint64_t index) const;
    std::size_t ChunkLength(std::uint64_t index) const;
    Chunk* Fetch(std::uint64_t index);
    bool Load(Chunk& chunk, std::uint64_t index, bool last);
    bool Store(Chunk& chunk, bool last);
    void Aad(std::uint64_t index, bool last, std::span<std::uint8_t> into) const;
    std::size_t WriteAt(const std::uint8_t* bytes, std::size_t size);

    KMoxStream& base_;
    std::uint64_t origin_;
    std::uint32_t chunkSize_;
    std::unique_ptr<crypto::AeadCipher> cipher_;
    Binding binding_;
    bool writing_;

    // Plain view: the position and the end (the plain file's length).
    std::uint64_t position_ = 0;
    std::uint64_t end_ = 0;
    std::vector<Chunk> cache_;
    std::uint64_t useClock_ = 0;
    // Writing: which chunks are on disk, and how many chunks were enciphered (the nonce).
    std::vector<bool> stored_;
    std::uint64_t sealCount_ = 0;
    bool finished_ = false;
    std::vector<std::uint8_t> sealed_;

    std::uint64_t bytesDeciphered_ = 0;
    bool damaged_ = false;
    bool failed_ = false;
    bool atEnd_ = false;
};

} // namespace moxsdk_2012_0
