/*
 * Writes password-protected scene files and checks that they read back only with the right
 * password and only when intact. WriteLocked produces a file with quick key settings and small
 * chunks, ReadsBack reopens it and checks every value written, and OpenWith opens a file that must
 * fail so its error and header can be examined. The damage tests copy the good bytes, flip or cut
 * them at offsets measured from the key block and the chunk stride, rewrite the file at the same
 * path, and expect a Corrupted error each time. Other tests cover parameter bounds, write
 * preconditions, how much is deciphered on open, and fixtures from two platforms.
 */
#include "MoxWriterTestSupport.h"

#include "container/KMoxFile.h"
#include "container/internal/KMoxCipherStream.h"
#include "container/internal/KMoxKeyBlock.h"
#include "core/KMoxHeaderInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;
using moxtest::ReadFileBytes;
using moxtest::ScratchDir;
using moxtest::WriteFileBytes;

namespace
{

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kPassword = "correct horse battery staple";
// Searched for in the raw file bytes to show it is not stored in the clear.
constexpr std::string_view kSecret = "the-vault-combination-is-4711";
// Cheap to derive, so that the tests stay quick; small chunks, so that a file has many.
constexpr KMoxEncryptionSettings kQuick{1, 256, 1, 4096};
// At 4096-byte chunks, 20000 bytes is more than four chunks' worth.
constexpr int kPayloadSize = 20000;

Bytes Payload()
{
    Bytes bytes(kPayloadSize);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 255);
    return bytes;
}

// An encrypted version-7 file: a secret string, a raw value spanning several chunks, nested
// blocks whose record headers are patched after their chunks left the writer's cache, and a
// second file section.
std::string WriteLocked(const ScratchDir& dir, const std::string& name = "locked.mox",
                        int version = 7100)
{
    const std::string path = dir.File(name);
    KMoxFile file;
    // The password must be set before creating: without one Create fails, as a later test checks.
    file.SetPassword(kPassword);
    EXPECT_TRUE(file.SetEncryptionSettings(kQuick));
    KMoxHeaderInfo header;
    header.fileVersionToWrite = version;
    // The header's fileVersionToWrite picks the written version; both 7100 and 6100 go through
    // here.
    EXPECT_TRUE(file.CreateWithHeader(KString(path), nullptr, true, true, &header))
        << file.LastErrorText();
    file.WriteStringField("Secret", kSecret);
    const Bytes payload = Payload();
    file.WriteRawField("Payload", payload.data(), static_cast<std::int64_t>(payload.size()));
    file.BeginFieldWrite("Outer");
    file.BeginBlockWrite();
    // 400 fields holding 40 characters each come to 16000 bytes of text alone, several 4096-byte
    // chunks inside one block.
    for (int i = 0; i < 400; ++i)
    {
        file.BeginFieldWrite("Inner");
        file.WriteInt(i);
        file.WriteString(std::string(40, static_cast<char>('a' + i % 26)));
        file.EndFieldWrite();
    }
    file.EndBlockWrite();
    file.EndFieldWrite();
    // Starts the second section, which ReadsBack reaches with OpenSection(1).
    EXPECT_TRUE(file.BeginSection());
    file.WriteIntField("Second", 2);
    file.Close();
    EXPECT_EQ(file.LastError(), KMoxFileError::None) << file.LastErrorText();
    return path;
}

