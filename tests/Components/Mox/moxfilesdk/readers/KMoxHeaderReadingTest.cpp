/*
 * Checks what an importer learns from a scene file's header alone: axis, unit and time mode from
 * the global settings, content counts, takes and the current take, take files, scene info and
 * thumbnails, the file version and creator, and the status when a file cannot be opened. Each test
 * builds a scene in a scratch folder with the WriteScene helpers, opens it through the fixture's
 * Open and compares the query results with a table of cases. Most cases run once per encoding in
 * kEncodings, with SCOPED_TRACE naming the case and the encoding so a failure shows which one. The
 * same scratch file name is written again for each iteration. Some tests compare the file's bytes
 * before and after an import, to prove when an importer does or does not write to the file it
 * reads.
 */
#include "MoxSceneFiles.h"
#include "MoxThumbnailScenes.h"

#include "container/KMoxFile.h"
#include "core/KMoxAxisConvention.h"
#include "core/KMoxContentCounts.h"
#include "core/KMoxDocumentInfo.h"
#include "core/KMoxHeaderInfo.h"
#include "core/KMoxLengthUnit.h"
#include "core/KMoxTakeSummary.h"
#include "core/KMoxThumbnail.h"
#include "io/KMoxImporter.h"
#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace moxsdk_2012_0;
using namespace moxtest;

namespace
{

using Items = std::vector<std::pair<std::string, int>>;

// Used as the unit of take time spans: the takes below run from 0 to kSecond and from kSecond to 3
// * kSecond.
constexpr std::int64_t kSecond = 46186158000;

// Each test gets one object manager and one scratch folder. Every importer that Open returns is
// created from that manager and is a local of the test body, so it is destroyed before the
// fixture's members.
class HeaderReading : public ::testing::Test
{
protected:
    // An importer in header mode, opened on path with format 0 as the property page does.
    ImporterPtr Open(const std::string& path, bool globals = true, bool counts = true,
                     bool readOnly = false)
    {
        // ASSERT_* cannot be used in a function that returns a value, so failures here are
        // recorded with EXPECT_* and the test goes on.
        ImporterPtr importer(KMoxImporter::Create(manager.get(), ""));
        EXPECT_TRUE(importer);
        // These switches are set before Initialize so they apply to the header read that
        // Initialize performs. For example, with counts off, QueryContentCounts later reports no
        // items.
        importer->SetReadOnly(readOnly);
        importer->SetReadGlobalSettings(globals);
        importer->SetReadContentCounts(counts);
        // On failure, the importer's status text is streamed into the message so the reason shows
        // in the test log.
        EXPECT_TRUE(importer->Initialize(path.c_str(), 0))
            << importer->GetStatus().GetText().Data();
        return importer;
    }

    // Walks ItemAt from index 0 until it returns false, keeping each name and count in the order
    // the importer gives them. Duplicate names stay separate items, so the definitions Model 2,
    // Model 3, Material 1 give three pairs, not two.
    static Items CountsOf(const KMoxImporter& importer)
    {
        KMoxContentCounts counts;
        EXPECT_TRUE(importer.QueryContentCounts(&counts));
        Items items;
        KString name;
        int count = 0;
        for (int i = 0; counts.ItemAt(i, name, count); ++i)
            items.emplace_back(std::string(name.View()), count);
        return items;
    }

