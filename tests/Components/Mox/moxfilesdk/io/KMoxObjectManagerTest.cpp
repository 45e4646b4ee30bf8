/*
 * Tests how object managers share the process-wide class, data-type and log-kind tables, and how
 * they create, list, copy and destroy objects. The first live manager fills those tables and the
 * last one to go empties them, so every test brings its tables up and down through its own
 * managers. Managers are held in ManagerPtr, which ends them through Destroy. Counts takes a
 * per-kind snapshot of the object lists, and tests compare snapshots before and after a step.
 * Describe renders property tables as text, so shaped and self-built objects can be compared as
 * whole tables.
 */
#include "io/KMoxObjectManager.h"

#include "core/KMoxClassRegistry.h"
#include "core/KMoxDataType.h"
#include "core/KMoxDocumentInfo.h"
#include "core/KMoxGlobalSettings.h"
#include "core/KMoxObjectRef.h"
#include "core/KMoxThumbnail.h"
#include "io/KMoxFormatRegistry.h"
#include "io/KMoxIOSettings.h"
#include "io/KMoxImporter.h"
#include "io/KMoxLibraryClasses.h"
#include "io/KMoxLibraryContainer.h"
#include "io/KMoxLogMessageKinds.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

namespace moxsdk_2012_0
{
namespace
{

using K = KMoxObjectKind;
using L = KMoxLibraryClass;

// Deleter for ManagerPtr: a manager is ended through its own Destroy call rather than delete.
struct ManagerDestroyer
{
    void operator()(KMoxObjectManager* m) const { m->Destroy(); }
};
using ManagerPtr = std::unique_ptr<KMoxObjectManager, ManagerDestroyer>;

// Wraps a fresh manager so it is destroyed when the pointer is reset or leaves scope.
ManagerPtr NewManager()
{
    return ManagerPtr(KMoxObjectManager::Create());
}

// Snapshot of every kind's object count, indexed by the kind's numeric value, so that two
// snapshots compare in one EXPECT_EQ.
std::array<std::int32_t, static_cast<std::size_t>(K::Count)> Counts(const KMoxObjectManager& m)
{
    std::array<std::int32_t, static_cast<std::size_t>(K::Count)> counts{};
    for (std::size_t k = 0; k < counts.size(); ++k)
        counts[k] = m.GetObjectCount(static_cast<K>(k));
    return counts;
}

// The registries are shared: they fill when the manager count goes from 0 to 1 and empty when it
// returns to 0. Managers in between leave them and the class ids untouched.
TEST(KMoxObjectManagerTest, FirstManagerRegistersAndTheLastOneUndoes)
{
    // Needs a clean process state: no manager from an earlier test may still be alive.
    ASSERT_EQ(KMoxObjectManager::GetLiveManagerCount(), 0);
    ASSERT_EQ(GetObjectClassCount(), 0u);

    ManagerPtr first = NewManager();
    ASSERT_TRUE(first);
    EXPECT_EQ(KMoxObjectManager::GetLiveManagerCount(), 1);
    EXPECT_EQ(KMoxObjectManager::GetFirstManager(), first.get());
    EXPECT_EQ(GetObjectClassCount(), kMoxLibraryClassCount);
    EXPECT_EQ(GetDataTypeCount(), kMoxBuiltinDataTypeCount);
    EXPECT_EQ(GetLogMessageKindCount(), 5u);
    const KMoxClassId objectClass = KMoxObject::ClassId;
    // Kept so the second manager can be checked to hand back the same data type and not a newly
    // registered one.
    const KMoxDataType translation = FindDataType("Lcl Translation");
    ASSERT_TRUE(objectClass);

    {
        // Destroyed at the closing brace, while the first manager still holds the registrations.
        ManagerPtr second = NewManager();
        EXPECT_EQ(KMoxObjectManager::GetLiveManagerCount(), 2);
        EXPECT_EQ(KMoxObjectManager::GetFirstManager(), first.get());
        EXPECT_EQ(GetObjectClassCount(), kMoxLibraryClassCount) << "nothing registered again";
        EXPECT_EQ(KMoxObject::ClassId, objectClass);
        EXPECT_EQ(FindDataType("Lcl Translation"), translation);
    }
    EXPECT_EQ(KMoxObjectManager::GetLiveManagerCount(), 1);
    EXPECT_EQ(KMoxObject::ClassId, objectClass) << "kept for the first manager";
    EXPECT_EQ(GetDataTypeCount(), kMoxBuiltinDataTypeCount);

    // Ending the last manager clears the tables and resets the static class id, which then tests
    // false.
    first.reset();
    EXPECT_EQ(KMoxObjectManager::GetLiveManagerCount(), 0);
    EXPECT_EQ(KMoxObjectManager::GetFirstManager(), nullptr);
    EXPECT_EQ(GetObjectClassCount(), 0u);
    EXPECT_EQ(GetDataTypeCount(), 0u);
    EXPECT_EQ(GetLogMessageKindCount(), 0u);
    EXPECT_FALSE(KMoxObject::ClassId);
}

// Gives each test its own manager, and with it the registered tables.
class KMoxObjectManagerObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override { manager_ = NewManager(); }
    void TearDown() override { manager_.reset(); }
    ManagerPtr manager_;
};

TEST_F(KMoxObjectManagerObjectsTest, StatusTexts)
{
    KMoxIOStatus& status = manager_->GetStatus();
    // A status that has not been set reads as code -1.
    EXPECT_EQ(status.GetCode(), -1);
    status.SetCode(KMoxObjectManager::ObjectNotFound);
    EXPECT_EQ(status.GetText(), "Object not found");
    status.SetCode(KMoxObjectManager::NameAlreadyInUse);
    EXPECT_EQ(status.GetText(), "Name already in use");
    // The plugin container is one object per manager; each call returns the same reference.
    EXPECT_EQ(&manager_->GetPluginContainer(), &manager_->GetPluginContainer());
}

// A new manager already holds three library objects, a root and its two children. They are the
// only objects it has, and each is listed as a Document.
TEST_F(KMoxObjectManagerObjectsTest, LibraryObjects)
{
    KMoxLibraryContainer& libraries = manager_->GetLibraryContainer();
    KMoxObject* root = libraries.GetRootLibrary();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetName(), "Mox Libraries");
    EXPECT_EQ(libraries.GetSystemLibrary()->GetName(), "Mox System Libraries");
    EXPECT_EQ(libraries.GetUserLibrary()->GetName(), "Mox User   Libraries");
    EXPECT_EQ(libraries.GetUserLibrary()->GetParentObject(), root);
    EXPECT_EQ(root->GetChildObjectCount(), 2);
    EXPECT_EQ(root->GetClassId(), LibraryClassId(L::KMoxLibrary));
    EXPECT_EQ(manager_->GetObjectCount(K::Document), 3);
    EXPECT_EQ(manager_->GetObjectCount(K::All), 3);

