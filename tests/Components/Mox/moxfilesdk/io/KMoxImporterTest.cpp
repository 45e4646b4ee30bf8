/*
 * Tests for KMoxImporter that write .mox scenes into a scratch directory, or register a scripted
 * fake reader, and check what Initialize, the queries and Import report. The fake reader reads the
 * global fakeScript on every call, so a test can change the reported version between calls and
 * count how many readers were created and how often the take list was read. The checks cover
 * version mapping, refusal of unknown majors, empty inputs, index bounds, null outputs, and
 * version-dependent camera data. They also check that a second Initialize clears everything
 * learned from the first file, that a stream is only read, and how the non-blocking import worker
 * ends and is waited for.
 */
#include "MoxSceneFiles.h"

#include "container/KMoxFile.h"
#include "core/KMoxAxisConvention.h"
#include "core/KMoxContentCounts.h"
#include "core/KMoxDocumentInfo.h"
#include "core/KMoxHeaderInfo.h"
#include "core/KMoxLengthUnit.h"
#include "core/KMoxTakeSummary.h"
#include "io/KMoxFileReader.h"
#include "io/KMoxFormatRegistry.h"
#include "io/KMoxImporter.h"
#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace moxsdk_2012_0;
using namespace moxtest;

namespace
{

// The status text expected whenever the importer finds no usable reader for a file or cannot open
// it.
constexpr const char* kCorrupted = "Corrupted or invalid file.";

// A reader registered for the extension "fake": it opens anything and reports the version
// and nativeness the test sets, so that the importer's own checks can be reached.
struct FakeReaderScript
{
    // Reset to these defaults by RegisterFake. major is what QueryVersion reports, created counts
    // factory calls, and takeListReads counts ReadTakeList calls.
    int major = 8;
    int created = 0;
    int takeListReads = 0;
};
FakeReaderScript fakeScript;

class FakeReader final : public KMoxFileReader
{
public:
    using KMoxFileReader::KMoxFileReader;
    void QueryVersion(int& major, int& minor, int& revision) override
    {
        // Reads fakeScript at call time, so a test that changes fakeScript.major before the next
        // Initialize changes what the importer sees.
        major = fakeScript.major;
        minor = 0;
        revision = 0;
    }
    // Every open call succeeds whatever the path or stream, so no real file named "scene.fake" is
    // needed.
    bool OpenForHeader(const KString&, int) override { return open_ = true; }
    bool OpenStream(KMoxStream*) override { return open_ = true; }
    bool OpenPath(const KString&) override { return open_ = true; }
    void CloseFile() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    bool ReadTakeList(bool) override
    {
        ++fakeScript.takeListReads;
        return true;
    }
    KMoxDocumentInfo* GetSceneInfo() override { return nullptr; }
    // takes_ is never filled, so a native fake reader always yields an empty take list.
    const std::vector<KMoxTakeSummary*>& GetTakeList() override { return takes_; }

private:
    bool open_ = false;
    std::vector<KMoxTakeSummary*> takes_;
};

// Registered as the reader factory. It ignores the importer and the third argument, counts the
// call in fakeScript.created and gives the new reader the id it was passed.
KMoxFileReader* CreateFakeReader(KMoxObjectManager& manager, KMoxImporter&, std::int32_t,
                                 std::int32_t id)
{
    ++fakeScript.created;
    return new FakeReader(manager, id);
}

// Format description callback; one instantiation per nativeness. The arrays are static and
// null-terminated, so the pointers returned stay valid after the call, and NativeFormat returns a
// byte of 1 or 0.
template <bool Native> const void* FakeReaderInfo(std::int32_t kind, std::int32_t)
{
    static const char* const extensions[] = {"fake", nullptr};
    static const char* const descriptions[] = {"Fake reader", nullptr};
    static const std::uint8_t native = Native ? 1 : 0;
    switch (kind)
    {
    case KMoxFormatInfoKind::Extensions:
        return extensions;
    case KMoxFormatInfoKind::Descriptions:
        return descriptions;
    case KMoxFormatInfoKind::NativeFormat:
        return &native;
    default:
        return nullptr;
    }
}

class Importer : public ::testing::Test
{
protected:
    // EXPECT_TRUE is used instead of ASSERT_TRUE because gtest's ASSERT macros only work in
    // functions returning void; if Create fails, the dereference on the next line still runs.
    ImporterPtr Make()
    {
        ImporterPtr importer(KMoxImporter::Create(manager.get(), ""));
        EXPECT_TRUE(importer);
        importer->SetReadGlobalSettings(true);
        return importer;
    }