    ManagerPtr manager{KMoxObjectManager::Create()};
    ScratchDir dir;
};

// Where a test file keeps its "GlobalSettings" object.
enum class Place
{
    // Written as a field of the scene's top level.
    TopLevel,
    // Written inside an "Objects" block.
    InsideObjects,
    // No settings at all: WriteSettingsAt matches none of its branches and writes nothing.
    Nowhere,
    // A top-level "GlobalSettings" field without its block.
    EmptyField,
};

// Writes the settings where place says. version6 is passed on so WriteGlobalSettings uses the
// older layout; callers set it for versions below 7000.
void WriteSettingsAt(KMoxFile& f, Place place, const GlobalSettingsValues& values, bool version6)
{
    if (place == Place::TopLevel)
        WriteGlobalSettings(f, values, version6);
    else if (place == Place::InsideObjects)
        Block(f, "Objects", [&](KMoxFile& o) { WriteGlobalSettings(o, values, version6); });
    else if (place == Place::EmptyField)
    {
        // The field is opened and closed with no values and no block, so a reader finds the name
        // but no settings inside it.
        f.BeginFieldWrite("GlobalSettings");
        f.EndFieldWrite();
    }
}

// The table pins where each version is read from. 7100 is read only at the top level, while 7000
// and 6100 are read only inside Objects. 5800 is never read, and neither is any file when global
// settings are not asked for. If the settings are not read, the axis and unit queries still
// succeed and give the defaults, and the time mode query fails.
TEST_F(HeaderReading, GlobalSettingsAreLookedForWhereTheVersionKeepsThem)
{
    // Every stored value differs from the defaults (scale 100 against 1.0, Frames50 against no
    // mode), so the test can tell a read from a fallback.
    const GlobalSettingsValues stored{2, 1, 1, -1, 0, 1, 100.0, TimeModes::Frames50};
    const struct
    {
        const char* name;
        int version;
        Place place;
        bool askedFor;
        bool read;
    } cases[] = {
        {"7.1 at top level", 7100, Place::TopLevel, true, true},
        {"7.0 inside Objects", 7000, Place::InsideObjects, true, true},
        {"7.1 only inside Objects", 7100, Place::InsideObjects, true, false},
        {"7.0 only at top level", 7000, Place::TopLevel, true, false},
        {"6.1 inside Objects", 6100, Place::InsideObjects, true, true},
        {"6.1 only at top level", 6100, Place::TopLevel, true, false},
        {"7.1 without global settings", 7100, Place::Nowhere, true, false},
        {"7.1 with a global settings field but no block", 7100, Place::EmptyField, true, false},
        {"7.1 not asked for", 7100, Place::TopLevel, false, false},
        {"6.1 not asked for", 6100, Place::InsideObjects, false, false},
        {"5.8 inside Objects", 5800, Place::InsideObjects, true, false},
    };
    for (const auto& c : cases)
    {
        for (const Encoding encoding : kEncodings)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + EncodingName(encoding));
            const std::string path = dir.File("settings.mox");
            // The 7000 case writes the version-7 layout inside Objects, because version6 is true
            // only below 7000.
            WriteScene(path, {c.version, encoding, false, {}},
                       [&](KMoxFile& f) { WriteSettingsAt(f, c.place, stored, c.version < 7000); });
            const ImporterPtr importer = Open(path, c.askedFor);
            // The axis and unit start at values that are neither stored nor default. In both
            // branches they are overwritten, so QueryAxisAndUnit always fills them and returns
            // true here.
            KMoxAxisConvention axis = KMoxAxisConvention::AxisZUpRightHanded;
            KMoxLengthUnit unit(2.54, 1.0);
            ASSERT_TRUE(importer->QueryAxisAndUnit(&axis, &unit));
            // -1 is a marker. When the mode is not read, QueryTimeMode returns false and must
            // leave it untouched.
            TimeMode mode = -1;
            const bool hasMode = importer->QueryTimeMode(&mode);
            if (c.read)
            {
                // FromFields takes the six axis fields in the order they were stored: 2, 1, 1, -1,
                // 0, 1.
                EXPECT_EQ(axis, KMoxAxisConvention::FromFields(2, 1, 1, -1, 0, 1));
                EXPECT_EQ(unit.GetScaleFactor(), 100.0);
                EXPECT_TRUE(hasMode);
                EXPECT_EQ(mode, TimeModes::Frames50);
            }
            else
            {
                EXPECT_EQ(axis, KMoxAxisConvention::AxisYUpRightHanded);
                EXPECT_EQ(unit.GetScaleFactor(), 1.0);
                EXPECT_FALSE(hasMode);
                EXPECT_EQ(mode, -1);
            }
        }
    }
}

TEST_F(HeaderReading, StoredTimeModeZeroGivesTheGlobalMode)
{
    // Default settings values are written at the place each version is read from. The query
    // succeeds and reports Frames30 rather than failing.
    for (const int version : {7100, 6100})
    {
        SCOPED_TRACE(version);
        const std::string path = dir.File("mode0.mox");
        WriteScene(path, {version, Encoding::Binary, false, {}},
                   [&](KMoxFile& f)
                   {
                       WriteSettingsAt(f, version < 7000 ? Place::InsideObjects : Place::TopLevel,
                                       {}, version < 7000);
                   });
        TimeMode mode = -1;
        EXPECT_TRUE(Open(path)->QueryTimeMode(&mode));
        EXPECT_EQ(mode, TimeModes::Frames30);
    }
}