    // A class counts as announced when its file-type name is not empty. The container's count must
    // match what the class table gives, and that total is pinned to a fixed number.
    std::int32_t announced = 0;
    for (std::size_t i = 0; i < GetObjectClassCount(); ++i)
        announced += GetObjectClassAt(i).GetFileTypeName().IsEmpty() ? 0 : 1;
    EXPECT_EQ(libraries.GetAnnouncedClassCount(), announced);
    EXPECT_EQ(announced, 77);
}

// Each case names the kinds, besides All, that a new object of that class must join. Destroying it
// must bring every count back to the snapshot taken before.
TEST_F(KMoxObjectManagerObjectsTest, ObjectsJoinTheListsOfTheirKinds)
{
    struct Case
    {
        L libraryClass;
        std::vector<K> kinds; // besides All
    };
    // Importer and global settings join only All; a scene joins both Document and Scene.
    const Case cases[] = {
        {L::KMoxImporter, {}},
        {L::KMoxGlobalSettings, {}},
        {L::KMoxNode, {K::Node}},
        {L::KMoxScene, {K::Document, K::Scene}},
        {L::KMoxMesh, {K::NodeAttribute}},
        {L::KMoxFileTexture, {K::Texture}},
        {L::KMoxSurfacePhong, {K::SurfaceMaterial}},
    };
    for (const Case& c : cases)
    {
        const auto before = Counts(*manager_);
        KMoxObject* object = manager_->CreateObject(LibraryClassId(c.libraryClass), "");
        ASSERT_TRUE(object) << LibraryClassName(c.libraryClass);
        EXPECT_EQ(object->GetClassId(), LibraryClassId(c.libraryClass));
        // Expected counts: the snapshot plus one in All and one in each kind the case lists.
        auto expected = before;
        ++expected[static_cast<std::size_t>(K::All)];
        for (K kind : c.kinds)
            ++expected[static_cast<std::size_t>(kind)];
        EXPECT_EQ(Counts(*manager_), expected) << LibraryClassName(c.libraryClass);
        // Slot 0 of the earlier snapshot is the position at which the new object is looked up in
        // the All list.
        EXPECT_EQ(manager_->GetObject(before[0], K::All), object);

        // Destroying the object must also take it out of every list, so no index may return it
        // afterwards.
        object->Destroy();
        EXPECT_EQ(Counts(*manager_), before) << LibraryClassName(c.libraryClass);
        for (std::int32_t i = 0; i < manager_->GetObjectCount(); ++i)
        {
            EXPECT_NE(manager_->GetObject(i), object);
        }
    }
}