// Opens with the password and reads every value written by WriteLocked.
::testing::AssertionResult ReadsBack(const std::string& path, int version = 7100)
{
    KMoxFile file;
    file.SetArraysEnabled(true);
    file.SetPassword(kPassword);
    KMoxHeaderInfo header;
    // A header struct is passed so that its facts can be checked once the body has been read.
    if (!file.OpenRead(KString(path), true, true, &header))
        return ::testing::AssertionFailure() << "open: " << file.LastErrorText().Str();
    // The file must report itself encrypted, with the version it was written with and both
    // sections.
    if (!file.IsEncrypted() || file.FileVersion() != version || file.SectionCount() != 2)
        return ::testing::AssertionFailure() << "facts: " << file.SectionCount();
    if (file.ReadStringField("Secret") != KString(std::string(kSecret)))
        return ::testing::AssertionFailure() << "secret";
    if (!file.BeginField("Payload"))
        return ::testing::AssertionFailure() << "no payload";
    // NextRaw's bytes are compared with a freshly made payload, so any misordered or altered chunk
    // shows up.
    const auto raw = file.NextRaw();
    const Bytes payload = Payload();
    if (!std::equal(raw.begin(), raw.end(), payload.begin(), payload.end()))
        return ::testing::AssertionFailure() << "payload differs";
    file.EndField();
    if (!file.BeginField("Outer") || !file.EnterBlock())
        return ::testing::AssertionFailure() << "outer: " << file.LastErrorText().Str();
    for (int i = 0; i < 400; ++i)
    {
        // Each of the 400 Inner instances must come back in order, with its number and a
        // 40-character string.
        if (!file.BeginField("Inner") || file.NextInt() != i || file.NextString().Length() != 40)
            return ::testing::AssertionFailure() << "inner " << i;
        file.EndField();
    }
    file.LeaveBlock();
    file.EndField();
    // The first section is closed before the second is opened.
    file.CloseSection();
    if (!file.OpenSection(1) || file.ReadIntField("Second", 0) != 2)
        return ::testing::AssertionFailure() << "second section: " << file.LastErrorText().Str();
    // The header facts must be filled in even though everything after the header is encrypted.
    if (header.creator.IsEmpty() || header.creationTime.year == 0)
        return ::testing::AssertionFailure() << "header facts";
    return ::testing::AssertionSuccess();
}

KMoxFile OpenWith(const std::string& path, const char* password, KMoxHeaderInfo* header = nullptr)
{
    KMoxFile file;
    file.SetArraysEnabled(true);
    if (password)
        file.SetPassword(password);
    // Every use of this helper expects the open to fail; the file is returned so that its error
    // and header state can be checked.
    EXPECT_FALSE(file.OpenRead(KString(path), true, true, header));
    return file;
}

// Where the key block starts: right after the header extension's record and its null record.
std::size_t KeyBlockStart(const Bytes& bytes)
{
    return moxtest::U32At(bytes, 27) + 13;
}

} // namespace

TEST(KMoxFileEncryption, WrittenFilesReadBackWithThePasswordInBothVersions)
{
    ScratchDir dir;
    // Files written as version 7 and as version 6 must both round-trip.
    EXPECT_TRUE(ReadsBack(WriteLocked(dir, "v7.mox", 7100), 7100));
    EXPECT_TRUE(ReadsBack(WriteLocked(dir, "v6.mox", 6100), 6100));
}

TEST(KMoxFileEncryption, NothingAfterTheHeaderIsInTheClear)
{
    ScratchDir dir;
    const Bytes bytes = ReadFileBytes(WriteLocked(dir));
    // A plain byte search over the whole file, with no decoding.
    const auto found = [&](std::string_view text)
    { return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end(); };
    // Neither values nor field names written after the header may appear in the bytes.
    EXPECT_FALSE(found(kSecret));
    EXPECT_FALSE(found("Inner"));
    EXPECT_FALSE(found("FileId"));
    EXPECT_TRUE(found("MOXHeaderExtension")) << "the header extension stays readable";
    EXPECT_TRUE(found("MOXCRYPT"));
}

TEST(KMoxFileEncryption, AMissingOrWrongPasswordIsToldApartAndTheHeaderStaysReadable)
{
    ScratchDir dir;
    const std::string path = WriteLocked(dir);
    // A missing, an empty and a wrong password all fail with WrongPassword and only the text tells
    // the wrong one apart; that one differs from kPassword in the case of its first letter.
    const struct
    {
        const char* name;
        const char* password;
        const char* text;
    } cases[] = {{"no password", nullptr, "A password is needed to read"},
                 {"empty password", "", "A password is needed to read"},
                 {"wrong password", "Correct horse battery staple", "Wrong password"}};
    for (const auto& c : cases)
    {
        KMoxHeaderInfo header;
        KMoxFile file = OpenWith(path, c.password, &header);
        EXPECT_EQ(file.LastError(), KMoxFileError::WrongPassword) << c.name;
        EXPECT_NE(file.LastErrorText().Find(c.text), KString::npos) << c.name;
        EXPECT_TRUE(file.IsEncrypted()) << c.name;
        // The version and header facts come back even though the open failed for want of the
        // password.
        EXPECT_EQ(file.FileVersion(), 7100) << c.name;
        EXPECT_FALSE(header.creator.IsEmpty()) << c.name;
        EXPECT_GT(header.creationTime.year, 2000) << c.name;
    }
}