// In version 7, counts come from the definitions only, in file order, with duplicates kept. In
// version 6 the summary then adds its kinds in the order Model, Device, Character, Actor,
// Constraint, Media. Kinds with a zero count are skipped, and so is any kind that already has a
// positive definition. A positive "Video" definition counts as Media. For example, Model 0 with
// summary Model 5 gives Model 0 and then Model 5. Version 5 gives no counts, and neither does a
// file where counts are not asked for.
TEST_F(HeaderReading, ContentCountsFromDefinitionsCompletedFromTheSummaryForVersion6)
{
    const struct
    {
        const char* name;
        int version;
        Items definitions;
        std::optional<SummaryCounts> summary;
        bool askedFor;
        Items expected;
    } cases[] = {
        {"duplicate object types stay apart",
         7100,
         {{"Model", 2}, {"Model", 3}, {"Material", 1}},
         std::nullopt,
         true,
         {{"Model", 2}, {"Model", 3}, {"Material", 1}}},
        {"summary adds the missing model count after the definitions",
         6100,
         {{"Material", 1}},
         SummaryCounts{3, 0, 0, 0, 0, 0},
         true,
         {{"Material", 1}, {"Model", 3}}},
        {"summary kinds in their fixed order",
         6100,
         {},
         SummaryCounts{1, 2, 3, 4, 5, 6},
         true,
         {{"Model", 1},
          {"Device", 2},
          {"Character", 3},
          {"Actor", 4},
          {"Constraint", 5},
          {"Media", 6}}},
        {"a positive definition wins",
         6100,
         {{"Model", 2}},
         SummaryCounts{5, 0, 0, 0, 0, 0},
         true,
         {{"Model", 2}}},
        {"a zero definition is completed",
         6100,
         {{"Model", 0}},
         SummaryCounts{5, 0, 0, 0, 0, 0},
         true,
         {{"Model", 0}, {"Model", 5}}},
        {"video stands for media",
         6100,
         {{"Video", 2}},
         SummaryCounts{0, 0, 0, 0, 0, 4},
         true,
         {{"Video", 2}}},
        {"zero video does not",
         6100,
         {{"Video", 0}},
         SummaryCounts{0, 0, 0, 0, 0, 4},
         true,
         {{"Video", 0}, {"Media", 4}}},
        {"version 7 ignores the summary",
         7100,
         {{"Material", 1}},
         SummaryCounts{3, 0, 0, 0, 0, 0},
         true,
         {{"Material", 1}}},
        {"version 5 gives no counts", 5800, {{"Model", 2}}, std::nullopt, true, {}},
        {"not asked for", 7100, {{"Model", 2}}, std::nullopt, false, {}},
    };
    for (const auto& c : cases)
    {
        for (const Encoding encoding : kEncodings)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + EncodingName(encoding));
            const std::string path = dir.File("counts.mox");
            WriteScene(path, {c.version, encoding, false, {}},
                       [&](KMoxFile& f)
                       {
                           WriteDefinitions(f, c.definitions);
                           // The summary is written only for cases that carry one. The version-7
                           // case writes one too, to show it is ignored.
                           if (c.summary)
                               WriteSummary(f, *c.summary, {});
                       });
            // Global settings stay on. Only the counts switch varies with the case.
            EXPECT_EQ(CountsOf(*Open(path, true, c.askedFor)), c.expected);
        }
    }
}