// Constructor that reports failure by returning no object.
KMoxObject* ConstructNothing(KMoxObjectManager&, const char*, const KMoxObject*)
{
    return nullptr;
}

// Constructor that builds an object but gives it the empty class id instead of the class it was
// called for.
KMoxObject* ConstructForeign(KMoxObjectManager&, const char* name, const KMoxObject*)
{
    auto* object = new (std::nothrow) KMoxObject(name);
    if (object)
        object->SetClassId(KMoxClassId());
    return object;
}

// A constructor returning null, an object of the wrong class, a class with no constructor, and the
// empty id must each yield null. None may leave an instance counted or an object listed.
TEST_F(KMoxObjectManagerObjectsTest, FailedConstructionRegistersNothing)
{
    const KMoxClassId failing =
        RegisterObjectClass({"TestFailing", KMoxObject::ClassId, &ConstructNothing});
    const KMoxClassId foreign =
        RegisterObjectClass({"TestForeign", KMoxObject::ClassId, &ConstructForeign});
    const KMoxClassId noConstructor = RegisterObjectClass({"TestBare", KMoxObject::ClassId});
    const auto before = Counts(*manager_);
    // The empty class id is tried last, alongside the three registered failures.
    for (KMoxClassId id : {failing, foreign, noConstructor, KMoxClassId()})
    {
        EXPECT_EQ(manager_->CreateObject(id, "x"), nullptr) << id.GetName();
        EXPECT_EQ(id.GetInstanceCount(), 0u);
    }
    EXPECT_EQ(Counts(*manager_), before);
    // Registering a null object is refused.
    EXPECT_FALSE(manager_->RegisterObject(nullptr));
}

