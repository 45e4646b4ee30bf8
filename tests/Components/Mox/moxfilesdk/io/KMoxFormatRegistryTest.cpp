/*
 * Tests KMoxFormatRegistry. It checks the fixed table of five built-in readers and nine writers
 * and lookups by extension, description and file name. It also checks creation through the static
 * native factories that callers install, plug-in formats appended from an info callback, and
 * filling IO settings with the MOX option group. The creation tests share the global call records
 * that RecordReader and RecordWriter update and SetUp resets.
 */
#include "io/KMoxFormatRegistry.h"

#include "io/KMoxIOSettings.h"
#include "io/KMoxNativeReaderOptions.h"
#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moxsdk_2012_0
{
namespace
{

// Walks a null-terminated list of strings. A null list gives an empty vector.
std::vector<std::string> Texts(const char* const* list)
{
    std::vector<std::string> texts;
    for (; list && *list; ++list)
        texts.emplace_back(*list);
    return texts;
}

TEST(KMoxFormatRegistryTest, BuiltInReaders)
{
    const KMoxFormatRegistry registry;
    struct Case
    {
        const char* extension;
        const char* description;
        bool native;
    };
    const Case cases[] = {{"mox", "MOX (*.mox)", true},
                          {"dxf", "AutoCAD DXF (*.dxf)", false},
                          {"obj", "Alias OBJ (*.obj)", false},
                          {"3ds", "3D Studio 3DS (*.3ds)", false},
                          {"dae", "Collada DAE (*.dae)", false}};
    // Readers are numbered 0 to 4 in table order, and only the MOX reader at id 0 is native.
    ASSERT_EQ(registry.GetReaderCount(), 5);
    for (std::int32_t id = 0; id < 5; ++id)
    {
        EXPECT_STREQ(registry.GetReaderExtension(id), cases[id].extension);
        EXPECT_STREQ(registry.GetReaderDescription(id), cases[id].description);
        EXPECT_EQ(registry.IsNativeReader(id), cases[id].native) << id;
        EXPECT_TRUE(registry.IsBuiltInReader(id)) << id;
    }
    EXPECT_EQ(registry.GetNativeReaderId(), 0);
    // Ids outside 0 to 4 give false for both checks and null strings.
    for (std::int32_t outside : {-1, 5})
    {
        EXPECT_FALSE(registry.IsNativeReader(outside));
        EXPECT_FALSE(registry.IsBuiltInReader(outside));
        EXPECT_EQ(registry.GetReaderExtension(outside), nullptr);
        EXPECT_EQ(registry.GetReaderDescription(outside), nullptr);
    }
}

TEST(KMoxFormatRegistryTest, BuiltInWriters)
{
    const KMoxFormatRegistry registry;
    const std::vector<std::string> v7 = {"MOX201200", "MOX201100"};
    const std::vector<std::string> v6 = {"MOX201000", "MOX200900", "MOX200611"};
    struct Case
    {
        const char* extension;
        const char* description;
        std::vector<std::string> versions;
        bool native;
    };
    // The first three MOX writers list the v7 versions and the next three the v6 versions. DXF,
    // OBJ and DAE list none and are not native.
    const Case cases[] = {
        {"mox", "MOX binary (*.mox)", v7, true},    {"mox", "MOX ascii (*.mox)", v7, true},
        {"mox", "MOX encrypted (*.mox)", v7, true}, {"mox", "MOX 6.0 binary (*.mox)", v6, true},
        {"mox", "MOX 6.0 ascii (*.mox)", v6, true}, {"mox", "MOX 6.0 encrypted (*.mox)", v6, true},
        {"dxf", "AutoCAD DXF (*.dxf)", {}, false},  {"obj", "Alias OBJ (*.obj)", {}, false},
        {"dae", "Collada DAE (*.dae)", {}, false}};
    ASSERT_EQ(registry.GetWriterCount(), 9);
    for (std::int32_t id = 0; id < 9; ++id)
    {
        EXPECT_STREQ(registry.GetWriterExtension(id), cases[id].extension);
        EXPECT_STREQ(registry.GetWriterDescription(id), cases[id].description);
        EXPECT_EQ(Texts(registry.GetWriterVersions(id)), cases[id].versions) << id;
        EXPECT_EQ(registry.IsNativeWriter(id), cases[id].native) << id;
        EXPECT_TRUE(registry.IsBuiltInWriter(id));
    }
    EXPECT_EQ(registry.GetNativeWriterId(), 0);
    EXPECT_FALSE(registry.IsNativeWriter(9));
    EXPECT_EQ(registry.GetWriterVersions(-1), nullptr);
}

TEST(KMoxFormatRegistryTest, DetectionFromFileNames)
{
    const KMoxFormatRegistry registry;
    struct Case
    {
        const char* fileName;
        bool found;
        std::int32_t id;
    };
    // Detection ignores case and uses the text after the last dot of the last path part, so
    // "model.tar.dae" finds DAE (4). "trailing." and "dir.mox/file" find nothing.
    const Case cases[] = {
        {"scene.mox", true, 0},     {"SCENE.MOX", true, 0},  {"c:\\dir\\a.MoX", true, 0},
        {"model.tar.dae", true, 4}, {"model.DAE", true, 4},  {"x.3DS", true, 3},
        {"no extension", false, 0}, {"", false, 0},          {nullptr, false, 0},
        {"file.xyz", false, 0},     {"trailing.", false, 0}, {"dir.mox/file", false, 0},
    };
    for (const Case& c : cases)
    {
        std::int32_t id = 77;
        EXPECT_EQ(registry.DetectReaderFromFileName(c.fileName, id), c.found)
            << (c.fileName ? c.fileName : "null");
        // When detection fails, id keeps its incoming 77 and is not overwritten.
        EXPECT_EQ(id, c.found ? c.id : 77);
    }
    std::int32_t id = -1;
    EXPECT_TRUE(registry.DetectWriterFromFileName("out.Obj", id));
    // Writer ids differ from reader ids: OBJ is writer 7.
    EXPECT_EQ(id, 7);
}

TEST(KMoxFormatRegistryTest, LookupsIgnoreCase)
{
    const KMoxFormatRegistry registry;
    EXPECT_EQ(registry.FindWriterByExtension("MOX"), 0);
    EXPECT_EQ(registry.FindReaderByExtension("Dae"), 4);
    EXPECT_EQ(registry.FindReaderByDescription("collada dae (*.dae)"), 4);
    EXPECT_EQ(registry.FindWriterByDescription("MOX 6.0 ASCII (*.mox)"), 4);
    EXPECT_EQ(registry.FindReaderByExtension("fbx"), -1);
    EXPECT_EQ(registry.FindReaderByExtension(nullptr), -1);
    EXPECT_EQ(registry.FindReaderByExtension(""), -1);
    // Description lookup ignores case but needs the whole text, so "MOX" alone finds nothing.
    EXPECT_EQ(registry.FindWriterByDescription("MOX"), -1);
}

// The -9 defaults tell a record that was never written apart from any real call.
struct Call
{
    std::int32_t localIndex = -9;
    std::int32_t id = -9;
    int calls = 0;
};
Call gReaderCall;
Call gWriterCall;

KMoxFileReader* RecordReader(KMoxObjectManager&, KMoxImporter&, std::int32_t localIndex,
                             std::int32_t id)
{
    // Each call stores its arguments and bumps the count, so a test can tell whether a create call
    // reached the factory.
    gReaderCall = {localIndex, id, gReaderCall.calls + 1};
    return nullptr;
}

KMoxFileWriter* RecordWriter(KMoxObjectManager&, KMoxExporter&, std::int32_t localIndex,
                             std::int32_t id)
{
    gWriterCall = {localIndex, id, gWriterCall.calls + 1};
    return nullptr;
}

// The two plug-in formats are described by null-terminated lists of extensions and descriptions.
constexpr const char* kPluginExtensions[] = {"abc", "abd", nullptr};
constexpr const char* kPluginDescriptions[] = {"ABC (*.abc)", "ABD (*.abd)", nullptr};
constexpr std::uint8_t kNativeByte = 1;

// Kind 0 asks for the extensions and kind 1 for the descriptions. Kind 0x4D58 answers non-null
// only for index 1, so of the two plug-in readers only the second is reported native.
const void* PluginInfo(std::int32_t kind, std::int32_t index)
{
    switch (kind)
    {
    case 0:
        return kPluginExtensions;
    case 1:
        return kPluginDescriptions;
    case 0x4D58:
        return index == 1 ? &kNativeByte : nullptr;
    default:
        return nullptr;
    }
}

const void* EmptyInfo(std::int32_t kind, std::int32_t)
{
    static constexpr const char* empty[] = {nullptr};
    // Both lists are empty, so a registration with this info adds no formats.
    return kind <= 1 ? empty : nullptr;
}

class KMoxFormatRegistryCreateTest : public ::testing::Test
{
protected:
    // A fresh manager per test. The call records are reset so counts start at 0.
    void SetUp() override
    {
        manager_ = KMoxObjectManager::Create();
        // A manager comes with the built-in readers; this test installs its own stand-ins.
        KMoxFormatRegistry::SetNativeReaderFactory(nullptr);
        gReaderCall = {};
        gWriterCall = {};
    }
    void TearDown() override
    {
        // The factories are static and outlive any one registry, so both are cleared so that they
        // do not carry into later tests.
        KMoxFormatRegistry::SetNativeReaderFactory(nullptr);
        KMoxFormatRegistry::SetNativeWriterFactory(nullptr);
        manager_->Destroy();
    }
    // The registry hands importer and exporter through without looking at them.
    KMoxImporter& Importer() { return *reinterpret_cast<KMoxImporter*>(&stand_in_); }
    KMoxExporter& Exporter() { return *reinterpret_cast<KMoxExporter*>(&stand_in_); }

    KMoxObjectManager* manager_ = nullptr;
    int stand_in_ = 0;
};

TEST_F(KMoxFormatRegistryCreateTest, NativeEntriesUseTheInstalledFactories)
{
    KMoxFormatRegistry& registry = *manager_->GetFormatRegistry();
    // With no factory installed, creating even the native reader gives null without a call.
    EXPECT_EQ(registry.CreateReader(*manager_, Importer(), 0), nullptr);
    EXPECT_EQ(gReaderCall.calls, 0) << "nothing installed yet";

    KMoxFormatRegistry::SetNativeReaderFactory(&RecordReader);
    EXPECT_EQ(KMoxFormatRegistry::GetNativeReaderFactory(), &RecordReader);
    registry.CreateReader(*manager_, Importer(), 0);
    EXPECT_EQ(gReaderCall.calls, 1);
    EXPECT_EQ(gReaderCall.localIndex, 0);
    EXPECT_EQ(gReaderCall.id, 0);
    // Id 4 is a non-native built-in and id 5 is beyond the table, so neither reaches the factory.
    for (std::int32_t id : {-1, 4, 5})
        EXPECT_EQ(registry.CreateReader(*manager_, Importer(), id), nullptr);
    EXPECT_EQ(gReaderCall.calls, 1) << "other ids create nothing";

    KMoxFormatRegistry::SetNativeWriterFactory(&RecordWriter);
    struct Case
    {
        std::int32_t id;
        std::int32_t localIndex;
    };
    // The local index is the writer's position within its version group: ids 0 and 2 pass 0 and 2,
    // and ids 4 and 5 pass 1 and 2.
    for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{4, 1}, Case{5, 2}})
    {
        registry.CreateWriter(*manager_, Exporter(), c.id);
        EXPECT_EQ(gWriterCall.localIndex, c.localIndex) << c.id;
        EXPECT_EQ(gWriterCall.id, c.id);
    }
    const int calls = gWriterCall.calls;
    // Id 6 is the non-native DXF writer and id 9 is beyond the table, so the call count stays put.
    registry.CreateWriter(*manager_, Exporter(), 6);
    registry.CreateWriter(*manager_, Exporter(), 9);
    EXPECT_EQ(gWriterCall.calls, calls);
}