TEST(KMoxFileEncryption, DamageAnywhereFailsAsCorruptedNeverAsGarbage)
{
    ScratchDir dir;
    const std::string path = WriteLocked(dir);
    const Bytes good = ReadFileBytes(path);
    // Offsets are measured from the key block's start, and chunk offsets from origin, right after
    // the block.
    const std::size_t block = KeyBlockStart(good);
    const std::size_t origin = block + KMoxKeyBlock::kSize;
    // One chunk on disk takes the chunk size plus a fixed overhead, so origin + 3 * stride - 1 is
    // the last byte of the third chunk.
    const std::size_t stride = kQuick.chunkSize + KMoxCipherStream::kChunkOverhead;
    const struct
    {
        const char* name;
        std::size_t offset;
    } flips[] = {
        {"key block magic", block},
        {"key block parameters", block + 20},
        {"key block salt", block + 40},
        {"key block check", block + 60},
        {"key block reserved", block + 100},
        {"key block checksum", block + 157},
        {"first chunk's nonce", origin + 3},
        {"first chunk's text", origin + 100},
        {"a middle chunk's tag", origin + 3 * stride - 1},
        {"the last chunk", good.size() - 20},
        {"the header extension", 60},
    };
    for (const auto& f : flips)
    {
        // Each flip starts from a fresh copy of the good bytes, so exactly one byte differs per
        // case.
        Bytes bad = good;
        // XOR with 0x20 changes a single bit.
        bad.at(f.offset) ^= 0x20;
        WriteFileBytes(path, bad);
        KMoxFile file = OpenWith(path, kPassword);
        // Damage must give Corrupted, never WrongPassword; OpenWith already requires that the open
        // fails.
        EXPECT_EQ(file.LastError(), KMoxFileError::Corrupted)
            << f.name << ": " << file.LastErrorText().Str();
    }
}

TEST(KMoxFileEncryption, ACutOrLengthenedFileFailsAsCorrupted)
{
    ScratchDir dir;
    const std::string path = WriteLocked(dir);
    const Bytes good = ReadFileBytes(path);
    const std::size_t origin = KeyBlockStart(good) + KMoxKeyBlock::kSize;
    const std::size_t stride = kQuick.chunkSize + KMoxCipherStream::kChunkOverhead;
    const struct
    {
        const char* name;
        std::size_t size;
    } cuts[] = {
        {"inside the key block", origin - 50},
        {"right after the key block", origin},
        {"at a chunk's end", origin + 2 * stride},
        {"inside a chunk", origin + 2 * stride + 500},
        {"inside the last chunk's tag", good.size() - 5},
        {"one byte added", good.size() + 1},
        {"a whole chunk added", good.size() + stride},
    };
    for (const auto& c : cuts)
    {
        Bytes bad = good;
        // resize cuts the file short, or pads it with 0x5A bytes when the new size is larger.
        bad.resize(c.size, 0x5A);
        WriteFileBytes(path, bad);
        KMoxFile file = OpenWith(path, kPassword);
        // Even a cut that falls exactly between two chunks, or a whole appended chunk, must be
        // reported as Corrupted.
        EXPECT_EQ(file.LastError(), KMoxFileError::Corrupted)
            << c.name << ": " << file.LastErrorText().Str();
    }
}