// When a source object is given, the new object takes the source's class and property values
// instead of the requested class. The name and container still come from the arguments.
TEST_F(KMoxObjectManagerObjectsTest, SourceContainerAndInstanceCounts)
{
    auto* settings = manager_->Create<KMoxGlobalSettings>("TempGlobalSettings");
    ASSERT_TRUE(settings);
    // PAL is set on the source so the copy can be checked for carrying the same value.
    settings->StoreTimeMode(TimeModes::PAL);
    EXPECT_EQ(KMoxGlobalSettings::ClassId.GetInstanceCount(), 1u);

    KMoxObject* container = manager_->CreateObject(LibraryClassId(L::KMoxScene), "scene");
    // Asks for a node, but the settings passed as source decide the class.
    KMoxObject* copy =
        manager_->CreateObject(LibraryClassId(L::KMoxNode), "copy", container, settings);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetClassId(), KMoxGlobalSettings::ClassId) << "the source's class";
    EXPECT_TRUE(copy->Is(KMoxObject::ClassId));
    EXPECT_EQ(copy->GetName(), "copy");
    EXPECT_EQ(copy->GetParentObject(), container);
    EXPECT_EQ(copy->FindProperty("TimeMode").GetOr(0), TimeModes::PAL);
    // Instance counts are kept per class: the copy raises the settings count from 1 to 2, and
    // destroying it lowers it back to 1.
    EXPECT_EQ(KMoxGlobalSettings::ClassId.GetInstanceCount(), 2u);
    EXPECT_EQ(copy->GetManager(), manager_.get());

    copy->Destroy();
    EXPECT_EQ(KMoxGlobalSettings::ClassId.GetInstanceCount(), 1u);
    EXPECT_NE(manager_->Create<KMoxThumbnail>(""), nullptr);
    EXPECT_EQ(manager_->Create<KMoxDocumentInfo>("")->GetClassId(), KMoxDocumentInfo::ClassId);
}

// Resetting the manager destroys every object it still lists, whether it has a parent, is a
// parent, or has neither. Refs taken earlier all test false afterwards.
TEST_F(KMoxObjectManagerObjectsTest, ManagerDestroysWhatIsLeft)
{
    KMoxObject* scene = manager_->CreateObject(LibraryClassId(L::KMoxScene), "scene");
    KMoxObject* node = manager_->CreateObject(LibraryClassId(L::KMoxNode), "node", scene);
    KMoxObject* info = manager_->Create<KMoxDocumentInfo>("");
    KMoxObject* orphan = manager_->CreateObject(LibraryClassId(L::KMoxNode), "orphan");
    const KMoxObjectRef refs[] = {KMoxObjectRef(scene), KMoxObjectRef(node), KMoxObjectRef(info),
                                  KMoxObjectRef(orphan)};
    manager_.reset();
    for (const KMoxObjectRef& r : refs)
        EXPECT_FALSE(r);
}

// Unregistering takes an object out of the lists and clears its manager. Registering it again
// restores it, and a second registration adds no duplicate entry.
TEST_F(KMoxObjectManagerObjectsTest, UnregisteredObjectsLeaveTheManager)
{
    KMoxObject* node = manager_->CreateObject(LibraryClassId(L::KMoxNode), "node");
    const auto withNode = Counts(*manager_);
    manager_->UnregisterObject(node);
    // The Node count must drop by exactly one from the snapshot.
    EXPECT_EQ(manager_->GetObjectCount(K::Node), withNode[1] - 1);
    EXPECT_EQ(node->GetManager(), nullptr);
    EXPECT_TRUE(manager_->RegisterObject(node));
    EXPECT_TRUE(manager_->RegisterObject(node)) << "registering twice keeps one entry";
    EXPECT_EQ(Counts(*manager_), withNode);
}

// Stands in for an importer so the test can tell, by dynamic_cast, which constructor built an
// object. It reuses KMoxObject's constructors.
class FakeImporter : public KMoxObject
{
public:
    using KMoxObject::KMoxObject;
    static KMoxObject* Construct(KMoxObjectManager&, const char* name, const KMoxObject*)
    {
        return new (std::nothrow) FakeImporter(name);
    }
};

