// File sections, footers and the footer code, version checks and the header extension.

#include "MoxTestFileBuilder.h"
#include "container/KMoxFile.h"
#include "container/internal/KMoxFooterCode.h"
#include "core/KMoxHeaderInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace moxsdk_2012_0;
using moxtest::BinaryBuilder;
using moxtest::Bytes;

namespace
{

// One fixed time stamp feeds the file identification, the footer code and the header extension, so
// all three agree unless a case changes one of them.
const KMoxTimeStamp kStamp{2019, 11, 4, 16, 42, 7, 250};

// The bytes must outlive the opened file, which reads them in place.
bool Open(KMoxFile& file, const Bytes& bytes, KMoxHeaderInfo* info = nullptr, bool arrays = true)
{
    // Arrays are enabled unless asked otherwise, because a 7100 file is refused without them, as
    // VersionCheck shows.
    file.SetArraysEnabled(arrays);
    return file.OpenReadMemory(bytes.data(), bytes.size(), false, true, info);
}

// A file as the writer makes it: header extension, identification, one field, null record,
// footer.
Bytes WrittenFile(const std::function<void(BinaryBuilder&)>& identification,
                  const footercode::Block& code = footercode::MakeFooterCode(kStamp))
{
    // The footer is written for the first section, starting at offset 0 with version 7100, so
    // whatever identification the callback writes is checked against the given code.
    BinaryBuilder b;
    b.Header(7100).BeginHeaderExtension(1003, 7100).EndHeaderExtension();
    identification(b);
    b.FieldI("Content", 1).Null();
    b.Footer(code, 0, true, 7100);
    return b.Take();
}

} // namespace

TEST(KMoxFooterCode, FileIdAndFooterCodeLeadBackToTheIdentifier)
{
    // The footer code matches only the file id and time stamp it was made with; changing just the
    // second makes Matches fail.
    const footercode::Block id = footercode::MakeFileId(kStamp);
    const footercode::Block code = footercode::MakeFooterCode(kStamp);
    EXPECT_TRUE(footercode::Matches(code, id, kStamp));
    KMoxTimeStamp other = kStamp;
    other.second = 8;
    EXPECT_FALSE(footercode::Matches(code, id, other));
    const footercode::Block time = footercode::TimeCode(kStamp);
    // The time code prints second, month, hour, day, millisecond/10, year and minute, in that
    // order.
    EXPECT_EQ(std::string(time.begin(), time.end()), "0711160425201942");
    EXPECT_EQ(footercode::FormatCreationTime(kStamp), "2019-11-04 16:42:07:250");
    // Formatting and then parsing the creation time gives back the same stamp.
    EXPECT_EQ(footercode::ParseCreationTime("2019-11-04 16:42:07:250"), kStamp);
}

// The time code is printf's "%02d%02d%02d%02d%02d%04d%02d" cut to 16 bytes, for any field
// value a damaged or hostile file may give, negative and too wide included.
TEST(KMoxFooterCode, TimeCodeIsThePrintedFieldsWhateverTheirValues)
{
    // All-zero fields print exactly 16 characters (five "00", then "0000", then "00"), so nothing
    // is cut. Negative or wide values print more, and only the first 16 bytes count.
    const KMoxTimeStamp stamps[] = {
        kStamp,
        {0, 0, 0, 0, 0, 0, 0},
        {-5, 1, 2, 3, 4, 5, 6},
        {2019, -11, -4, -16, -42, -7, -250},
        {123456, 100, 999, 1000, 61, 61, 99999},
        {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN},
    };
    for (const KMoxTimeStamp& s : stamps)
    {
        // 96 bytes hold the longest output: seven fields of at most 11 characters each, as
        // INT32_MIN prints, make 77.
        char printed[96] = {};
        std::snprintf(printed, sizeof printed, "%02d%02d%02d%02d%02d%04d%02d", s.second, s.month,
                      s.hour, s.day, s.millisecond / 10, s.year, s.minute);
        footercode::Block expected{};
        // The block starts zeroed, so output shorter than 16 bytes leaves zeros at the end.
        std::memcpy(expected.data(), printed, std::min(expected.size(), std::strlen(printed)));
        EXPECT_EQ(footercode::TimeCode(s), expected) << printed;
    }
}

