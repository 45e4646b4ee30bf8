#pragma once
// The few cryptographic operations that password-protected files need, over a well-kept
// library. Nothing else in the container touches the library, so another one (the platform's
// own, say) would replace this one file's implementation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace moxsdk_2012_0::crypto
{

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kDigestSize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;

using Key = std::array<std::uint8_t, kKeySize>;
using Digest = std::array<std::uint8_t, kDigestSize>;
using Nonce = std::array<std::uint8_t, kNonceSize>;
using Tag = std::array<std::uint8_t, kTagSize>;

struct Argon2Parameters
{
    std::uint32_t passes = 0;
    std::uint32_t memoryKiB = 0;
    std::uint32_t lanes = 0;
};

// Unpredictable bytes for salts.
[[nodiscard]] bool RandomBytes(std::span<std::uint8_t> into);
// Argon2id of the password and salt; the caller bounds the parameters first.
[[nodiscard]] bool DeriveArgon2id(std::string_view password, std::span<const std::uint8_t> salt,
                                  const Argon2Parameters& parameters, Key& key);
[[nodiscard]] bool HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
                              Digest& mac);
[[nodiscard]] bool Sha256(std::span<const std::uint8_t> data, Digest& digest);
// Takes as long whatever bytes differ, so that a comparison tells nothing by its time.
bool EqualInConstantTime(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
// Clears key material in a way the compiler does not drop.
void Wipe(std::span<std::uint8_t> bytes);

// Key material that wipes itself.
struct SecretKey
{
    Key bytes{};
    SecretKey() = default;
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;
    ~SecretKey() { Wipe(bytes); }
};

// AES-256-GCM under one key: ciphertext as long as the plain text, a 16-byte tag.
class AeadCipher
{
public:
    // Null when the library cannot set the key up.
    static std::unique_ptr<AeadCipher> Create(const Key& key);
    virtual ~AeadCipher() = default;

    // out must be as long as plain (it may be the same memory).
    [[nodiscard]] virtual bool Seal(const Nonce& nonce, std::span<const std::uint8_t> aad,
                                    std::span<const std::uint8_t> plain,
                                    std::span<std::uint8_t> out, Tag& tag) = 0;
    // False, with out undefined, when the tag does not match.
    [[nodiscard]] virtual bool Open(const Nonce& nonce, std::span<const std::uint8_t> aad,
                                    std::span<const std::uint8_t> sealed, const Tag& tag,
                                    std::span<std::uint8_t> out) = 0;
};

} // namespace moxsdk_2012_0::crypto
