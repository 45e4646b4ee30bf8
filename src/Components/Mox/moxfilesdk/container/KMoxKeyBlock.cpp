/*
 * Lays out and checks a fixed-size key block that describes how a file's keys are derived from a
 * password. The layout is an 8-byte magic, then 16-bit layout, cipher and KDF codes and a zero
 * word. Next come 32-bit Argon2 passes, memory and lanes and the chunk size, the salt at 32 and
 * the key check at 48. Reserved zeros run from 80, and a CRC-32 of the first 156 bytes sits at
 * 156. Parse rejects any block whose codes, reserved bytes, checksum or parameter bounds are off.
 * Serialize writes the same layout little-endian, and DeriveFileKeys turns a password and a block
 * into the key-check value and the chunk key.
 */
#include "container/internal/KMoxKeyBlock.h"

#include "container/internal/KMoxByteCursor.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace moxsdk_2012_0
{
namespace
{

constexpr std::string_view kMagic = "MOXCRYPT";
constexpr std::uint16_t kLayoutVersion = 1;
constexpr std::uint16_t kCipherAes256Gcm = 1;
constexpr std::uint16_t kKdfArgon2id = 1;
constexpr std::size_t kKeyCheckOffset = 48;
constexpr std::size_t kReservedOffset = 80;
constexpr std::size_t kChecksumOffset = 156;

constexpr std::string_view kKeyCheckLabel = "MOX key check";
constexpr std::string_view kChunkKeyLabel = "MOX chunk key";

std::uint32_t Checksum(std::span<const std::uint8_t> bytes)
{
    // Standard zlib CRC-32 over the bytes, starting from the initial value crc32(0, nullptr, 0).
    return static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

void Put16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool IsPowerOfTwo(std::uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

std::span<const std::uint8_t> Label(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

bool KMoxKeyBlock::WithinBounds(const crypto::Argon2Parameters& p, std::uint32_t chunk)
{
    // Passes times memory is computed in 64 bits so the work product cannot wrap. Memory must be
    // at least 8 KiB per lane, as Argon2 requires. The chunk must be a power of two: 65536 passes
    // that test, while 65535 does not.
    return p.passes >= 1 && p.passes <= kMaxPasses && p.lanes >= 1 && p.lanes <= kMaxLanes &&
           p.memoryKiB >= kMinMemoryKiB && p.memoryKiB <= kMaxMemoryKiB &&
           p.memoryKiB >= 8 * p.lanes && std::uint64_t{p.passes} * p.memoryKiB <= kMaxWorkKiB &&
           IsPowerOfTwo(chunk) && chunk >= kMinChunkSize && chunk <= kMaxChunkSize;
}

std::optional<KMoxKeyBlock> KMoxKeyBlock::Parse(std::span<const std::uint8_t, kSize> bytes)
{
    KMoxByteCursor cursor(bytes);
    std::span<const std::uint8_t> magic;
    std::uint16_t layout = 0, cipher = 0, kdf = 0, zero = 0;
    KMoxKeyBlock block;
    std::uint32_t checksum = 0;
    std::span<const std::uint8_t> salt, check;
    if (!cursor.ReadBytes(kMagic.size(), magic) ||
        std::memcmp(magic.data(), kMagic.data(), kMagic.size()) != 0 || !cursor.ReadU16(layout) ||
        !cursor.ReadU16(cipher) || !cursor.ReadU16(kdf) || !cursor.ReadU16(zero) ||
        !cursor.ReadU32(block.parameters.passes) || !cursor.ReadU32(block.parameters.memoryKiB) ||
        !cursor.ReadU32(block.parameters.lanes) || !cursor.ReadU32(block.chunkSize) ||
        !cursor.ReadBytes(kSaltSize, salt) || !cursor.ReadBytes(block.keyCheck.size(), check) ||
        !cursor.Seek(kChecksumOffset) || !cursor.ReadU32(checksum))
        return std::nullopt;
    // The checksum covers bytes [0, 156): the magic, codes, parameters, salt, key check and
    // reserved area.
    if (layout != kLayoutVersion || cipher != kCipherAes256Gcm || kdf != kKdfArgon2id ||
        zero != 0 || checksum != Checksum(bytes.first(kChecksumOffset)))
        return std::nullopt;
    // Bytes 80 to 155 are reserved and must all be zero.
    const auto reserved = bytes.subspan(kReservedOffset, kChecksumOffset - kReservedOffset);
    if (std::any_of(reserved.begin(), reserved.end(), [](std::uint8_t b) { return b != 0; }))
        return std::nullopt;
    if (!WithinBounds(block.parameters, block.chunkSize))
        return std::nullopt;
    // The salt and key check are copied only after every check has passed.
    std::copy(salt.begin(), salt.end(), block.salt.begin());
    std::copy(check.begin(), check.end(), block.keyCheck.begin());
    return block;
}

KMoxKeyBlock::Bytes KMoxKeyBlock::Serialize() const
{
    // The array is value-initialised, so the zero word at 14 and the reserved area stay zero, as
    // Parse requires.
    Bytes bytes{};
    std::copy(kMagic.begin(), kMagic.end(), bytes.begin());
    Put16(&bytes[8], kLayoutVersion);
    Put16(&bytes[10], kCipherAes256Gcm);
    Put16(&bytes[12], kKdfArgon2id);
    Put32(&bytes[16], parameters.passes);
    Put32(&bytes[20], parameters.memoryKiB);
    Put32(&bytes[24], parameters.lanes);
    Put32(&bytes[28], chunkSize);
    std::copy(salt.begin(), salt.end(), bytes.begin() + 32);
    std::copy(keyCheck.begin(), keyCheck.end(), bytes.begin() + kKeyCheckOffset);
    Put32(&bytes[kChecksumOffset], Checksum(std::span(bytes).first(kChecksumOffset)));
    return bytes;
}

bool DeriveFileKeys(std::string_view password, const KMoxKeyBlock& block, KMoxFileKeys& keys)
{
    crypto::SecretKey master;
    // Bounds are checked again here because the block may have been built in memory rather than
    // parsed.
    if (!KMoxKeyBlock::WithinBounds(block.parameters, block.chunkSize) ||
        !crypto::DeriveArgon2id(password, block.salt, block.parameters, master.bytes))
        return false;
    crypto::Digest chunkKey{};
    // Both keys are HMAC-SHA256 of the master key under distinct labels, so the stored key check
    // and the chunk key differ.
    const bool ok = crypto::HmacSha256(master.bytes, Label(kKeyCheckLabel), keys.keyCheck) &&
                    crypto::HmacSha256(master.bytes, Label(kChunkKeyLabel), chunkKey);
    std::copy(chunkKey.begin(), chunkKey.end(), keys.chunkKey.bytes.begin());
    // The temporary copy of the chunk key is wiped once it has been copied into keys.
    crypto::Wipe(chunkKey);
    return ok;
}

} // namespace moxsdk_2012_0
