/*
 * Wraps libgcrypt for the container's encryption: a one-time library setup, an AES-256-GCM cipher
 * behind AeadCipher, SHA-256 and HMAC-SHA-256, Argon2id key derivation, strong random bytes, a
 * constant-time compare and a wipe the compiler keeps. RandomBytes, DeriveArgon2id, the digests
 * and AeadCipher::Create first call LibraryReady and fail if setup did not succeed. GcmCipher
 * needs no check of its own, since only Create makes one. A single GcmCipher handle serves many
 * messages: each Seal or Open resets it, sets the nonce and feeds the additional data before the
 * payload.
 */
#include "container/internal/KMoxCrypto.h"

#include <gcrypt.h>

#include <algorithm>

namespace moxsdk_2012_0::crypto
{
namespace
{

// Argon2 arrived in libgcrypt 1.10.
constexpr const char* kLeastLibraryVersion = "1.10.0";

// The library must be set up once per process before its first use; a host that set it up
// itself keeps its own settings.
bool LibraryReady()
{
    // The static local runs the setup once, even across threads, and later calls return the stored
    // result.
    static const bool ready = []
    {
        // A host that already finished setup only gets the version check; otherwise libgcrypt
        // expects gcry_check_version before any other use.
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P))
            return gcry_check_version(kLeastLibraryVersion) != nullptr;
        if (!gcry_check_version(kLeastLibraryVersion))
            return false;
        // Keys live in ordinary memory and are wiped by their owners; locked pages would need
        // privileges a shell extension does not have.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        // Marking setup finished also lets a host that probes with
        // GCRYCTL_INITIALIZATION_FINISHED_P leave these settings alone.
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return ready;
}

class GcmCipher final : public AeadCipher
{
public:
    // Owns handle and closes it on destruction; copying is deleted so the handle is closed once.
    explicit GcmCipher(gcry_cipher_hd_t handle) : handle_(handle) {}
    ~GcmCipher() override { gcry_cipher_close(handle_); }
    GcmCipher(const GcmCipher&) = delete;
    GcmCipher& operator=(const GcmCipher&) = delete;

    bool Seal(const Nonce& nonce, std::span<const std::uint8_t> aad,
              std::span<const std::uint8_t> plain, std::span<std::uint8_t> out, Tag& tag) override
    {
        // GCM adds no padding, so out must be exactly as long as plain.
        if (out.size() != plain.size() || !Start(nonce, aad))
            return false;
        // Marks the next encrypt call as the last, so the whole payload goes in one call.
        gcry_cipher_final(handle_);
        // When out and plain share storage, the null-input form of the call enciphers in place.
        const gcry_error_t status =
            out.data() == plain.data()
                ? gcry_cipher_encrypt(handle_, out.data(), out.size(), nullptr, 0)
                : gcry_cipher_encrypt(handle_, out.data(), out.size(), plain.data(), plain.size());
        return status == 0 && gcry_cipher_gettag(handle_, tag.data(), tag.size()) == 0;
    }

    bool Open(const Nonce& nonce, std::span<const std::uint8_t> aad,
              std::span<const std::uint8_t> sealed, const Tag& tag,
              std::span<std::uint8_t> out) override
    {
        if (out.size() != sealed.size() || !Start(nonce, aad))
            return false;
        gcry_cipher_final(handle_);
        const gcry_error_t status =
            out.data() == sealed.data()
                ? gcry_cipher_decrypt(handle_, out.data(), out.size(), nullptr, 0)
                : gcry_cipher_decrypt(handle_, out.data(), out.size(), sealed.data(),
                                      sealed.size());
        // When the tag check fails, out already holds deciphered bytes, so callers must discard
        // them, as KMoxCipherStream::Load does by wiping.
        return status == 0 && gcry_cipher_checktag(handle_, tag.data(), tag.size()) == 0;
    }

private:
    bool Start(const Nonce& nonce, std::span<const std::uint8_t> aad)
    {
        // The reset clears the previous message so the handle can take a new nonce, and the
        // additional data is fed before any payload.
        return gcry_cipher_reset(handle_) == 0 &&
               gcry_cipher_setiv(handle_, nonce.data(), nonce.size()) == 0 &&
               gcry_cipher_authenticate(handle_, aad.data(), aad.size()) == 0;
    }