TEST_F(KMoxFormatRegistryCreateTest, FurtherRegistrationsAppend)
{
    // A separate registry holding the five built-in readers, so the two plug-in readers take ids 5
    // and 6.
    KMoxFormatRegistry registry;
    const KMoxFormatRange range = registry.RegisterReaders(&RecordReader, &PluginInfo);
    EXPECT_EQ(range.firstId, 5);
    EXPECT_EQ(range.count, 2);
    EXPECT_FALSE(registry.IsBuiltInReader(5));
    EXPECT_FALSE(registry.IsNativeReader(5));
    EXPECT_TRUE(registry.IsNativeReader(6));
    EXPECT_STREQ(registry.GetReaderDescription(6), "ABD (*.abd)");
    EXPECT_EQ(registry.GetNativeReaderId(), 0);

    registry.CreateReader(*manager_, Importer(), 6);
    // The factory receives the format's position within its own plug-in (1) together with its
    // global id (6).
    EXPECT_EQ(gReaderCall.localIndex, 1);
    EXPECT_EQ(gReaderCall.id, 6);

    const KMoxFormatRange none = registry.RegisterReaders(&RecordReader, &EmptyInfo);
    EXPECT_EQ(none.firstId, -1);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(registry.RegisterWriters(&RecordWriter, nullptr).firstId, -1);
    // The empty and null registrations added nothing, so there are still five built-ins plus two
    // plug-ins.
    EXPECT_EQ(registry.GetReaderCount(), 7);

    const KMoxFormatRange missing = registry.RegisterReaderModule("/nonexistent/plugin.so");
    EXPECT_EQ(missing.firstId, -1);
    EXPECT_EQ(missing.count, 0);
}