TEST(KMoxFileSections, FooterCheckAcceptsWrittenFilesAndRefusesEditedOnes)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool opens;
    };
    KMoxTimeStamp edited = kStamp;
    edited.minute = 43;
    // A file opens only when a file id and a matching CreationTime are both present and agree with
    // the footer; the id can also come as a Source string that begins with it. Every other mix is
    // refused, including no identification with a footer after the null record.
    const Case cases[] = {
        {"fileIdAndCreationTime", WrittenFile([](BinaryBuilder& b) { b.Identification(kStamp); }),
         true},
        {"sourceInPlaceOfFileId",
         WrittenFile(
             [](BinaryBuilder& b)
             {
                 // The Source string is the file id bytes followed by extra text, and the text
                 // after the id does not stop the file from opening.
                 const auto id = footercode::MakeFileId(kStamp);
                 b.FieldS("Source", std::string(id.begin(), id.end()) + "tail");
                 b.FieldS("CreationTime", footercode::FormatCreationTime(kStamp));
             }),
         true},
        {"creationTimeEdited",
         WrittenFile(
             [&](BinaryBuilder& b)
             {
                 b.Begin("FileId").R(footercode::MakeFileId(kStamp)).End();
                 // Only the minute differs from the stamp the footer code was made from.
                 b.FieldS("CreationTime", footercode::FormatCreationTime(edited));
             }),
         false},
        {"onlyFileId",
         WrittenFile([](BinaryBuilder& b)
                     { b.Begin("FileId").R(footercode::MakeFileId(kStamp)).End(); }),
         false},
        {"onlyCreationTime",
         WrittenFile([](BinaryBuilder& b)
                     { b.FieldS("CreationTime", footercode::FormatCreationTime(kStamp)); }),
         false},
        {"neitherButBytesAfterTheLastNullRecord", WrittenFile([](BinaryBuilder&) {}), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KMoxFile file;
        EXPECT_EQ(Open(file, c.bytes), c.opens) << file.LastErrorText();
        if (!c.opens)
        {
            // Every refused case reports Corrupted rather than an open or version error.
            EXPECT_EQ(file.LastError(), KMoxFileError::Corrupted);
        }
    }

    const Bytes written = WrittenFile([](BinaryBuilder& b) { b.Identification(kStamp); });
    KMoxFile file;
    ASSERT_TRUE(Open(file, written));
    // The creation time the file reports is the stamp its identification carries.
    EXPECT_EQ(file.CreationTimeStamp(), kStamp);
}

TEST(KMoxFileSections, AFileWithoutIdentificationAndNothingAfterItsNullRecordOpens)
{
    // Version 6100 with no identification and no bytes after the null record has nothing to check,
    // so it opens with a single section even with arrays off.
    BinaryBuilder b;
    b.Header(6100).BeginHeaderExtension(1003, 6100).EndHeaderExtension().FieldI("A", 1).Null();
    const Bytes bytes = b.Take();
    KMoxFile file;
    ASSERT_TRUE(Open(file, bytes, nullptr, false)) << file.LastErrorText();
    EXPECT_EQ(file.SectionCount(), 1);
    EXPECT_EQ(file.ReadIntField("A", 0), 1);
}