// The current take is the take that the current field names. When that name matches no take, or
// the field is missing, it is the first take's name. With no takes it is empty. For every take,
// both the local and the reference span equal the written start and stop, and importName equals
// name. The cases run for version 7 and version 6 alike.
TEST_F(HeaderReading, TakesAndTheCurrentTake)
{
    // The TakeData fields, in order, are name, comments, an optional take file name, and the local
    // start and stop.
    const TakeData walk{"Walk", "slow", std::nullopt, KTime(0), KTime(kSecond)};
    const TakeData run{"Run", "", std::nullopt, KTime(kSecond), KTime(3 * kSecond)};
    // An unnamed first take with no current field makes the current name empty. This shows that
    // the empty name is taken as it is, not skipped.
    const TakeData unnamed{"", "", std::nullopt, KTime(0), KTime(0)};
    const struct
    {
        const char* name;
        bool hasTakes;
        std::optional<std::string> current;
        std::vector<TakeData> takes;
        const char* expectedCurrent;
    } cases[] = {
        {"current names a take", true, "Run", {walk, run}, "Run"},
        {"current names no take", true, "Fly", {walk, run}, "Walk"},
        {"no current field", true, std::nullopt, {walk, run}, "Walk"},
        {"no take fields", true, "Walk", {}, ""},
        {"no takes field", false, std::nullopt, {}, ""},
        {"an empty take name still counts", true, std::nullopt, {unnamed, run}, ""},
    };
    for (const int version : {7100, 6100})
    {
        for (const auto& c : cases)
        {
            for (const Encoding encoding : kEncodings)
            {
                SCOPED_TRACE(std::string(c.name) + ", " + EncodingName(encoding) + ", " +
                             std::to_string(version));
                const std::string path = dir.File("takes.mox");
                WriteScene(path, {version, encoding, false, {}},
                           [&](KMoxFile& f)
                           {
                               if (c.hasTakes)
                                   WriteTakes(f, c.current, c.takes);
                           });
                const ImporterPtr importer = Open(path);
                // ASSERT stops the test here so the loop below never asks for an index the
                // importer does not have.
                ASSERT_EQ(importer->GetTakeCount(), static_cast<int>(c.takes.size()));
                EXPECT_EQ(importer->GetCurrentTakeName(), c.expectedCurrent);
                for (size_t i = 0; i < c.takes.size(); ++i)
                {
                    const KMoxTakeSummary* take = importer->GetTakeSummary(static_cast<int>(i));
                    ASSERT_TRUE(take);
                    EXPECT_EQ(take->name, c.takes[i].name);
                    EXPECT_EQ(take->importName, c.takes[i].name);
                    EXPECT_EQ(take->description, c.takes[i].comments);
                    EXPECT_EQ(take->localTimeSpan,
                              (TimeSpan{c.takes[i].localStart, c.takes[i].localStop}));
                    EXPECT_EQ(take->referenceTimeSpan,
                              (TimeSpan{c.takes[i].localStart, c.takes[i].localStop}));
                }
            }
        }
    }
}

// In a version-6 file with a summary, the summary's takes replace those of the main section. The
// current take also comes from the summary, even though the main section names "FromMain".
TEST_F(HeaderReading, Version6TakesComeFromTheSummaryWhenThereIsOne)
{
    const std::string path = dir.File("summary.mox");
    WriteScene(path, {6100, Encoding::Binary, false, {}},
               [](KMoxFile& f)
               {
                   WriteTakes(f, "FromMain", {{"FromMain", "", std::nullopt}});
                   // The first argument is the default SummaryCounts, so the summary adds no
                   // counts, only the take.
                   WriteSummary(f, {}, {{"FromSummary", "kept", std::nullopt}});
               });
    const ImporterPtr importer = Open(path);
    ASSERT_EQ(importer->GetTakeCount(), 1);
    EXPECT_EQ(importer->GetTakeSummary(0)->name, "FromSummary");
    EXPECT_EQ(importer->GetTakeSummary(0)->description, "kept");
    EXPECT_EQ(importer->GetCurrentTakeName(), "FromSummary");
}

// A take file holds its details at the top level of its first section. The second container
// that opens it does not enable arrays, so it must be older than version 7.
void WriteTakeFile(const std::string& path, const char* comments, int version = 6100)
{
    // The times 7 and 9 differ from the inline times 1 and 2 used by the main scene, so a start of
    // 7 proves the take file was read.
    WriteScene(path, {version, Encoding::Binary, false, {}},
               [&](KMoxFile& f) {
                   WriteTakeDetails(f, {"", comments, std::nullopt, KTime(7), KTime(9)});
               });
}

