#pragma once
// The 160-byte key block of a password-protected file: what the reader needs, before any
// enciphered byte, to derive the key and to tell a wrong password from damage.

#include "container/internal/KMoxCrypto.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace moxsdk_2012_0
{

struct KMoxKeyBlock
{
    static constexpr std::size_t kSize = 160;
    static constexpr std::size_t kSaltSize = 16;
    // Bytes 0 to 47 (ids, parameters, salt): every chunk's tag covers them.
    static constexpr std::size_t kBoundSize = 48;

    // Bounds a file's parameters must keep, so that opening it never costs seconds or
    // gigabytes; checked before any work is spent.
    static constexpr std::uint32_t kMaxPasses = 8;
    static constexpr std::uint32_t kMinMemoryKiB = 256;
    static constexpr std::uint32_t kMaxMemoryKiB = 128 * 1024;
    static constexpr std::uint32_t kMaxLanes = 4;
    static constexpr std::uint64_t kMaxWorkKiB = 4 * 64 * 1024;
    static constexpr std::uint32_t kMinChunkSize = 4096;
    static constexpr std::uint32_t kMaxChunkSize = 1024 * 1024;

    // What a writer uses unless told otherwise: about a quarter of a second here.
    static constexpr crypto::Argon2Parameters kDefaultParameters{3, 64 * 1024, 1};
    static constexpr std::uint32_t kDefaultChunkSize = 64 * 1024;

    crypto::Argon2Parameters parameters = kDefaultParameters;
    std::uint32_t chunkSize = kDefaultChunkSize;
    std::array<std::uint8_t, kSaltSize> salt{};
    crypto::Digest keyCheck{};

    using Bytes = std::array<std::uint8_t, kSize>;

    // The block's fields, or none when its layout, ids, reserved bytes, checksum or
    // parameters are not what this reader accepts.
    static std::optional<KMoxKeyBlock> Parse(std::span<const std::uint8_t, kSize> bytes);
    Bytes Serialize() const;
    static bool WithinBounds(const crypto::Argon2Parameters& parameters, std::uint32_t chunkSize);
};

// The keys drawn from one password and one block's salt and parameters.
struct KMoxFileKeys
{
    crypto::SecretKey chunkKey;
    crypto::Digest keyCheck{};
};

// Argon2id, then the key check and the chunk key. False when the library fails.
[[nodiscard]] bool DeriveFileKeys(std::string_view password, const KMoxKeyBlock& block,
                                  KMoxFileKeys& keys);

} // namespace moxsdk_2012_0