TEST(KMoxFileSections, TheFooterWalkFindsLaterSectionsInFileOrder)
{
    // Footer words are in the file's byte order.
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        BinaryBuilder b(bigEndian);
        b.Header(6100).BeginHeaderExtension(1003, 6100).EndHeaderExtension();
        // The footer versions are 6000, 0 and 6100, and they read back below as 6000, 4000 and
        // 6100.
        const std::pair<const char*, std::uint32_t> sections[] = {
            {"first", 6000}, {"second", 0}, {"third", 6100}};
        for (std::size_t s = 0; s < 3; ++s)
        {
            // Each section starts where the previous footer ended. That offset is passed to the
            // section's own footer, and only the first footer is flagged as first.
            const std::size_t start = b.Size();
            b.Identification(kStamp).FieldS("Where", sections[s].first).Null();
            b.Footer(footercode::MakeFooterCode(kStamp), start, s == 0, sections[s].second);
        }
        const Bytes bytes = b.Take();

        KMoxFile file;
        ASSERT_TRUE(Open(file, bytes, nullptr, false)) << file.LastErrorText();
        ASSERT_EQ(file.SectionCount(), 3);
        EXPECT_EQ(file.LastSectionIndex(), 2);
        EXPECT_EQ(file.SectionVersion(0), 6000)
            << "the first footer's version replaces the header's";
        EXPECT_EQ(file.SectionVersion(1), 4000) << "0 in a later footer stands for 4000";
        EXPECT_EQ(file.SectionVersion(2), 6100);
        // An index past the last section gives version 0.
        EXPECT_EQ(file.SectionVersion(3), 0);

        // This is refused because section 0, opened with the file, is still open; the refusal
        // leaves LastError at None.
        EXPECT_FALSE(file.OpenSection(1)) << "section 0 is still open";
        EXPECT_EQ(file.LastError(), KMoxFileError::None);
        const char* expected[] = {"first", "second", "third"};
        for (int s = 0; s < 3; ++s)
        {
            // Closing first is what lets OpenSection move on. Each section then reads its own
            // "Where" and reports its own footer's version.
            file.CloseSection();
            ASSERT_TRUE(file.OpenSection(s)) << s << " " << file.LastErrorText();
            EXPECT_EQ(file.CurrentSectionVersion(), file.SectionVersion(s));
            EXPECT_EQ(file.ReadStringField("Where", ""), expected[s]);
        }
        file.CloseSection();
        // Only indexes 0 to 2 exist.
        EXPECT_FALSE(file.OpenSection(3));
        EXPECT_EQ(file.LastError(), KMoxFileError::SectionDoesNotExist);
        EXPECT_EQ(file.LastErrorText(), "Section does not exist");
    }
}

