/*
 * Switches a container's stream to an enciphered one, for reading or for writing. Reading takes
 * the key block at blockStart, derives the file keys from the password, checks them against the
 * block's key check and opens a cipher stream over the bytes after the block. Writing builds a new
 * block with a random salt, writes it and opens a cipher stream the same way. Both bind the cipher
 * stream to a digest of everything before the block and to the block itself, then point d.stream
 * at the cipher stream, so later reads or writes go through it. FinishWriting ends the cipher
 * stream's writing, or succeeds at once when none was opened.
 */
#include "container/internal/KMoxFileEncryption.h"

#include "container/internal/KMoxCipherStream.h"
#include "container/internal/KMoxCrypto.h"
#include "container/internal/KMoxFileImpl.h"
#include "container/internal/KMoxKeyBlock.h"

#include <vector>

namespace moxsdk_2012_0::encryption
{
namespace
{
// Failure texts do not name the file: every caller does, and paths differ between platforms.

// The chunks' tags cover the file's clear start, so that its header extension cannot be
// changed behind the reader's back.
bool Bind(KMoxStream& stream, std::uint64_t blockStart, const KMoxKeyBlock::Bytes& block,
          KMoxCipherStream::Binding& binding)
{
    // The clear start, blockStart bytes long, is read whole into memory and hashed; a failed read
    // or hash fails the binding.
    std::vector<std::uint8_t> prefix(static_cast<std::size_t>(blockStart));
    if (!stream.ReadExactAt(0, prefix) || !crypto::Sha256(prefix, binding.prefixDigest))
        return false;
    // Only as many block bytes as the binding holds are copied.
    std::copy_n(block.begin(), binding.block.size(), binding.block.begin());
    return true;
}

} // namespace

bool BeginReading(KMoxFileImpl& d, std::uint64_t blockStart, std::uint64_t& sectionStart)
{
    KMoxKeyBlock::Bytes bytes{};
    const auto corrupted = [&](const char* why)
    {
        d.SetError(KMoxFileError::Corrupted,
                   KString(KMoxFileErrorText(KMoxFileError::Corrupted)) + ": " + why);
        return false;
    };
    // The block must lie wholly inside the file; a file too short, or a short read that the stream
    // does not report as a read failure, counts as corruption.
    if (blockStart + bytes.size() > d.fileSize ||
        !d.stream->ReadExactAt(static_cast<std::int64_t>(blockStart), bytes))
    {
        if (!d.stream->ReadFailed())
            return corrupted("its key block is missing");
        d.SetError(KMoxFileError::ReadError,
                   KString(KMoxFileErrorText(KMoxFileError::ReadError)));
        return false;
    }
    const std::optional<KMoxKeyBlock> block = KMoxKeyBlock::Parse(bytes);
    if (!block)
        return corrupted("its key block is damaged");
    // The password is asked for only after the block parses, so a damaged file reports corruption
    // even when no password was given.
    if (d.password.empty())
    {
        d.SetError(KMoxFileError::WrongPassword, KString("A password is needed to read this file"));
        return false;
    }
    KMoxFileKeys keys;
    if (!DeriveFileKeys(d.password, *block, keys))
        return corrupted("its key cannot be derived");
    // A constant-time comparison keeps the time taken from telling how many leading bytes of the
    // key check matched.
    if (!crypto::EqualInConstantTime(keys.keyCheck, block->keyCheck))
    {
        d.SetError(KMoxFileError::WrongPassword, KString("Wrong password"));
        return false;
    }
    KMoxCipherStream::Binding binding;
    if (!Bind(*d.stream, blockStart, bytes, binding))
        return corrupted("its start cannot be read");
    // Enciphered data starts right after the key block: with a block of, say, 64 bytes at offset
    // 100, origin is 164.
    const std::uint64_t origin = blockStart + bytes.size();
    std::unique_ptr<KMoxCipherStream> cipher;
    switch (KMoxCipherStream::OpenForReading(*d.stream, origin, block->chunkSize,
                                             keys.chunkKey.bytes, binding, cipher))
    {
    case KMoxCipherStream::OpenResult::Opened:
        break;
    case KMoxCipherStream::OpenResult::ReadFailed:
        d.SetError(KMoxFileError::ReadError,
                   KString(KMoxFileErrorText(KMoxFileError::ReadError)));
        return false;
    case KMoxCipherStream::OpenResult::CipherFailed:
        return corrupted("its cipher cannot be set up");
    case KMoxCipherStream::OpenResult::Damaged:
        return corrupted("its enciphered part is cut short or changed");
    }
    // From here d.stream points at the cipher stream that d.cipherStream owns, and fileSize is the
    // size the cipher stream reports, not the raw file's.
    d.cipherStream = std::move(cipher);
    d.stream = d.cipherStream.get();
    d.fileSize = static_cast<std::uint64_t>(d.stream->Size());
    sectionStart = origin;
    return true;
}

bool BeginWriting(KMoxFileImpl& d)
{
    const auto fail = [&](const char* why)
    {
        d.SetError(KMoxFileError::FileNotCreated,
                   KString("Unable to create file ") + d.fullPath + ": " + why);
        return false;
    };
    KMoxKeyBlock block;
    block.parameters = d.keyParameters;
    block.chunkSize = d.chunkSize;
    KMoxFileKeys keys;
    // Each file gets a fresh random salt; if the salt or the key derivation fails, no byte has
    // been written yet.
    if (!crypto::RandomBytes(block.salt) || !DeriveFileKeys(d.password, block, keys))
        return fail("its key cannot be derived");
    block.keyCheck = keys.keyCheck;
    const KMoxKeyBlock::Bytes bytes = block.Serialize();
    const std::uint64_t blockStart = d.write.out.Position();
    d.write.out.Put(bytes.data(), bytes.size());
    // The block must reach the file before Bind, which reads the file's start back through
    // d.stream.
    if (!d.write.out.Flush())
        return false;
    KMoxCipherStream::Binding binding;
    if (!Bind(*d.stream, blockStart, bytes, binding))
        return fail("its start cannot be read back");
    const std::uint64_t origin = blockStart + bytes.size();
    d.cipherStream = KMoxCipherStream::OpenForWriting(*d.stream, origin, block.chunkSize,
                                                      keys.chunkKey.bytes, binding);
    if (!d.cipherStream)
        return fail("its cipher cannot be set up");
    d.stream = d.cipherStream.get();
    // The writer goes on from origin, now through the cipher stream.
    d.write.out.Attach(d.stream, origin, false);
    return true;
}

bool FinishWriting(KMoxFileImpl& d)
{
    // A file without a cipher stream has nothing to finish.
    if (!d.cipherStream || d.cipherStream->Finish())
        return true;
    return false;
}

} // namespace moxsdk_2012_0::encryption