// A take's file name is resolved against the main scene's folder and followed only when it stays
// inside that folder or a subfolder. Otherwise the take keeps its inline comments and times. The
// rejected forms include climbing to the parent folder (with either slash or a trailing blank), an
// absolute path, a drive letter, an alternate stream and a device name. A missing file also falls
// back to the inline values.
TEST_F(HeaderReading, TakeFilesAreOpenedOnlyInsideTheMainFilesFolder)
{
    namespace fs = std::filesystem;
    const fs::path main = dir.Path() / "main";
    fs::create_directories(main / "sub");
    // A file exists outside the main folder, so an "inline" result for the escaping paths shows
    // the path was refused rather than not found.
    WriteTakeFile(dir.File("outside.mox"), "from outside");
    WriteTakeFile((main / "take.mox").string(), "from take file");
    WriteTakeFile((main / "sub" / "take.mox").string(), "from sub folder");
    WriteTakeFile((main / "take7.mox").string(), "from a version-7 take file", 7100);
#ifndef _WIN32
    // On POSIX this is an ordinary name; opening it would still mean following a drive letter.
    WriteTakeFile((main / "C:outside.mox").string(), "from drive letter");
    // The device-name file exists here too, so its "inline" result likewise shows the name was
    // refused.
    WriteTakeFile((main / "sub" / "con.mox").string(), "from a device name");
#endif
    const struct
    {
        const char* name;
        std::string fileName;
        const char* comments;
    } cases[] = {
        {"same folder", "take.mox", "from take file"},
        {"sub folder", "sub/take.mox", "from sub folder"},
        {"version-7 take file", "take7.mox", "from a version-7 take file"},
        {"parent folder", "../outside.mox", "inline"},
        {"parent folder with backslash", "..\\outside.mox", "inline"},
        {"climbing out of a sub folder", "sub/../../outside.mox", "inline"},
        {"absolute path", fs::absolute(dir.File("outside.mox")).string(), "inline"},
        {"drive letter", "C:outside.mox", "inline"},
        {"parent folder with a trailing blank", ".. /outside.mox", "inline"},
        {"another stream of a file", "take.mox:hidden", "inline"},
        {"a device name", "sub/con.mox", "inline"},
        {"missing file", "missing.mox", "inline"},
    };
    for (const auto& c : cases)
    {
        for (const Encoding encoding : kEncodings)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + EncodingName(encoding));
            // The main scene is written inside main, the folder that the take file names are
            // resolved against.
            const std::string path = (main / "scene.mox").string();
            WriteScene(path, {7100, encoding, false, {}},
                       [&](KMoxFile& f) {
                           WriteTakes(f, std::nullopt,
                                      {{"Take", "inline", c.fileName, KTime(1), KTime(2)}});
                       });
            const ImporterPtr importer = Open(path);
            ASSERT_EQ(importer->GetTakeCount(), 1);
            const KMoxTakeSummary* take = importer->GetTakeSummary(0);
            EXPECT_EQ(take->description, c.comments);
            // Take files carry a start of 7 and inline takes a start of 1, so the start time
            // confirms which source the comments came from.
            const bool fromFile = std::string(c.comments) != "inline";
            EXPECT_EQ(take->localTimeSpan.start, KTime(fromFile ? 7 : 1));
        }
    }
}

// Version-5 files yield the version, the creator and the takes, but nothing else, even though the
// settings and definitions were written. The axis and unit query still succeeds and gives the
// defaults, Y-up and 1.0. The time mode query fails and the counts are empty.
TEST_F(HeaderReading, Version5FilesGiveVersionCreatorAndTakesOnly)
{
    for (const int version : {5800, 5000})
    {
        for (const Encoding encoding : kEncodings)
        {
            SCOPED_TRACE(std::to_string(version) + ", " + EncodingName(encoding));
            const std::string path = dir.File("v5.mox");
            WriteScene(path, {version, encoding, false, {}},
                       [](KMoxFile& f)
                       {
                           WriteSettingsAt(f, Place::InsideObjects,
                                           {2, 1, 1, -1, 0, 1, 100.0, TimeModes::Frames50}, true);
                           WriteDefinitions(f, {{"Model", 4}});
                           WriteTakes(
                               f, "Second",
                               {{"First", "one", std::nullopt}, {"Second", "", std::nullopt}});
                       });
            const ImporterPtr importer = Open(path);
            int major = 0, minor = 0, revision = 0;
            importer->QueryFileVersion(major, minor, revision);
            // Both sides go through VersionText as major * 1000 + minor * 100 + revision. For
            // example, 5, 8, 0 gives 5800.
            EXPECT_EQ(VersionText(major * 1000 + minor * 100 + revision), VersionText(version));
            EXPECT_FALSE(importer->QueryHeaderInfo()->creator.IsEmpty());
            KMoxAxisConvention axis = KMoxAxisConvention::AxisZUpRightHanded;
            KMoxLengthUnit unit(100.0, 1.0);
            EXPECT_TRUE(importer->QueryAxisAndUnit(&axis, &unit));
            EXPECT_EQ(axis, KMoxAxisConvention::AxisYUpRightHanded);
            EXPECT_EQ(unit.GetScaleFactor(), 1.0);
            TimeMode mode = 0;
            EXPECT_FALSE(importer->QueryTimeMode(&mode));
            EXPECT_TRUE(CountsOf(*importer).empty());
            ASSERT_EQ(importer->GetTakeCount(), 2);
            EXPECT_EQ(importer->GetTakeSummary(0)->description, "one");
            EXPECT_EQ(importer->GetCurrentTakeName(), "Second");
        }
    }
}