TEST(KMoxFileSections, VersionCheck)
{
    struct Case
    {
        std::int32_t version;
        bool arrays;
        bool opens;
        const char* message;
    };
    // 7100 needs arrays enabled, and 8000 is refused even with them; 6100 and 5800 open without
    // arrays. The message writes the version's digits as major.minor.patch, so 7100 becomes 7.1.0.
    const Case cases[] = {
        {7100, false, false, "MOX file version 7.1.0 is not supported in this product"},
        {7100, true, true, ""},
        {8000, true, false, "MOX file version 8.0.0 is not supported in this product"},
        {6100, false, true, ""},
        {5800, false, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        BinaryBuilder b;
        // Versions below 6000 carry 3000 in the header, so 5800 is known only from the extension.
        b.Header(c.version >= 6000 ? c.version : 3000);
        b.BeginHeaderExtension(1003, c.version).EndHeaderExtension().FieldI("A", 1).Null();
        const Bytes bytes = b.Take();
        KMoxFile file;
        EXPECT_EQ(Open(file, bytes, nullptr, c.arrays), c.opens);
        // The version and section 0 are recorded even when the open is refused.
        EXPECT_EQ(file.FileVersion(), c.version);
        EXPECT_EQ(file.SectionCount(), 1);
        EXPECT_EQ(file.SectionVersion(0), c.version);
        if (!c.opens)
        {
            EXPECT_EQ(file.LastError(), KMoxFileError::VersionNotSupportedYet);
            EXPECT_EQ(file.LastErrorText(), c.message);
        }
    }
}

TEST(KMoxFileSections, AcceptsBothMagics)
{
    // Either 21-byte magic, trailing NUL included, marks a binary file. With no extension, the
    // version comes from the header.
    for (std::string_view magic : {std::string_view{"Velmora MOX Binary  \0", 21},
                                   std::string_view{"Corvanta MOX Binary \0", 21}})
    {
        BinaryBuilder b;
        b.Header(6100, magic).FieldI("A", 3).Null();
        const Bytes bytes = b.Take();
        KMoxFile file;
        ASSERT_TRUE(Open(file, bytes)) << magic;
        EXPECT_TRUE(file.IsBinary());
        EXPECT_EQ(file.FileVersion(), 6100);
        EXPECT_EQ(file.ReadIntField("A", 0), 3);
    }
}

namespace
{
// Switches for what ExtensionFile writes. The defaults give a full extension at header version
// 1003 with no encryption.
struct ExtensionContent
{
    std::int32_t headerVersion = 1003;
    bool version = true;
    bool camera = true;
    bool stamp = true;
    std::int32_t stampVersion = 1000;
    bool flags = true;
    std::int32_t encryption = 0;
};

Bytes ExtensionFile(const ExtensionContent& c, bool bigEndian = false)
{
    BinaryBuilder b(bigEndian);
    // The extension is the first record after the header: a block of named fields, ending with
    // "Extra" for ReadMore to pick up.
    b.Header(7100).Begin("MOXHeaderExtension").BeginBlock();
    b.FieldI("MOXHeaderVersion", c.headerVersion);
    if (c.version)
        b.FieldI("MOXVersion", 7100);
    b.FieldI("EncryptionType", c.encryption);
    if (c.camera)
    {
        b.Begin("CurrentCameraResolution").BeginBlock();
        b.FieldS("CameraName", "Producer").FieldS("CameraResolutionMode", "Fixed");
        b.Begin("CameraResolutionW").D(640).End().Begin("CameraResolutionH").D(480).End();
        b.EndBlock().End();
    }
    if (c.stamp)
        b.TimeStampBlock(kStamp, c.stampVersion);
    b.FieldS("Creator", "Harbour Tools 3.2");
    if (c.flags)
        b.Begin("OtherFlags")
            .BeginBlock()
            .FieldI("FlagIOPlugin", 1)
            .FieldI("FlagPLE", 1)
            .EndBlock()
            .End();
    b.FieldS("Extra", "for ReadMore");
    b.EndHeaderExtension();
    b.FieldI("A", 1).Null();
    return b.Take();
}

// ReadMore is given the file while it is still inside the extension block, so it can read fields
// the base record leaves alone. Its return value decides whether the open goes on.
class RecordThatReadsMore : public KMoxHeaderInfo
{
public:
    bool ReadMore(KMoxFile& file) override
    {
        extra = file.ReadStringField("Extra", "");
        return result;
    }
    KString extra;
    bool result = true;
};
} // namespace

TEST(KMoxFileHeaderExtension, FillsTheRecordAccordingToItsVersion)
{
    const Bytes bytes = ExtensionFile({});
    KMoxFile file;
    RecordThatReadsMore info;
    ASSERT_TRUE(Open(file, bytes, &info)) << file.LastErrorText();
    // At header version 1003 every part is filled in: the camera resolution, the time stamp, the
    // creator, and both flags from OtherFlags.
    EXPECT_EQ(info.cameraResolution.valid, 1);
    EXPECT_EQ(info.cameraResolution.cameraName, "Producer");
    EXPECT_EQ(info.cameraResolution.resolutionMode, "Fixed");
    EXPECT_EQ(info.cameraResolution.width, 640.0);
    EXPECT_EQ(info.cameraResolution.height, 480.0);
    EXPECT_EQ(info.timeStampValid, 1);
    EXPECT_EQ(info.creationTime, kStamp);
    EXPECT_EQ(info.creator, "Harbour Tools 3.2");
    EXPECT_TRUE(info.customWriter);
    EXPECT_TRUE(info.pleFlag);
    EXPECT_EQ(info.extra, "for ReadMore");
    // Once the extension is read, reading resumes in section 0, so "A" is found there.
    EXPECT_EQ(file.ReadIntField("A", 0), 1) << "section 0 starts after the extension";

    ExtensionContent older;
    older.headerVersion = 1001;
    const Bytes bytes1001 = ExtensionFile(older);
    KMoxFile file1001;
    RecordThatReadsMore info1001;
    ASSERT_TRUE(Open(file1001, bytes1001, &info1001));
    // At version 1001 the camera block is still read, but the time stamp, creator and flags are
    // not, so they keep their defaults.
    EXPECT_EQ(info1001.cameraResolution.valid, 1);
    EXPECT_EQ(info1001.timeStampValid, 0);
    EXPECT_EQ(info1001.creationTime.year, 0);
    EXPECT_TRUE(info1001.creator.IsEmpty());
    EXPECT_FALSE(info1001.customWriter);
    EXPECT_FALSE(info1001.pleFlag);

    ExtensionContent oldStamp;
    oldStamp.stampVersion = 999;
    const Bytes bytesOldStamp = ExtensionFile(oldStamp);
    KMoxFile fileOldStamp;
    KMoxHeaderInfo infoOldStamp;
    ASSERT_TRUE(Open(fileOldStamp, bytesOldStamp, &infoOldStamp));
    // A stamp block of version 999 is not taken as a valid time stamp, while the creator after it
    // is still read.
    EXPECT_EQ(infoOldStamp.timeStampValid, 0);
    EXPECT_EQ(infoOldStamp.creator, "Harbour Tools 3.2");
}

TEST(KMoxFileHeaderExtension, VersionAndEncryptionAreReadWithoutARecord)
{
    ExtensionContent noVersion;
    noVersion.version = false;
    const Bytes bytes = ExtensionFile(noVersion);
    KMoxFile file;
    // Arrays are off here, and the open still succeeds.
    ASSERT_TRUE(Open(file, bytes, nullptr, false)) << file.LastErrorText();
    EXPECT_EQ(file.FileVersion(), 0) << "no MOXVersion reads as version 0, which is accepted";

    ExtensionContent encrypted;
    // Type 1 is a known encryption, so the failure below comes from the missing key block, not
    // from the type.
    encrypted.encryption = 1;
    const Bytes encryptedBytes = ExtensionFile(encrypted);
    KMoxFile encryptedFile;
    KMoxHeaderInfo info;
    EXPECT_FALSE(Open(encryptedFile, encryptedBytes, &info));
    EXPECT_TRUE(encryptedFile.IsEncrypted());
    EXPECT_EQ(encryptedFile.LastError(), KMoxFileError::Corrupted) << "it has no key block";
    EXPECT_NE(encryptedFile.LastErrorText().Find("key block"), KString::npos);
    EXPECT_EQ(info.creator, "Harbour Tools 3.2") << "the header stays readable";

    ExtensionContent unknownCipher;
    // Type 2 is unknown and fails as unsupported, with its own message.
    unknownCipher.encryption = 2;
    const Bytes unknownBytes = ExtensionFile(unknownCipher);
    KMoxFile unknownFile;
    EXPECT_FALSE(Open(unknownFile, unknownBytes));
    EXPECT_EQ(unknownFile.LastError(), KMoxFileError::VersionNotSupportedYet);
    EXPECT_EQ(unknownFile.LastErrorText(), "Encryption type is not supported");
}

TEST(KMoxFileHeaderExtension, ARecordThatFailsToReadMoreFailsTheOpen)
{
    const Bytes bytes = ExtensionFile({});
    KMoxFile file;
    RecordThatReadsMore info;
    info.result = false;
    EXPECT_FALSE(Open(file, bytes, &info));
    EXPECT_EQ(file.LastError(), KMoxFileError::Corrupted);
}

TEST(KMoxFileHeaderExtension, OnlyTheFirstRecordIsLookedAt)
{
    BinaryBuilder b;
    // The extension comes second, after "First", so it is not looked at. The version stays the
    // header's 7100, and the extension record counts as an ordinary field.
    b.Header(7100).FieldI("First", 1);
    b.Begin("MOXHeaderExtension").BeginBlock().FieldI("MOXVersion", 6100).EndBlock().End();
    b.Null();
    const Bytes bytes = b.Take();
    KMoxFile file;
    KMoxHeaderInfo info;
    ASSERT_TRUE(Open(file, bytes, &info));
    EXPECT_EQ(file.FileVersion(), 7100);
    EXPECT_EQ(file.FieldCount(), 2) << "without an extension, section 0 starts after the header";
}