    // Clears the script counters before registering and returns the first reader id assigned,
    // which tests pass to Initialize to select the fake reader explicitly.
    int RegisterFake(bool native)
    {
        fakeScript = {};
        return manager->GetFormatRegistry()
            ->RegisterReaders(&CreateFakeReader,
                              native ? &FakeReaderInfo<true> : &FakeReaderInfo<false>)
            .firstId;
    }

    ManagerPtr manager{KMoxObjectManager::Create()};
    ScratchDir dir;
};

// Stored versions encode major, minor and revision in thousands, hundreds and units. For example
// 7201 reports 7.2.1 and 900 reports 0.9.0, but any major from 1 to 4 is reported as 5.0.0 with
// minor and revision dropped. Each case is written once per encoding to the same path.
TEST_F(Importer, FileVersionReportsMajorsOneToFourAsFive)
{
    const struct
    {
        const char* name;
        int stored;
        int major, minor, revision;
    } cases[] = {
        {"major 0", 900, 0, 9, 0},  {"major 1", 1200, 5, 0, 0},   {"major 2", 2300, 5, 0, 0},
        {"major 3", 3000, 5, 0, 0}, {"major 4", 4101, 5, 0, 0},   {"major 5", 5801, 5, 8, 1},
        {"major 6", 6100, 6, 1, 0}, {"major 7.0", 7000, 7, 0, 0}, {"major 7.2", 7201, 7, 2, 1},
    };
    for (const auto& c : cases)
    {
        for (const Encoding encoding : kEncodings)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + EncodingName(encoding));
            const std::string path = dir.File("version.mox");
            WriteScene(path, {c.stored, encoding, false, {}}, {});
            const ImporterPtr importer = Make();
            ASSERT_TRUE(importer->Initialize(path.c_str(), 0))
                << importer->GetStatus().GetText().Data();
            int major = -1, minor = -1, revision = -1;
            EXPECT_TRUE(importer->QueryFileVersion(major, minor, revision));
            EXPECT_EQ(major, c.major);
            EXPECT_EQ(minor, c.minor);
            EXPECT_EQ(revision, c.revision);
        }
    }
}

// A major-8 file has no reader at all, so Initialize fails with the Corrupted status rather than
// the version-not-supported one.
TEST_F(Importer, Major8FileFindsNoReader)
{
    for (const Encoding encoding : kEncodings)
    {
        SCOPED_TRACE(EncodingName(encoding));
        const std::string path = dir.File("future.mox");
        WriteScene(path, {8000, encoding, false, {}},
                   [](KMoxFile& f) {
                       WriteTakes(f, std::nullopt, {{"Take", "", std::nullopt}});
                   });
        const ImporterPtr importer = Make();
        EXPECT_FALSE(importer->Initialize(path.c_str(), 0));
        EXPECT_EQ(importer->GetStatus().GetCodeAs<KMoxImporterStatus>(), KMoxImporterStatus::Corrupted);
        EXPECT_EQ(importer->GetStatus().GetText(), kCorrupted);
        // The take query tries again and fails the same way.
        EXPECT_EQ(importer->GetTakeCount(), 0);
        EXPECT_EQ(importer->GetStatus().GetText(), kCorrupted);
    }
}

// When a native reader itself reports major 8, the importer refuses it with
// VersionNotSupportedYet. After the major is lowered to 7, passing -1 as the reader id makes the
// importer pick the fake reader by the "fake" extension, and the empty take list is read exactly
// once.
TEST_F(Importer, NativeReaderDeliveringMajor8IsRefused)
{
    const int fake = RegisterFake(true);
    fakeScript.major = 8;
    const ImporterPtr importer = Make();
    EXPECT_FALSE(importer->Initialize("scene.fake", fake));
    EXPECT_EQ(importer->GetStatus().GetCodeAs<KMoxImporterStatus>(), KMoxImporterStatus::VersionNotSupportedYet);
    EXPECT_EQ(importer->GetStatus().GetText(),
              "MOX File version 8 is not supported in this product");

    fakeScript.major = 7;
    EXPECT_TRUE(importer->Initialize("scene.fake", -1)) << "detected from the extension";
    EXPECT_EQ(importer->GetTakeCount(), 0);
    EXPECT_EQ(fakeScript.takeListReads, 1);
}

