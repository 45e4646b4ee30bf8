// Password-protected files on the header road: the password reaches the reader through the
// importer; without it the file stays locked with code 9 and its header facts.

#include "MoxWriterTestSupport.h"

#include "container/KMoxFile.h"
#include "core/KMoxHeaderInfo.h"
#include "facts/GatherFileFacts.h"
#include "facts/InformationJson.h"
#include "facts/InformationReport.h"
#include "io/KMoxImporter.h"
#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>

#include <string>

using namespace moxsdk_2012_0;
using moxtest::ScratchDir;

namespace
{

constexpr const char* kPassword = "s3cret pass";

// Writes an encrypted scene whose content is one Definitions block holding a single "Model" object
// type with Count 3. The version is written as given, e.g. 7100, which the facts later report as
// major 7 (7100 / 1000) and minor 1.
std::string WriteLockedScene(const ScratchDir& dir, int version)
{
    const std::string path = dir.File("locked-" + std::to_string(version) + ".mox");
    KMoxFile file;
    file.SetPassword(kPassword);
    EXPECT_TRUE(file.SetEncryptionSettings({1, 256, 1, 4096}));
    KMoxHeaderInfo header;
    header.fileVersionToWrite = version;
    // The password and encryption settings are set on the file before it is created.
    EXPECT_TRUE(file.CreateWithHeader(KString(path), nullptr, true, true, &header));
    file.BeginFieldWrite("Definitions");
    file.BeginBlockWrite();
    file.WriteIntField("Version", 100);
    file.BeginFieldWrite("ObjectType");
    file.WriteString("Model");
    file.BeginBlockWrite();
    file.WriteIntField("Count", 3);
    file.EndBlockWrite();
    file.EndFieldWrite();
    file.EndBlockWrite();
    file.EndFieldWrite();
    file.Close();
    // Checked after Close, so an error raised while closing also fails the test.
    EXPECT_EQ(file.LastError(), KMoxFileError::None) << file.LastErrorText();
    return path;
}

// Each call uses a fresh manager. An empty password stands for no password given.
FileFacts Gather(const std::string& path, const std::string& password)
{
    KMoxObjectManagerPtr manager(KMoxObjectManager::Create());
    FileFactsSource source{path, true};
    source.password = password;
    return GatherFileFacts(*manager, source, true);
}

} // namespace

TEST(EncryptedFiles, OpenWithThePasswordInBothVersions)
{
    ScratchDir dir;
    for (const int version : {7100, 6100})
    {
        const FileFacts facts = Gather(WriteLockedScene(dir, version), kPassword);
        ASSERT_TRUE(facts.opened) << version << ": " << facts.failureText.Str();
        EXPECT_TRUE(facts.encrypted);
        EXPECT_EQ(facts.version[0], version / 1000);
        ASSERT_TRUE(facts.content.has_value());
        ASSERT_EQ(facts.content->size(), 1u);
        // The one content entry is the written object type, with its Count of 3.
        EXPECT_EQ((*facts.content)[0].count, 3);
    }
}

TEST(EncryptedFiles, StayLockedWithCodeNineAndTheirHeaderFacts)
{
    ScratchDir dir;
    const struct
    {
        const char* name;
        int version;
        const char* password;
    } cases[] = {{"no password, version 7", 7100, ""},
                 {"wrong password, version 7", 7100, "s3cret Pass"},
                 {"no password, version 6", 6100, ""},
                 {"wrong password, version 6", 6100, "x"}};
    for (const auto& c : cases)
    {
        const std::string path = WriteLockedScene(dir, c.version);
        const FileFacts facts = Gather(path, c.password);
        EXPECT_FALSE(facts.opened) << c.name;
        EXPECT_EQ(facts.failureCode, static_cast<int>(KMoxImporterStatus::PasswordError)) << c.name;
        EXPECT_TRUE(facts.encrypted) << c.name;
        EXPECT_EQ(facts.version[0], c.version / 1000) << c.name;
        // Without the password the header is still read: version, creator and creation time are
        // known, and only the content is missing.
        EXPECT_EQ(facts.version[1], 1) << c.name;
        EXPECT_EQ(facts.creator, "MOX SDK/MOX Plugins version 2012.0") << c.name;
        EXPECT_TRUE(facts.creationTime.has_value()) << c.name;
        EXPECT_FALSE(facts.content.has_value()) << c.name;

        const std::string json = InformationJsonLine(facts, path).Str();
        // The JSON line carries the same code 9 in its error object, alongside the header facts.
        EXPECT_NE(json.find(R"("ok":false,"error":{"code":9,)"), std::string::npos) << json;
        EXPECT_NE(json.find(R"("encrypted":true)"), std::string::npos) << json;
        EXPECT_NE(json.find(R"("version":[)"), std::string::npos) << json;

        KMoxObjectManagerPtr manager(KMoxObjectManager::Create());
        // The page's report text stays empty for a locked file, even though its facts are known.
        EXPECT_TRUE(BuildInformationReportText(*manager, path, true).text.IsEmpty())
            << "the page shows an empty box for a locked file";
    }
}

TEST(EncryptedFiles, TheImporterReportsPasswordErrorAndOpensOnceGivenThePassword)
{
    ScratchDir dir;
    const std::string path = WriteLockedScene(dir, 7100);
    KMoxObjectManagerPtr manager(KMoxObjectManager::Create());
    KMoxImporter* importer = KMoxImporter::Create(manager.get(), "");
    ASSERT_NE(importer, nullptr);
    // Initialize fails with code 9 and a status text that mentions the password. The header info
    // already shows the file as encrypted.
    EXPECT_FALSE(importer->Initialize(path.c_str(), 0));
    EXPECT_EQ(importer->GetStatus().GetCode(), 9);
    EXPECT_NE(importer->GetStatus().GetText().Find("password"), KString::npos);
    EXPECT_TRUE(importer->QueryHeaderInfo()->encrypted);
    importer->SetPassword(kPassword);
    // The same importer can be initialized again once it has the password.
    EXPECT_TRUE(importer->Initialize(path.c_str(), 0)) << importer->GetStatus().GetText().Str();
    int major = 0, minor = 0, revision = 0;
    importer->QueryFileVersion(major, minor, revision);
    EXPECT_EQ(major, 7);
    // The importer comes from Create and is released through Destroy.
    importer->Destroy();
}

TEST(EncryptedFiles, ADamagedLockedFileIsCorruptedNotAPasswordError)
{
    ScratchDir dir;
    const std::string path = WriteLockedScene(dir, 7100);
    std::vector<std::uint8_t> bytes = moxtest::ReadFileBytes(path);
    // Flips one bit ten bytes before the end. With the right password the file must then fail with
    // code 0 rather than 9, so damage is told apart from a wrong password.
    bytes[bytes.size() - 10] ^= 1;
    moxtest::WriteFileBytes(path, bytes);
    const FileFacts facts = Gather(path, kPassword);
    EXPECT_FALSE(facts.opened);
    EXPECT_EQ(facts.failureCode, 0) << facts.failureText.Str();
}