// A constructor installed for a library class lasts across managers. The class tables are rebuilt
// for each new manager, and the installed constructor is still used. Clearing it returns creation
// to a path that does not make a FakeImporter.
TEST(KMoxObjectManagerClassesTest, InstalledConstructorsOutliveReRegistration)
{
    SetLibraryClassConstructor(L::KMoxImporter, &FakeImporter::Construct);
    // Two rounds: the second runs after the first manager has emptied and the next one refilled
    // the tables.
    for (int round = 0; round < 2; ++round)
    {
        ManagerPtr manager = NewManager();
        KMoxObject* importer = manager->CreateObject(LibraryClassId(L::KMoxImporter), "");
        EXPECT_NE(dynamic_cast<FakeImporter*>(importer), nullptr) << round;
        // The class built this way still derives from KMoxIO.
        EXPECT_TRUE(importer->Is(LibraryClassId(L::KMoxIO)));
    }
    SetLibraryClassConstructor(L::KMoxImporter, nullptr);
    {
        ManagerPtr manager = NewManager();
        EXPECT_EQ(dynamic_cast<FakeImporter*>(
                      manager->CreateObject(LibraryClassId(L::KMoxImporter), "")),
                  nullptr);
    }
    // The importer installs its constructor once per process; later tests need it back.
    SetLibraryClassConstructor(L::KMoxImporter, &KMoxImporter::Construct);
}

// A bound id variable is filled when the classes register and emptied when they are unregistered.
// Once unbound, a new manager no longer writes to it.
TEST(KMoxObjectManagerClassesTest, BoundClassIdsFollowRegistration)
{
    // Static so the address handed to BindLibraryClassId stays valid for the whole process.
    static KMoxClassId exporterId;
    BindLibraryClassId(L::KMoxExporter, &exporterId);
    EXPECT_FALSE(exporterId);
    {
        ManagerPtr manager = NewManager();
        EXPECT_EQ(exporterId, FindObjectClass("KMoxExporter"));
        EXPECT_TRUE(exporterId.Is(LibraryClassId(L::KMoxIO)));
    }
    // The manager ended at the brace, so the bound id was cleared with the table.
    EXPECT_FALSE(exporterId);
    BindLibraryClassId(L::KMoxExporter, nullptr);
    ManagerPtr manager = NewManager();
    EXPECT_FALSE(exporterId);
}