// The custom flag that WriteScene puts in a version-7 file is reported back as customWriter, for
// both values and every encoding.
TEST_F(HeaderReading, CustomWriterFlagOfAVersion7FileComesThroughTheProbes)
{
    for (const bool custom : {true, false})
    {
        for (const Encoding encoding : kEncodings)
        {
            SCOPED_TRACE(std::string(custom ? "custom" : "native") + ", " + EncodingName(encoding));
            const std::string path = dir.File("writer.mox");
            WriteScene(path, {7100, encoding, custom, {}}, {});
            EXPECT_EQ(Open(path)->QueryHeaderInfo()->customWriter, custom);
        }
    }
}

// Writes a thumbnail block with version 100, RGB format, the given size code and image encoding,
// and the data as one raw field.
void WriteThumbnail(KMoxFile& f, int size, int encoding, const std::string& data)
{
    Block(f, "Thumbnail",
          [&](KMoxFile& t)
          {
              t.WriteIntField("Version", 100);
              t.WriteIntField("Format", KMoxThumbnail::RGB);
              t.WriteIntField("Size", size);
              t.WriteIntField("ImageEncoding", encoding);
              t.WriteRawField("ImageData", data.data(), static_cast<std::int64_t>(data.size()));
          });
}

// Scene info is read only when its type is "UserData". A thumbnail is read only for size code 64
// with image encoding 0, in both the scene info and the take. It always yields 64 * 64 * 3 = 12288
// bytes: short data is padded with zeros, and long data is cut.
TEST_F(HeaderReading, SceneInfoAndThumbnailsOfAVersion7Header)
{
    // This is 12298 bytes, 10 more than a 64 x 64 RGB image, to show the excess is dropped.
    const std::string longData(64 * 64 * 3 + 10, 'x');
    const struct
    {
        const char* name;
        const char* type;
        int size;
        int encoding;
        std::string data;
        bool infoRead;
        bool thumbnailRead;
    } cases[] = {
        {"64 x 64 RGB, short data padded", "UserData", 64, 0, "abc", true, true},
        {"data longer than the image cut", "UserData", 64, 0, longData, true, true},
        {"size code 0 gives none", "UserData", 0, 0, "abc", true, false},
        {"another encoding gives none", "UserData", 64, 1, "abc", true, false},
        {"scene info of another type", "Other", 64, 0, "abc", false, true},
    };
    for (const auto& c : cases)
    {
        for (const Encoding encoding : kEncodings)
        {
            // ASCII raw values are too short for a whole 64 x 64 image.
            if (encoding == Encoding::Ascii && c.data.size() > 2000)
                continue;
            SCOPED_TRACE(std::string(c.name) + ", " + EncodingName(encoding));
            const std::string path = dir.File("info.mox");
            SceneOptions options{7100, encoding, false, {}};
            // headerFields writes into the header section, where the importer looks for SceneInfo.
            // The take below goes into the main section.
            options.headerFields = [&](KMoxFile& h)
            {
                h.BeginFieldWrite("SceneInfo");
                h.WriteString("SceneInfo::GlobalInfo");
                h.WriteString(c.type);
                h.BeginBlockWrite();
                h.WriteStringField("Type", c.type);
                h.WriteIntField("Version", 100);
                WriteThumbnail(h, c.size, c.encoding, c.data);
                Block(h, "MetaData",
                      [](KMoxFile& m)
                      {
                          m.WriteIntField("Version", 100);
                          m.WriteStringField("Title", "Harbour");
                          m.WriteStringField("Author", "Ines");
                      });
                h.EndBlockWrite();
                h.EndFieldWrite();
            };
            WriteScene(path, options,
                       [&](KMoxFile& f)
                       {
                           Block(f, "Takes",
                                 [&](KMoxFile& t)
                                 {
                                     t.BeginFieldWrite("Take");
                                     t.WriteString("Shot");
                                     t.BeginBlockWrite();
                                     WriteThumbnail(t, c.size, c.encoding, c.data);
                                     t.EndBlockWrite();
                                     t.EndFieldWrite();
                                 });
                       });
            const ImporterPtr importer = Open(path);
            ASSERT_EQ(importer->GetTakeCount(), 1);
            const KMoxThumbnail* takeThumbnail = importer->GetTakeSummary(0)->GetThumbnail();
            const KMoxDocumentInfo* info = importer->GetSceneInfo();
            ASSERT_EQ(info != nullptr, c.infoRead);
            if (info)
            {
                EXPECT_EQ(info->title, "Harbour");
                EXPECT_EQ(info->author, "Ines");
                EXPECT_EQ(info->subject, "");
            }
            // The info thumbnail is expected only when the info itself is read and the thumbnail
            // case is readable.
            const KMoxThumbnail* infoThumbnail = info ? info->GetThumbnail() : nullptr;
            EXPECT_EQ(takeThumbnail != nullptr, c.thumbnailRead);
            EXPECT_EQ(infoThumbnail != nullptr, c.thumbnailRead && c.infoRead);
            for (const KMoxThumbnail* thumbnail : {takeThumbnail, infoThumbnail})
            {
                if (!thumbnail || !c.thumbnailRead)
                    continue;
                const auto image = thumbnail->GetImage();
                ASSERT_EQ(image.size(), 64u * 64u * 3u);
                for (size_t i = 0; i < image.size(); ++i)
                {
                    // Bytes beyond the written data must be zero. For "abc", bytes 0 to 2 are 'a',
                    // 'b', 'c' and bytes 3 to 12287 are 0.
                    const std::uint8_t expected =
                        i < c.data.size() ? static_cast<std::uint8_t>(c.data[i]) : 0;
                    ASSERT_EQ(image[i], expected) << "byte " << i;
                }
            }
        }
    }
}