    gcry_cipher_hd_t handle_;
};

bool Digest256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data, Digest& out)
{
    if (!LibraryReady())
        return false;
    gcry_md_hd_t handle = nullptr;
    // An empty key selects plain SHA-256; any other key selects HMAC-SHA-256.
    if (gcry_md_open(&handle, GCRY_MD_SHA256, key.empty() ? 0 : GCRY_MD_FLAG_HMAC) != 0)
        return false;
    bool ok = key.empty() || gcry_md_setkey(handle, key.data(), key.size()) == 0;
    if (ok)
    {
        gcry_md_write(handle, data.data(), data.size());
        // The result points into the handle, so it is copied out before gcry_md_close.
        const unsigned char* result = gcry_md_read(handle, GCRY_MD_SHA256);
        ok = result != nullptr;
        if (ok)
            std::copy_n(result, out.size(), out.begin());
    }
    gcry_md_close(handle);
    return ok;
}

} // namespace

bool RandomBytes(std::span<std::uint8_t> into)
{
    if (!LibraryReady())
        return false;
    // gcry_randomize returns nothing, so only setup can make this fail.
    gcry_randomize(into.data(), into.size(), GCRY_STRONG_RANDOM);
    return true;
}

bool DeriveArgon2id(std::string_view password, std::span<const std::uint8_t> salt,
                    const Argon2Parameters& parameters, Key& key)
{
    if (!LibraryReady())
        return false;
    // Output length, passes, memory in KiB, lanes: the order libgcrypt takes them in.
    const unsigned long settings[4] = {static_cast<unsigned long>(key.size()), parameters.passes,
                                       parameters.memoryKiB, parameters.lanes};
    gcry_kdf_hd_t handle = nullptr;
    // No secret or associated data is passed, and key's size sets the output length.
    if (gcry_kdf_open(&handle, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, settings, 4, password.data(),
                      password.size(), salt.data(), salt.size(), nullptr, 0, nullptr, 0) != 0)
        return false;
    const bool ok = gcry_kdf_compute(handle, nullptr) == 0 &&
                    gcry_kdf_final(handle, key.size(), key.data()) == 0;
    // The handle is closed whether or not derivation succeeded.
    gcry_kdf_close(handle);
    return ok;
}

bool HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data, Digest& mac)
{
    // An empty key is refused here because Digest256 would take it as a request for plain SHA-256.
    return !key.empty() && Digest256(key, data, mac);
}

bool Sha256(std::span<const std::uint8_t> data, Digest& digest)
{
    return Digest256({}, data, digest);
}

bool EqualInConstantTime(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    // Only the position of a difference is kept from timing; the length is not.
    if (a.size() != b.size())
        return false;
    std::uint8_t difference = 0;
    // Every byte is visited whatever the first difference, so the time taken does not depend on
    // where the inputs differ.
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

void Wipe(std::span<std::uint8_t> bytes)
{
    // Stores go through a volatile pointer so the compiler cannot drop them as dead writes.
    volatile std::uint8_t* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        p[i] = 0;
}

std::unique_ptr<AeadCipher> AeadCipher::Create(const Key& key)
{
    if (!LibraryReady())
        return nullptr;
    gcry_cipher_hd_t handle = nullptr;
    if (gcry_cipher_open(&handle, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0)
        return nullptr;
    // A key of the wrong length for AES-256 makes setkey fail, and the handle is then closed
    // before returning null.
    if (gcry_cipher_setkey(handle, key.data(), key.size()) != 0)
    {
        gcry_cipher_close(handle);
        return nullptr;
    }
    return std::make_unique<GcmCipher>(handle);
}

} // namespace moxsdk_2012_0::crypto