// A non-native reader is accepted even at major 9, and the take list, scene info and current take
// are all empty without ReadTakeList ever being called.
TEST_F(Importer, NonNativeReaderIsNotAskedForTakes)
{
    const int fake = RegisterFake(false);
    fakeScript.major = 9;
    const ImporterPtr importer = Make();
    ASSERT_TRUE(importer->Initialize("scene.fake", fake));
    EXPECT_EQ(importer->GetTakeCount(), 0);
    EXPECT_EQ(importer->GetTakeSummary(0), nullptr);
    EXPECT_EQ(importer->GetSceneInfo(), nullptr);
    EXPECT_TRUE(importer->GetCurrentTakeName().IsEmpty());
    EXPECT_EQ(fakeScript.takeListReads, 0);
}

// Empty and null paths, and a null stream, all fail with NoFileName before any reader is created,
// as fakeScript.created staying 0 shows.
TEST_F(Importer, EmptyPathFailsWithCode6AndCreatesNoReader)
{
    const int fake = RegisterFake(true);
    const ImporterPtr importer = Make();
    for (const char* path : {"", static_cast<const char*>(nullptr)})
    {
        EXPECT_FALSE(importer->Initialize(path, fake));
        EXPECT_EQ(importer->GetStatus().GetCodeAs<KMoxImporterStatus>(), KMoxImporterStatus::NoFileName);
        EXPECT_EQ(importer->GetStatus().GetText(),
                  "Uninitialized filename, use method Initialize(char* pFilename) first");
    }
    EXPECT_FALSE(importer->InitializeFromStream(nullptr));
    EXPECT_EQ(importer->GetStatus().GetCodeAs<KMoxImporterStatus>(), KMoxImporterStatus::NoFileName);
    EXPECT_EQ(fakeScript.created, 0);
}

// With two takes, only indices 0 and 1 return a summary; -1 and 2 return null.
TEST_F(Importer, TakeSummaryOutsideTheListIsNone)
{
    const std::string path = dir.File("takes.mox");
    WriteScene(path, {},
               [](KMoxFile& f) {
                   WriteTakes(f, std::nullopt, {{"A", "", std::nullopt}, {"B", "", std::nullopt}});
               });
    const ImporterPtr importer = Make();
    ASSERT_TRUE(importer->Initialize(path.c_str(), 0));
    ASSERT_EQ(importer->GetTakeCount(), 2);
    EXPECT_EQ(importer->GetTakeSummary(-1), nullptr);
    EXPECT_EQ(importer->GetTakeSummary(2), nullptr);
    ASSERT_NE(importer->GetTakeSummary(1), nullptr);
    EXPECT_EQ(importer->GetTakeSummary(1)->name, "B");
}

// A version-5 file defines no time mode, so QueryTimeMode fails and leaves the output at 11. Every
// query given a null output fails, while QueryContentCounts with a real output succeeds and
// reports no items.
TEST_F(Importer, QueriesWithoutOutputsFailAndVersion5DefinesNoTimeMode)
{
    const std::string path = dir.File("v5.mox");
    WriteScene(path, {5800, Encoding::Binary, false, {}},
               [](KMoxFile& f)
               {
                   Block(f, "Objects",
                         [](KMoxFile& o) {
                             WriteGlobalSettings(o, {2, 1, 1, -1, 0, 1, 10.0, 4}, true);
                         });
               });
    const ImporterPtr importer = Make();
    ASSERT_TRUE(importer->Initialize(path.c_str(), 0));
    TimeMode mode = 11;
    EXPECT_FALSE(importer->QueryTimeMode(&mode));
    EXPECT_EQ(mode, 11);
    EXPECT_FALSE(importer->QueryTimeMode(nullptr));
    KMoxLengthUnit unit(1.0, 1.0);
    KMoxAxisConvention axis;
    EXPECT_FALSE(importer->QueryAxisAndUnit(nullptr, &unit));
    EXPECT_FALSE(importer->QueryAxisAndUnit(&axis, nullptr));
    EXPECT_FALSE(importer->QueryContentCounts(nullptr));
    KMoxContentCounts counts;
    EXPECT_TRUE(importer->QueryContentCounts(&counts));
    EXPECT_EQ(counts.ItemCount(), 0);
}