// Checks parents and file-type names from the class table, and that table order is registration
// order. It also checks that file-type groups first appear in that order, and that each log kind
// has its tag.
TEST(KMoxObjectManagerClassesTest, HeaderPathClassesAsTheTableGivesThem)
{
    ManagerPtr manager = NewManager();
    struct Case
    {
        const char* name;
        const char* parent;
        const char* fileType;
    };
    const Case cases[] = {
        {"KMoxObject", "", "Object"},
        {"KMoxDocumentInfo", "KMoxObject", "SceneInfo"},
        {"KMoxIOSettings", "KMoxObject", ""},
        {"KMoxGlobalSettings", "KMoxObject", "GlobalSettings"},
        {"KMoxIO", "KMoxObject", ""},
        {"KMoxImporter", "KMoxIO", ""},
        {"KMoxExporter", "KMoxIO", ""},
        {"KMoxNode", "KMoxObject", "Model"},
        {"KMoxDocument", "KMoxCollection", "Document"},
        {"KMoxScene", "KMoxDocument", "Scene"},
        {"KMoxLibrary", "KMoxDocument", ""},
    };
    // Each class must register at a position later than the previous case's. KMoxObject is exempt
    // because previous starts at 0, and a class found at position 0 would fail the strict
    // comparison.
    std::size_t previous = 0;
    for (const Case& c : cases)
    {
        const KMoxClassId id = FindObjectClass(c.name);
        ASSERT_TRUE(id) << c.name;
        EXPECT_EQ(id.GetParent().GetName(), c.parent) << c.name;
        EXPECT_EQ(id.GetFileTypeName(), c.fileType) << c.name;
        std::size_t position = 0;
        while (GetObjectClassAt(position) != id)
            ++position;
        EXPECT_TRUE(c.name == std::string("KMoxObject") || position > previous)
            << c.name << " registered in table order";
        previous = position;
    }
    EXPECT_TRUE(FindObjectClass("KMoxScene").Is(FindObjectClass("KMoxCollection")));
    EXPECT_FALSE(FindObjectClass("KMoxCollection").Is(FindObjectClass("KMoxScene")));
    // Lookups match the exact spelling in the table; the name differing only in one letter's case
    // is not found.
    EXPECT_TRUE(FindObjectClass("KmoxConstraintCustom"));
    EXPECT_FALSE(FindObjectClass("KMoxConstraintCustom"));
    EXPECT_EQ(FindObjectClass("KMoxThumbnail").GetObjectNamePrefix(), "Thumbnail::");
    EXPECT_EQ(FindObjectClass("KMoxVideo").GetFileSubTypeName(), "Clip");
    EXPECT_EQ(FindObjectClass("KMoxConstraintParent").GetFileSubTypeName(), "Parent-Child");

    // Every class reaches the root. The file-type groups start in the order their first classes
    // register; "Model" comes early because KMoxNode registers before KMoxDocument.
    std::vector<std::string> groups;
    // Walks every registered class: each must derive from KMoxObject. Distinct non-empty file-type
    // names are collected in the order they first appear.
    for (std::size_t i = 0; i < GetObjectClassCount(); ++i)
    {
        const KMoxClassId id = GetObjectClassAt(i);
        EXPECT_TRUE(id.Is(KMoxObject::ClassId)) << id.GetName();
        const std::string type = id.GetFileTypeName().Data();
        if (!type.empty() && std::find(groups.begin(), groups.end(), type) == groups.end())
            groups.push_back(type);
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"Object",
                                                "Thumbnail",
                                                "SceneInfo",
                                                "GeometryWeightedMap",
                                                "Pose",
                                                "ControlSetPlug",
                                                "ExposureControl",
                                                "Cache",
                                                "GlobalSettings",
                                                "Model",
                                                "KMoxEnvironment",
                                                "KMoxSwatchScene",
                                                "ObjectMetaData",
                                                "Collection",
                                                "CollectionExclusive",
                                                "Document",
                                                "Scene",
                                                "Container",
                                                "SceneReference",
                                                "SelectionNode",
                                                "AnimationStack",
                                                "AnimationLayer",
                                                "AnimationCurveNode",
                                                "AnimationCurve",
                                                "AnimationEvaluator",
                                                "GenericNode",
                                                "Deformer",
                                                "SubDeformer",
                                                "Constraint",
                                                "Video",
                                                "Material",
                                                "NodeAttribute",
                                                "Geometry",
                                                "Implementation",
                                                "BindingTable",
                                                "BindingOperator",
                                                "Texture",
                                                "LayeredTexture",
                                                "ProceduralTexture"}));

    struct Kind
    {
        const char* kind;
        const char* tag;
    };
    // Each of the five log kinds must have a tag registered.
    for (const Kind& k :
         {Kind{"KMoxLogMsg:Error", "ERROR"}, Kind{"KMoxLogMsg:Progress", "PROGRESS"},
          Kind{"KMoxLogMsg:BeginOp", "BEGIN-OP"}, Kind{"KMoxLogMsg:EndOp", "END-OP"},
          Kind{"KMoxLogMsg:Journal", "JOURNAL"}})
    {
        KString tag;
        EXPECT_TRUE(FindLogMessageTag(k.kind, tag));
        EXPECT_EQ(tag, k.tag);
    }
}

// What a property table says, property by property, for comparing two objects' tables.
std::string Describe(const KMoxProperty& p)
{
    // Line format: hierarchical name, data type, label and flags, then the value if it converts to
    // a string, then enum items. Children follow recursively on their own lines, so nesting is
    // captured in the text.
    std::string text(p.GetHierarchicalName().View());
    text += ' ';
    text += p.GetDataType().GetName().View();
    text += " label=" + std::string(p.GetLabel().View());
    text += " flags=" + std::to_string(p.GetFlags());
    KMoxValue value;
    KString valueText;
    // A value that does not convert to a string is left out rather than failing the description.
    if (p.GetValueAs(KMoxBaseTypeId::String, value) && value.Get(valueText))
        text += " value=" + std::string(valueText.View());
    for (std::int32_t i = 0; i < p.GetEnumCount(); ++i)
        text += " item=" + std::string(p.GetEnumItem(i).View());
    text += '\n';
    for (std::int32_t i = 0; i < p.GetChildCount(); ++i)
        text += Describe(p.GetChild(i));
    return text;
}