TEST(KMoxFileEncryption, KeyBlockParametersAreBoundedBeforeAnyWork)
{
    KMoxKeyBlock block;
    // A default key block parses, so each rejection below comes from the values set in that case.
    ASSERT_TRUE(KMoxKeyBlock::Parse(block.Serialize()).has_value());
    const struct
    {
        const char* name;
        crypto::Argon2Parameters parameters;
        std::uint32_t chunkSize;
    } cases[] = {
        {"no passes", {0, 65536, 1}, 65536},
        {"nine passes", {9, 1024, 1}, 65536},
        {"too little memory", {1, 255, 1}, 65536},
        {"more than 128 MiB", {1, 131073, 1}, 65536},
        {"five lanes", {1, 65536, 5}, 65536},
        {"no lanes", {1, 65536, 0}, 65536},
        {"eight passes over 128 MiB", {8, 131072, 1}, 65536},
        {"chunk not a power of two", {1, 1024, 1}, 65535},
        {"chunk too small", {1, 1024, 1}, 2048},
        {"chunk too large", {1, 1024, 1}, 2u << 20},
    };
    for (const auto& c : cases)
    {
        // Each case overwrites both the parameters and the chunk size, so no earlier case carries
        // over.
        block.parameters = c.parameters;
        block.chunkSize = c.chunkSize;
        // Reader and writer refuse the same values: Parse here, SetEncryptionSettings just after;
        // for instance memoryKiB 131073 is one past 131072 KiB, which is 128 MiB, and 2u << 20 is
        // a 2 MiB chunk.
        EXPECT_FALSE(KMoxKeyBlock::Parse(block.Serialize()).has_value()) << c.name;
        KMoxFile file;
        EXPECT_FALSE(file.SetEncryptionSettings(
            {c.parameters.passes, c.parameters.memoryKiB, c.parameters.lanes, c.chunkSize}))
            << c.name;
    }
}

TEST(KMoxFileEncryption, WritingNeedsABinaryFileAndAPassword)
{
    ScratchDir dir;
    KMoxFile file;
    // With no password Create fails with FileNotCreated and a message naming the password.
    EXPECT_FALSE(file.Create(KString(dir.File("a.mox")), nullptr, 7100, true, true));
    EXPECT_EQ(file.LastError(), KMoxFileError::FileNotCreated);
    EXPECT_NE(file.LastErrorText().Find("password"), KString::npos);
    file.SetPassword(kPassword);
    // With a password set, the same call with its fourth argument false fails with a message about
    // binary files only.
    EXPECT_FALSE(file.Create(KString(dir.File("b.mox")), nullptr, 7100, false, true));
    EXPECT_NE(file.LastErrorText().Find("only binary"), KString::npos);
}

TEST(KMoxFileEncryption, OnlyTheChunksReadAreDeciphered)
{
    ScratchDir dir;
    const std::string path = WriteLocked(dir);
    KMoxFile file;
    file.SetArraysEnabled(true);
    file.SetPassword(kPassword);
    // The last argument false leaves the section closed, so only what the open itself needs is
    // deciphered.
    ASSERT_TRUE(file.OpenRead(KString(path), true, false));
    const std::uint64_t atOpen = file.BytesDeciphered();
    // With these settings two chunks are 8192 bytes, the most the open may decipher.
    EXPECT_LE(atOpen, 2u * kQuick.chunkSize) << "the last chunk and the footer's";
    ASSERT_TRUE(file.OpenSection(1));
    // Opening section 1 still keeps the total under half the file size, so the chunks before it
    // are not all deciphered.
    EXPECT_LT(file.BytesDeciphered(), ReadFileBytes(path).size() / 2);
}

TEST(KMoxFileEncryption, FilesLockedOnLinuxAndOnWindowsOpenOnBoth)
{
    for (const char* name : {"locked-v71-linux.mox", "locked-v71-windows.mox"})
    {
        SCOPED_TRACE(name);
        const std::string path = std::string(MOX_TEST_FIXTURE_DIR) + "/" + name;
        KMoxFile file;
        file.SetArraysEnabled(true);
        // Both fixtures open with this one password.
        file.SetPassword("fixture password");
        KMoxHeaderInfo header;
        ASSERT_TRUE(file.OpenRead(KString(path), true, true, &header)) << file.LastErrorText();
        EXPECT_TRUE(header.encrypted);
        EXPECT_EQ(file.FileVersion(), 7100);
        EXPECT_TRUE(file.BeginField("GlobalSettings"));
        file.EndField();
        EXPECT_TRUE(file.BeginField("Takes"));
        ASSERT_TRUE(file.EnterBlock());
        // Three Take instances inside the Takes block show that nested content decodes, not only
        // the top level.
        EXPECT_EQ(file.FieldInstanceCount("Take"), 3);
    }
}