// The same camera block is written for each version, but it is reported only for 5800 and 6100.
// For 7100 the query returns false, the outputs stay as they were (empty name, width 0) and the
// header's valid flag is 0.
TEST_F(Importer, CameraResolutionOnlyFromVersion5And6Readers)
{
    KMoxCameraResolution camera;
    camera.valid = 1;
    camera.cameraName = "Producer Perspective";
    camera.resolutionMode = "Custom";
    camera.width = 1920;
    camera.height = 1080;
    for (const int version : {5800, 6100, 7100})
    {
        SCOPED_TRACE(version);
        const std::string path = dir.File("camera.mox");
        SceneOptions options{version, Encoding::Binary, false, {}};
        options.camera = camera;
        WriteScene(path, options, {});
        const ImporterPtr importer = Make();
        ASSERT_TRUE(importer->Initialize(path.c_str(), 0));
        KString name, mode;
        double width = 0, height = 0;
        const bool valid = importer->QueryCameraResolution(name, mode, width, height);
        EXPECT_EQ(valid, version < 7000);
        EXPECT_EQ(importer->QueryHeaderInfo()->cameraResolution.valid, valid ? 1 : 0);
        if (valid)
        {
            EXPECT_EQ(name, "Producer Perspective");
            EXPECT_EQ(mode, "Custom");
            EXPECT_EQ(width, 1920);
            EXPECT_EQ(height, 1080);
        }
        else
        {
            EXPECT_TRUE(name.IsEmpty());
            EXPECT_EQ(width, 0);
        }
    }
}

// The first file carries a title in its header, a Model definition count and one take. The second
// is a bare version-7100 file written directly, with one section and none of these.
TEST_F(Importer, SecondInitializeDiscardsTheFirstFilesFacts)
{
    const std::string first = dir.File("first.mox");
    SceneOptions options;
    options.headerFields = [](KMoxFile& h)
    {
        h.BeginFieldWrite("SceneInfo");
        h.WriteString("SceneInfo::GlobalInfo");
        h.WriteString("UserData");
        h.BeginBlockWrite();
        h.WriteStringField("Type", "UserData");
        Block(h, "MetaData", [](KMoxFile& m) { m.WriteStringField("Title", "First"); });
        h.EndBlockWrite();
        h.EndFieldWrite();
    };
    WriteScene(first, options,
               [](KMoxFile& f)
               {
                   WriteDefinitions(f, {{"Model", 2}});
                   WriteTakes(f, "Walk", {{"Walk", "", std::nullopt}});
               });
    // The second file has no header extension, no takes and no counts.
    const std::string second = dir.File("second.mox");
    {
        KMoxFile file;
        ASSERT_TRUE(file.Create(KString(second), nullptr, 7100, true));
        ASSERT_TRUE(file.BeginSection());
        file.WriteIntField("Payload", 1);
        file.Close();
        ASSERT_EQ(file.LastError(), KMoxFileError::None) << file.LastErrorText();
    }
    // Re-initializing with either a valid bare file (which opens) or a missing one (which fails)
    // must drop the first file's takes, scene info, current take, header fields and counts.
    for (const std::string& next : {second, dir.File("missing.mox")})
    {
        SCOPED_TRACE(next);
        const ImporterPtr importer = Make();
        ASSERT_TRUE(importer->Initialize(first.c_str(), 0));
        ASSERT_EQ(importer->GetTakeCount(), 1);
        ASSERT_NE(importer->GetSceneInfo(), nullptr);
        EXPECT_EQ(importer->GetSceneInfo()->title, "First");
        EXPECT_FALSE(importer->QueryHeaderInfo()->creator.IsEmpty());

        const bool opened = importer->Initialize(next.c_str(), 0);
        EXPECT_EQ(opened, next == second);
        EXPECT_EQ(importer->GetTakeCount(), 0);
        EXPECT_EQ(importer->GetSceneInfo(), nullptr);
        EXPECT_TRUE(importer->GetCurrentTakeName().IsEmpty());
        const KMoxHeaderInfo* header = importer->QueryHeaderInfo();
        EXPECT_TRUE(header->creator.IsEmpty());
        EXPECT_EQ(header->creationTime.year, 0);
        KMoxContentCounts counts;
        EXPECT_TRUE(importer->QueryContentCounts(&counts));
        EXPECT_EQ(counts.ItemCount(), 0);
    }
}