// Joins the descriptions of all top-level properties; children come through the recursive
// overload.
std::string Describe(const KMoxObject& object)
{
    std::string text;
    for (std::int32_t i = 0; i < object.GetPropertyCount(); ++i)
        text += Describe(object.GetProperty(i));
    return text;
}

// The classes that readers make for every file read through one finished object of their
// class; each object must read, change and copy as an object that built its own table does.
template <class T> void ExpectShapedObjectsActAsBuiltOnes(KMoxObjectManager& manager)
{
    // Builds objects with the class shape removed ("built") and with it restored ("shaped"), then
    // checks both give the same tables through lookup, change and copy. A shaped object starts
    // with no property records of its own. Changes to it must not reach the shape or later
    // objects. The shape must be put back at the end for later callers.
    SCOPED_TRACE(T::ClassId.GetName().View());
    // Held here so the shape can be restored after it is cleared from the class.
    const std::shared_ptr<const KMoxObject> shape = T::ClassId.GetShape();
    ASSERT_TRUE(shape);
    // With no shape, Create makes each object build its own table; built and builtCopy are made in
    // that state.
    ASSERT_TRUE(SetObjectClassShape(T::ClassId, nullptr));
    KMoxObjectPtr<T> built(manager.Create<T>("built"));
    KMoxObjectPtr<T> builtCopy(manager.Create<T>("builtCopy"));
    ASSERT_TRUE(SetObjectClassShape(T::ClassId, shape));
    KMoxObjectPtr<T> shaped(manager.Create<T>("shaped"));
    ASSERT_TRUE(built && builtCopy && shaped);
    EXPECT_EQ(shaped->GetOwnPropertyRecordCount(), 0u);
    EXPECT_EQ(Describe(*shaped), Describe(*built));

    // Properties are found by name on the object itself, also once it has one of its own.
    for (std::int32_t i = 0; i < built->GetPropertyCount(); ++i)
    {
        const KString& name = built->GetProperty(i).GetName();
        const KMoxProperty found = shaped->FindProperty(name.View());
        EXPECT_EQ(found.GetName(), name);
        EXPECT_EQ(found.GetObject(), shaped.get());
    }
    EXPECT_FALSE(shaped->FindProperty("NoSuchProperty"));
    KMoxObjectPtr<T> grown(manager.Create<T>("grown"));
    // Adding a property to a shaped object must leave the shaped properties findable by name.
    const KMoxProperty added = grown->CreateProperty("Added", FindDataType("Integer"));
    ASSERT_TRUE(added);
    EXPECT_EQ(grown->FindProperty("Added"), added);
    EXPECT_EQ(grown->FindProperty(built->GetProperty(0).GetName().View()).GetName(),
              built->GetProperty(0).GetName());

    // A change stays the object's: the shape and later objects keep the defaults.
    const KMoxProperty first = shaped->GetProperty(0);
    const KMoxProperty builtFirst = built->GetProperty(0);
    // The same label and flag change goes to both the shaped and the built object, so their
    // descriptions must stay equal.
    first.SetLabel("changed");
    builtFirst.SetLabel("changed");
    first.SetFlag(1, true);
    builtFirst.SetFlag(1, true);
    EXPECT_EQ(Describe(*shaped), Describe(*built));
    KMoxObjectPtr<T> later(manager.Create<T>("later"));
    // The later object is created from the unchanged shape, so it lacks the label and flag change.
    EXPECT_NE(Describe(*later), Describe(*shaped));

    // Copies (a class may resolve values as it copies): shaped to shaped (only the changes),
    // shaped to built and built to shaped all give what built to built gives.
    KMoxObjectPtr<T> shapedCopy(manager.Create<T>("shapedCopy"));
    ASSERT_TRUE(shapedCopy->Copy(*shaped));
    ASSERT_TRUE(builtCopy->Copy(*built));
    // later is overwritten with built's changed table and becomes the reference for the copy
    // checks below.
    ASSERT_TRUE(later->Copy(*built));
    EXPECT_EQ(Describe(*shapedCopy), Describe(*builtCopy));
    EXPECT_EQ(Describe(*later), Describe(*builtCopy));
    ASSERT_TRUE(builtCopy->Copy(*shaped));
    EXPECT_EQ(Describe(*builtCopy), Describe(*later));
    // The copied flag value does not count as set on the copy's own property.
    EXPECT_FALSE(shapedCopy->GetProperty(0).IsFlagSetHere(1)) << "the source's marks are its own";

    // An object keeps its class's shape alive after the shape is dropped.
    ASSERT_TRUE(SetObjectClassShape(T::ClassId, nullptr));
    EXPECT_EQ(Describe(*shapedCopy), Describe(*later));
    ASSERT_TRUE(SetObjectClassShape(T::ClassId, shape));
}