// With the custom size code, CustomWidth and CustomHeight always read back as written. The picture
// is kept only when each side is from 1 to 4096. Then the width and height match and the bytes
// equal those written; for example, 4096 x 2 RGB is 24576 bytes. Otherwise the width and height
// are 0 and the image is empty.
TEST_F(HeaderReading, CustomSizeThumbnailIsSizedFromItsOwnProperties)
{
    const struct
    {
        const char* name;
        Encoding encoding;
        int format;
        int width;
        int height;
        bool buffered;
    } cases[] = {
        {"200 x 150 RGB", Encoding::Binary, KMoxThumbnail::RGB, 200, 150, true},
        {"150 x 200 RGBA", Encoding::Binary, KMoxThumbnail::RGBA, 150, 200, true},
        {"20 x 15 RGB in ASCII", Encoding::Ascii, KMoxThumbnail::RGB, 20, 15, true},
        {"a side of 4096 is the largest", Encoding::Binary, KMoxThumbnail::RGB, 4096, 2, true},
        {"a side beyond 4096 gets no picture", Encoding::Binary, KMoxThumbnail::RGB, 4097, 2,
         false},
        {"a side of 0 gets no picture", Encoding::Binary, KMoxThumbnail::RGB, 0, 15, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int channels = c.format == KMoxThumbnail::RGB ? 3 : 4;
        ThumbnailBlock block;
        block.format = c.format;
        block.sizeCode = KMoxThumbnail::CustomSize;
        block.customWidth = c.width;
        block.customHeight = c.height;
        block.data = PatternPicture(c.width, c.height, channels);
        const std::string path = dir.File("custom.mox");
        WriteThumbnailScene(path, c.encoding, &block);
        // This importer is read-only, so opening it leaves the file as written.
        const ImporterPtr importer = Open(path, true, true, true);
        ASSERT_EQ(importer->GetTakeCount(), 1);
        const KMoxDocumentInfo* info = importer->GetSceneInfo();
        ASSERT_NE(info, nullptr);
        const KMoxThumbnail* thumbnail = info->GetThumbnail();
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(thumbnail->CustomWidth.GetOr(0), c.width);
        EXPECT_EQ(thumbnail->CustomHeight.GetOr(0), c.height);
        EXPECT_EQ(thumbnail->GetWidth(), c.buffered ? c.width : 0);
        EXPECT_EQ(thumbnail->GetHeight(), c.buffered ? c.height : 0);
        const auto image = thumbnail->GetImage();
        if (c.buffered)
            EXPECT_TRUE(
                std::equal(image.begin(), image.end(), block.data.begin(), block.data.end()))
                << "the picture reads back byte for byte";
        else
            EXPECT_TRUE(image.empty());
    }
}

// A writable importer that reads a binary file below version 7 appends a summary as a second
// section, once. A read-only importer never writes, and ASCII and version-7 files are left
// untouched. The original bytes stay a prefix of the grown file, and the new section starts with a
// "Summary" field.
TEST_F(HeaderReading, Version6TakeQueryAppendsASummaryOnceToAWritableBinaryFile)
{
    const std::vector<TakeData> takes = {{"Walk", "slow", std::nullopt, KTime(0), KTime(kSecond)},
                                         {"Run", "", std::nullopt, KTime(0), KTime(kSecond)}};
    const auto write = [&](const std::string& path, int version, Encoding encoding)
    {
        WriteScene(path, {version, encoding, false, {}},
                   [&](KMoxFile& f)
                   {
                       WriteDefinitions(f, {{"Model", 2}});
                       WriteTakes(f, "Run", takes);
                   });
    };
    // Gives the take names and then "current" followed by the current take's name, so a single
    // comparison covers both.
    const auto takeNames = [&](const std::string& path, bool readOnly = false)
    {
        const ImporterPtr importer = Open(path, true, true, readOnly);
        std::vector<std::string> names;
        for (int i = 0; i < importer->GetTakeCount(); ++i)
            names.emplace_back(importer->GetTakeSummary(i)->name.View());
        names.emplace_back("current " + std::string(importer->GetCurrentTakeName().View()));
        return names;
    };
    const std::vector<std::string> expected = {"Walk", "Run", "current Run"};

    const struct
    {
        const char* name;
        int version;
        Encoding encoding;
        bool appends;
    } cases[] = {
        {"6.1 binary", 6100, Encoding::Binary, true},
        {"5.8 binary", 5800, Encoding::Binary, true},
        {"6.1 ASCII", 6100, Encoding::Ascii, false},
        {"7.1 binary", 7100, Encoding::Binary, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("append.mox");
        write(path, c.version, c.encoding);
        const auto original = ReadFileBytes(path);
        // The read-only open comes first, so its byte check compares against the file exactly as
        // written.
        EXPECT_EQ(takeNames(path, true), expected);
        EXPECT_EQ(ReadFileBytes(path), original) << "a read-only importer never writes";
        // The first writable open may append. The second must find the summary already there and
        // write nothing more.
        EXPECT_EQ(takeNames(path), expected);
        const auto afterFirst = ReadFileBytes(path);
        EXPECT_EQ(takeNames(path), expected);
        EXPECT_EQ(ReadFileBytes(path), afterFirst) << "the summary is appended once only";
        if (!c.appends)
        {
            EXPECT_EQ(afterFirst, original);
            continue;
        }
        ASSERT_GT(afterFirst.size(), original.size());
        // The file only grew at its end: every original byte is unchanged at the same position.
        EXPECT_TRUE(std::equal(original.begin(), original.end(), afterFirst.begin()));
        KMoxFile file;
        ASSERT_TRUE(file.OpenRead(KString(path), false, false));
        ASSERT_EQ(file.SectionCount(), 2);
        ASSERT_TRUE(file.OpenSection(1));
        EXPECT_TRUE(file.BeginField("Summary"));
    }
}

// A read-only importer fails to initialize with FileNotOpened, and its status text is the C
// library's message for the error: a missing file and a directory give different texts.
TEST_F(HeaderReading, ReadOnlyImporterNamesWhyAFileCannotBeOpened)
{
    const std::string folder = dir.File("folder.mox");
    std::filesystem::create_directory(folder);
    const struct
    {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.File("missing.mox"), "No such file or directory"},
        {folder, "Is a directory"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        ImporterPtr importer(KMoxImporter::Create(manager.get(), ""));
        importer->SetReadOnly(true);
        EXPECT_FALSE(importer->Initialize(c.path.c_str(), 0));
        EXPECT_EQ(importer->GetStatus().GetCodeAs<KMoxImporterStatus>(),
                  KMoxImporterStatus::FileNotOpened);
        EXPECT_EQ(std::string(importer->GetStatus().GetText().View()), c.reason);
    }
}

// A writable importer opened on a version-6 binary file that the user cannot write must leave its
// bytes unchanged, rather than append a summary.
TEST_F(HeaderReading, ReadOnlyVersion6FileIsLeftAlone)
{
    namespace fs = std::filesystem;
    const std::string path = dir.File("readonly.mox");
    WriteScene(path, {6100, Encoding::Binary, false, {}},
               [](KMoxFile& f) {
                   WriteTakes(f, std::nullopt, {{"Walk", "", std::nullopt}});
               });
    const auto original = ReadFileBytes(path);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Probes whether the permission change really blocks writing. If this user can still write,
    // the permissions are restored and the test is skipped.
    if (std::FILE* writable = std::fopen(path.c_str(), "r+b"))
    {
        std::fclose(writable);
        fs::permissions(path, fs::perms::owner_all);
        GTEST_SKIP() << "this user may write read-only files";
    }
    {
        const ImporterPtr importer = Open(path);
        EXPECT_EQ(importer->GetTakeCount(), 1);
    }
    fs::permissions(path, fs::perms::owner_all);
    EXPECT_EQ(ReadFileBytes(path), original);
}

} // namespace