// The stream keeps a pointer to the bytes before ownership moves to the importer. Comparing its
// contents with the original bytes afterwards shows the import wrote nothing to it.
TEST_F(Importer, StreamIsReadAndNeverWrittenTo)
{
    const std::string path = dir.File("stream.mox");
    WriteScene(path, {6100, Encoding::Binary, false, {}},
               [](KMoxFile& f) {
                   WriteTakes(f, "Run", {{"Walk", "", std::nullopt}, {"Run", "", std::nullopt}});
               });
    const auto bytes = ReadFileBytes(path);
    auto stream = std::make_unique<FaultyMemoryStream>(bytes);
    FaultyMemoryStream* view = stream.get();
    const ImporterPtr importer = Make();
    ASSERT_TRUE(importer->InitializeFromStream(std::move(stream)))
        << importer->GetStatus().GetText().Data();
    int major = 0, minor = 0, revision = 0;
    importer->QueryFileVersion(major, minor, revision);
    EXPECT_EQ(major, 6);
    EXPECT_EQ(importer->GetTakeCount(), 2);
    // The current take comes from the first argument to WriteTakes, "Run", not from the first take
    // in the list.
    EXPECT_EQ(importer->GetCurrentTakeName(), "Run");
    EXPECT_EQ(view->Bytes(), bytes);
}

// Polls until the worker has ended; the importer must not be used meanwhile.
bool WaitForImport(KMoxImporter& importer, bool& result)
{
    // IsImporting returns true while the worker runs; once it returns false, result holds the
    // worker's outcome, so polling every millisecond until then yields the final result.
    while (importer.IsImporting(result))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return result;
}

TEST_F(Importer, ImportOfADocumentFailsClearly)
{
    const std::string path = dir.File("scene.mox");
    WriteScene(path, {},
               [](KMoxFile& f) {
                   WriteTakes(f, std::nullopt, {{"A", "", std::nullopt}});
               });
    const ImporterPtr importer = Make();
    ASSERT_TRUE(importer->Initialize(path.c_str(), 0));
    // A blocking Import with a null document fails and sets a real status code (not -1) with some
    // text; the non-blocking run below must end with the same text.
    EXPECT_FALSE(importer->Import(nullptr, false));
    EXPECT_NE(importer->GetStatus().GetCode(), -1);
    const KString blockingText = importer->GetStatus().GetText();
    EXPECT_FALSE(blockingText.IsEmpty());

    bool result = true;
    // Before any import has run, IsImporting reports false and does not touch result.
    EXPECT_FALSE(importer->IsImporting(result)) << "nothing runs yet";
    EXPECT_TRUE(result) << "left alone when nothing ran";

    // A non-blocking Import returns true because the worker started; the import's own failure
    // shows only in the value WaitForImport returns.
    ASSERT_TRUE(importer->Import(nullptr, true));
    EXPECT_FALSE(WaitForImport(*importer, result));
    EXPECT_EQ(importer->GetStatus().GetText(), blockingText);
    EXPECT_EQ(importer->GetTakeCount(), 1) << "the importer stays usable";
}

// Even after Initialize failed on a missing file, a non-blocking Import starts a worker that opens
// the path itself. Before the file exists it fails with the Corrupted text; once the file is
// written, the worker gets past opening and the reported major is 7.
TEST_F(Importer, NonBlockingImportWithoutAnOpenFileReopensOnTheWorker)
{
    const std::string path = dir.File("late.mox");
    const ImporterPtr importer = Make();
    EXPECT_FALSE(importer->Initialize(path.c_str(), 0));
    bool result = true;
    ASSERT_TRUE(importer->Import(nullptr, true));
    EXPECT_FALSE(WaitForImport(*importer, result));
    EXPECT_EQ(importer->GetStatus().GetText(), kCorrupted);
    // The file appears later; the worker opens it itself and gets as far as reading.
    WriteScene(path, {}, {});
    ASSERT_TRUE(importer->Import(nullptr, true));
    EXPECT_FALSE(WaitForImport(*importer, result));
    EXPECT_NE(importer->GetStatus().GetText(), kCorrupted);
    int major = 0, minor = 0, revision = 0;
    importer->QueryFileVersion(major, minor, revision);
    EXPECT_EQ(major, 7);
}

TEST_F(Importer, DestroyWhileImportingWaitsForTheWorker)
{
    const std::string path = dir.File("busy.mox");
    WriteScene(path, {},
               [](KMoxFile& f) {
                   WriteTakes(f, std::nullopt, {{"A", "", std::nullopt}});
               });
    // Each pass starts a non-blocking import and then destroys the importer at once, once with a
    // file open and once without, and expects destruction to return normally while the worker may
    // still be running.
    for (const bool initialized : {true, false})
    {
        SCOPED_TRACE(initialized ? "after Initialize" : "without an open file");
        ImporterPtr importer = Make();
        if (initialized)
            ASSERT_TRUE(importer->Initialize(path.c_str(), 0));
        else
            EXPECT_FALSE(importer->Initialize(dir.File("missing.mox").c_str(), 0));
        ASSERT_TRUE(importer->Import(nullptr, true));
        importer.reset();
    }
}

} // namespace