// Runs the shape checks for three classes on one manager. It then checks that a property handle on
// a settings object acts on that object alone: a scale of 2.54 set on one leaves another at 1.0.
TEST(KMoxObjectManagerClassesTest, ShapedObjectsActAsBuiltOnes)
{
    ManagerPtr manager = NewManager();
    ASSERT_TRUE(manager);
    ExpectShapedObjectsActAsBuiltOnes<KMoxDocumentInfo>(*manager);
    ExpectShapedObjectsActAsBuiltOnes<KMoxGlobalSettings>(*manager);
    ExpectShapedObjectsActAsBuiltOnes<KMoxThumbnail>(*manager);
    // Handles name the object's own properties, not the shape's.
    KMoxObjectPtr<KMoxGlobalSettings> settings(manager->Create<KMoxGlobalSettings>(""));
    ASSERT_TRUE(settings->UnitScaleFactor.Set(2.54));
    EXPECT_EQ(settings->UnitScaleFactor.GetObject(), settings.get());
    EXPECT_EQ(settings->LengthUnitOf().GetScaleFactor(), 2.54);
    KMoxObjectPtr<KMoxGlobalSettings> other(manager->Create<KMoxGlobalSettings>(""));
    EXPECT_EQ(other->LengthUnitOf().GetScaleFactor(), 1.0);
}

// Twenty rounds of two overlapping managers, each making and destroying objects. On odd rounds the
// IO settings are left for the manager to destroy. On rounds divisible by three (0, 3, 6…) the two
// pointers are swapped, so the first-created manager is ended first. After all rounds no manager
// or registered class may remain.
TEST(KMoxObjectManagerCycleTest, ManyManagersAndObjectsComeAndGo)
{
    for (int round = 0; round < 20; ++round)
    {
        ManagerPtr outer = NewManager();
        ManagerPtr inner = NewManager();
        for (KMoxObjectManager* m : {outer.get(), inner.get()})
        {
            auto* info = m->Create<KMoxDocumentInfo>("");
            auto* thumbnail = m->Create<KMoxThumbnail>("");
            thumbnail->SetSize(KMoxThumbnail::Size128x128);
            info->SetThumbnail(thumbnail);
            auto* settings = KMoxIOSettings::Create(*m);
            ASSERT_TRUE(settings);
            m->Create<KMoxGlobalSettings>("TempGlobalSettings")->Destroy();
            if (round % 2 == 0)
                settings->Destroy();
        }
        if (round % 3 == 0)
            std::swap(outer, inner);
    }
    EXPECT_EQ(KMoxObjectManager::GetLiveManagerCount(), 0);
    EXPECT_EQ(GetObjectClassCount(), 0u);
}

} // namespace
} // namespace moxsdk_2012_0
