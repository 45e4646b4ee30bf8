/*
 * Writes a Definitions block into a scene file once per encoding, reads it back with
 * KMoxPropertyTemplates, and checks what the reader keeps. ObjectType and PropertyTemplate build
 * the nesting: an ObjectType field carries a type name and a block with Count and, optionally,
 * PropertyTemplate fields. Each PropertyTemplate field names a class and holds a Properties70
 * property block. The first test checks the type-name list, a template object's name and its
 * property value. The second checks that a file without Definitions gives no names and no
 * templates.
 */
#include "MoxSceneFiles.h"

#include "container/KMoxFile.h"
#include "core/KMoxGlobalSettings.h"
#include "io/KMoxObjectManager.h"
#include "readers/KMoxPropertyTemplates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace moxsdk_2012_0;
using namespace moxtest;

namespace
{

// Begin and End calls pair in nesting order: field, its string value, then the block. The
// templates body runs inside the block, so its PropertyTemplate fields nest under this ObjectType.
void ObjectType(KMoxFile& f, const char* typeName, int count, const Body& templates = {})
{
    f.BeginFieldWrite("ObjectType");
    f.WriteString(typeName);
    f.BeginBlockWrite();
    f.WriteIntField("Count", count);
    // An empty Body writes only Count, as for Constraint and Model below.
    if (templates)
        templates(f);
    f.EndBlockWrite();
    f.EndFieldWrite();
}

// The class name is the field's string value; the entries go into a Properties70 block inside it.
void PropertyTemplate(KMoxFile& f, const char* className, const std::vector<Entry>& entries)
{
    f.BeginFieldWrite("PropertyTemplate");
    f.WriteString(className);
    f.BeginBlockWrite();
    WritePropertyBlock(f, BlockKind::Properties70, entries);
    f.EndBlockWrite();
    f.EndFieldWrite();
}

TEST(PropertyTemplates, ReadsTheDefaultsOfRegisteredClassesAndEveryTypeNameOnce)
{
    ScratchDir dir;
    ManagerPtr manager(KMoxObjectManager::Create());
    // The same scene is written to the same path and read once per encoding; SCOPED_TRACE names
    // the encoding that fails.
    for (const Encoding encoding : kEncodings)
    {
        SCOPED_TRACE(EncodingName(encoding));
        const std::string path = dir.File("definitions.mox");
        WriteScene(path, {7100, encoding, false, {}},
                   [](KMoxFile& f)
                   {
                       Block(f, "Definitions",
                             [](KMoxFile& d)
                             {
                                 d.WriteIntField("Version", 100);
                                 ObjectType(d, "GlobalSettings", 1,
                                            [](KMoxFile& t) {
                                                PropertyTemplate(
                                                    t, "KMoxGlobalSettings",
                                                    {{"UpAxis", "int", "Integer", "", {2}, {}}});
                                            });
                                 ObjectType(d, "Character", 1,
                                            [](KMoxFile& t) {
                                                PropertyTemplate(
                                                    t, "NoSuchClass",
                                                    {{"Size", "double", "Number", "", {1.0}, {}}});
                                            });
                                 ObjectType(d, "Constraint", 2);
                                 ObjectType(d, "Model", 3);
                                 // The expected list below holds GlobalSettings once despite this
                                 // second ObjectType, and it leaves out Character, whose only
                                 // template names NoSuchClass.
                                 ObjectType(d, "GlobalSettings", 1);
                             });
                   });
        KMoxFile file;
        file.SetArraysEnabled(true);
        ASSERT_TRUE(file.OpenRead(KString(path))) << file.LastErrorText();
        KMoxPropertyTemplates templates(*manager);
        templates.Read(file);

        EXPECT_EQ(templates.DefinitionTypeNames(),
                  (std::vector<KString>{"GlobalSettings", "Constraint", "Model"}));
        const KMoxObject* settings = templates.Find(KMoxGlobalSettings::ClassId);
        ASSERT_NE(settings, nullptr);
        // The template object is named after the class with a _TemplateObject suffix.
        EXPECT_EQ(settings->GetName(), "KMoxGlobalSettings_TemplateObject");
        std::int32_t upAxis = 0;
        EXPECT_TRUE(settings->FindProperty("UpAxis").Get(upAxis));
        // A value of 2 can only come from the UpAxis entry written in the file.
        EXPECT_EQ(upAxis, 2) << "the file's default, not the class's own";
        // A default-constructed class id finds no template.
        EXPECT_EQ(templates.Find(KMoxClassId()), nullptr);
    }
}

TEST(PropertyTemplates, AFileWithoutDefinitionsGivesNothing)
{
    ScratchDir dir;
    ManagerPtr manager(KMoxObjectManager::Create());
    const std::string path = dir.File("bare.mox");
    // Default scene settings and one unrelated field, so there is no Definitions block to read.
    WriteScene(path, {}, [](KMoxFile& f) { f.WriteIntField("Other", 1); });
    KMoxFile file;
    file.SetArraysEnabled(true);
    ASSERT_TRUE(file.OpenRead(KString(path))) << file.LastErrorText();
    KMoxPropertyTemplates templates(*manager);
    templates.Read(file);
    EXPECT_TRUE(templates.DefinitionTypeNames().empty());
    EXPECT_EQ(templates.Find(KMoxGlobalSettings::ClassId), nullptr);
}

} // namespace