TEST_F(KMoxFormatRegistryCreateTest, FillingOptionsAddsTheMoxGroupOnce)
{
    KMoxObjectPtr<KMoxIOSettings> owned(new KMoxIOSettings());
    KMoxIOSettings& bare = *owned;
    // Before filling, ModelCount is absent and the -1 default comes back. After filling it reads
    // 0.
    EXPECT_EQ(bare.GetInt(KMoxNativeReaderOptions::ModelCount, -1), -1);
    manager_->GetFormatRegistry()->FillReaderOptions(bare);
    EXPECT_EQ(bare.GetInt(KMoxNativeReaderOptions::ModelCount, -1), 0);
    bare.SetInt(KMoxNativeReaderOptions::ModelCount, 5);
    manager_->GetFormatRegistry()->FillReaderOptions(bare);
    manager_->GetFormatRegistry()->FillWriterOptions(bare);
    // Filling again, for readers or for writers, keeps the value set in between and adds no second
    // FileFormat group.
    EXPECT_EQ(bare.GetInt(KMoxNativeReaderOptions::ModelCount, -1), 5);
    EXPECT_EQ(bare.FindOption("Import|AdvOptGrp|FileFormat").GetChildCount(), 1);
}

} // namespace
} // namespace moxsdk_2012_0
