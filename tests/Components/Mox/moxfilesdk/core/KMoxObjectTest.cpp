/*
 * Exercises objects that own trees of typed properties addressed by '|'-separated paths. Covered
 * are creation and lookup, conversion between value types on Set and GetOr, and an owner hook that
 * can veto a change. Defaults objects are read through until a value is changed locally, and flags
 * are marked where they differ from those defaults. Also covered are parent-child links,
 * destruction with weak references, copying, and limits. The fixture registers the built-in data
 * types before each test and owns every object it makes, unless a test releases one to destroy it
 * itself.
 */
#include "core/KMoxObject.h"

#include "core/KMoxDataType.h"
#include "core/KMoxObjectRef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moxsdk_2012_0
{
namespace
{

using Flags = std::uint16_t;
namespace F = KMoxPropertyFlags;

// Refuses the value 13 and records what it was told.
class WatchedObject : public KMoxObject
{
public:
    using KMoxObject::KMoxObject;
    // Hierarchical names of the properties whose change was accepted, in order.
    std::vector<std::string> changed;

protected:
    // Vetoes only a value that reads as the integer 13; a value that does not convert to an
    // integer passes.
    bool OnPropertyChanging(const KMoxProperty&, const KMoxValue& newValue) override
    {
        std::int32_t v = 0;
        return !(newValue.Get(v) && v == 13);
    }
    void OnPropertyChanged(const KMoxProperty& property) override
    {
        changed.emplace_back(property.GetHierarchicalName().Data());
    }
};

class KMoxObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterBuiltinDataTypes(); }
    // Objects are freed before the data types are cleared, so no object outlives the types it was
    // built with.
    void TearDown() override
    {
        objects_.clear();
        ClearDataTypes();
    }
    // Each object made is owned by objects_ and freed at TearDown.
    template <class T = KMoxObject> T* Make(const char* name)
    {
        T* object = new T(name);
        objects_.emplace_back(object);
        return object;
    }
    // Destroyed by the test itself.
    KMoxObject* Release(KMoxObject* object)
    {
        // Drops the fixture's ownership of the matching entry without deleting the object, for
        // tests that call Destroy themselves.
        for (auto& p : objects_)
            if (p.get() == object)
                p.release();
        return object;
    }

    // Looks up a registered data type by its name, such as Integer or Compound.
    static KMoxDataType T(const char* name) { return FindDataType(name); }

    std::vector<KMoxObjectPtr<KMoxObject>> objects_;
};

// Lookups are case-sensitive and fail on any empty segment or on a path reaching past a leaf. The
// object's count and index cover top-level properties only, so B and C do not count and D sits at
// index 1.
TEST_F(KMoxObjectTest, PropertiesAreFoundByPath)
{
    KMoxObject* o = Make("o");
    const KMoxProperty a = o->CreateProperty("A", T("Compound"), "Label A");
    const KMoxProperty b = KMoxProperty::Create(a, "B", T("Compound"));
    const KMoxProperty c = KMoxProperty::Create(b, "C", T("Integer"));
    const KMoxProperty d = o->CreateProperty("D", T("Number"));
    ASSERT_TRUE(c);

    struct Case
    {
        const char* path;
        KMoxProperty expected;
    };
    const Case cases[] = {{"A", a},        {"A|B", b}, {"A|B|C", c}, {"D", d},   {"A|X", {}},
                          {"A|B|C|E", {}}, {"", {}},   {"|A", {}},   {"A|", {}}, {"a", {}}};
    for (const Case& k : cases)
    {
        EXPECT_EQ(o->FindProperty(k.path), k.expected) << k.path;
    }
    EXPECT_EQ(a.Find("B|C"), c);
    EXPECT_EQ(c.GetHierarchicalName(), "A|B|C");
    EXPECT_EQ(c.GetParent(), b);
    EXPECT_EQ(a.GetLabel(), "Label A");
    EXPECT_EQ(o->GetPropertyCount(), 2);
    EXPECT_EQ(o->GetProperty(1), d);
    EXPECT_EQ(b.GetChildCount(), 1);
    EXPECT_EQ(b.GetChild(0), c);
}

// With the reuse flag on, asking again for the same name and type returns the existing property
// and reports created false, while a different type yields an empty property. With the flag off, a
// second property of the same name is made, though lookup by path still finds the first.
TEST_F(KMoxObjectTest, CreationReusesOrMakesASecondProperty)
{
    KMoxObject* o = Make("o");
    bool created = false;
    const KMoxProperty first = o->CreateProperty("P", T("Integer"), {}, true, &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(o->CreateProperty("P", T("Integer"), {}, true, &created), first);
    EXPECT_FALSE(created);
    EXPECT_FALSE(o->CreateProperty("P", T("Number"), {}, true, &created)) << "type differs";
    const KMoxProperty second = o->CreateProperty("P", T("Integer"), {}, false, &created);
    EXPECT_TRUE(created);
    EXPECT_NE(second, first);
    EXPECT_EQ(o->FindProperty("P"), first);
    EXPECT_EQ(o->GetPropertyCount(), 2);

    // An empty name, or one containing the path separator, is refused, as is a child of an empty
    // property.
    for (const char* bad : {"", "A|B"})
    {
        EXPECT_FALSE(o->CreateProperty(bad, T("Integer"))) << bad;
    }
    EXPECT_FALSE(KMoxProperty::Create(KMoxProperty(), "X", T("Integer")));
}

TEST_F(KMoxObjectTest, TypedAccessConvertsBetweenBaseTypes)
{
    KMoxObject* o = Make("o");
    const KMoxProperty integer = o->CreateProperty("I", T("Integer"));
    EXPECT_EQ(integer.GetOr(-1), 0) << "a new property holds its type's zero";
    // Setting 2.9 on an integer truncates it to 2. Text is parsed, and text that does not parse is
    // refused and leaves the old value.
    EXPECT_TRUE(integer.Set(2.9));
    EXPECT_EQ(integer.GetOr(-1), 2);
    EXPECT_TRUE(integer.Set("42"));
    EXPECT_EQ(integer.GetOr(0.0), 42.0);
    EXPECT_FALSE(integer.Set("forty"));
    EXPECT_EQ(integer.GetOr(-1), 42) << "a failed conversion changes nothing";
    EXPECT_EQ(integer.GetOr(KString()), "42");

    // Enum values can be set by item text or by index and read back as either. FindEnumItem is
    // case-sensitive and returns -1 when the item is missing. Once the items are cleared no item
    // is selected, so GetOr returns its fallback.
    const KMoxProperty enumeration = o->CreateProperty("E", T("Enum"));
    for (const char* item : {"a", "b", "c"})
        enumeration.AddEnumItem(item);
    EXPECT_TRUE(enumeration.Set("b"));
    EXPECT_EQ(enumeration.GetOr(-1), 1);
    EXPECT_EQ(enumeration.GetOr(KString()), "b");
    EXPECT_TRUE(enumeration.Set(std::int32_t{2}));
    EXPECT_EQ(enumeration.GetOr(KString()), "c");
    EXPECT_EQ(enumeration.FindEnumItem("c"), 2);
    EXPECT_EQ(enumeration.FindEnumItem("C"), -1);
    EXPECT_TRUE(enumeration.ClearEnumItems());
    EXPECT_EQ(enumeration.GetEnumCount(), 0);
    EXPECT_EQ(enumeration.GetOr(KString("none")), "none") << "no item is selected";

    // A compound holds no value of its own: Set fails and GetOr returns the fallback.
    const KMoxProperty compound = o->CreateProperty("C", T("Compound"));
    EXPECT_FALSE(compound.Set(std::int32_t{1}));
    EXPECT_EQ(compound.GetOr(-1), -1);

    const KMoxProperty blob = o->CreateProperty("B", T("Blob"));
    KMoxBlob bytes;
    bytes.Assign("xyz", 3);
    EXPECT_TRUE(blob.Set(bytes));
    EXPECT_EQ(blob.GetOr(KMoxBlob()).Size(), 3u);

    // After the blob is moved in, GetValue hands back a blob whose storage differs from the moved
    // buffer.
    KMoxBlob big;
    ASSERT_TRUE(big.Assign("0123456789", 10));
    const std::uint8_t* storage = big.Data();
    EXPECT_TRUE(blob.Set(std::move(big)));
    KMoxValue held;
    ASSERT_TRUE(blob.GetValue(held));
    EXPECT_EQ(held.TryGet<KMoxBlob>()->Size(), 10u);
    EXPECT_EQ(std::get<KMoxBlob>(held.GetStorage()).Data() != storage, true) << "read as a copy";

    const KMoxProperty distance = o->CreateProperty("Dist", T("Distance"));
    // The unit name "in" gives the Distance the Inches unit.
    EXPECT_TRUE(distance.Set(Distance(2.0f, "in")));
    EXPECT_EQ(distance.GetOr(Distance()).GetUnit(), KMoxLengthUnit::Inches);

    const KMoxProperty date = o->CreateProperty("When", T("DateTime"));
    // The text is read day first, so month comes out as 12.
    EXPECT_TRUE(date.Set("24/12/2010 18:30:00.000"));
    EXPECT_EQ(date.GetOr(KMoxDateTime()).month, 12);

    const KMoxProperty matrix = o->CreateProperty("M", T("Matrix"));
    KMoxMatrix m;
    m.Set(3, 0, 5.0);
    EXPECT_TRUE(matrix.Set(m));
    EXPECT_EQ(matrix.GetOr(KMoxMatrix()).At(3, 0), 5.0);
}

// The vetoed Set returns false, keeps 5 and raises no change notice. The accepted change is
// reported by its full path G|P.
TEST_F(KMoxObjectTest, OwnerMayRefuseAndIsToldAfterwards)
{
    auto* o = Make<WatchedObject>("o");
    const KMoxProperty group = o->CreateProperty("G", T("Compound"));
    const KMoxProperty p = KMoxProperty::Create(group, "P", T("Integer"));
    EXPECT_TRUE(p.Set(std::int32_t{5}));
    EXPECT_FALSE(p.Set(std::int32_t{13}));
    EXPECT_EQ(p.GetOr(0), 5);
    EXPECT_EQ(o->changed, std::vector<std::string>{"G|P"});
}

// SetDefaults discards the object's own properties and exposes the template's under the same ids,
// with no records of its own. A local Set creates a record for that id alone and leaves the
// template at 5. Q, having no record, still follows a later change on the template. A property
// made on the derived object stays there, giving three in all, and a defaults chain that loops
// back or points at itself is refused.
TEST_F(KMoxObjectTest, DefaultsAreReadThroughAndOnlyDifferencesAreHeld)
{
    KMoxObject* base = Make("template");
    const KMoxProperty p = base->CreateProperty("P", T("Integer"));
    const KMoxProperty q = base->CreateProperty("Q", T("Integer"));
    p.Set(std::int32_t{5});
    q.Set(std::int32_t{1});

    KMoxObject* derived = Make("derived");
    derived->CreateProperty("Dropped", T("Integer"));
    ASSERT_TRUE(derived->SetDefaults(base));
    EXPECT_FALSE(derived->FindProperty("Dropped")) << "taking defaults starts afresh";
    EXPECT_EQ(derived->GetOwnPropertyRecordCount(), 0u);
    const KMoxProperty dp = derived->FindProperty("P");
    EXPECT_EQ(dp.GetId(), p.GetId());
    EXPECT_EQ(dp.GetOr(0), 5);

    dp.Set(std::int32_t{7});
    EXPECT_EQ(derived->GetOwnPropertyRecordCount(), 1u);
    EXPECT_TRUE(derived->HoldsPropertyRecord(p.GetId()));
    EXPECT_FALSE(derived->HoldsPropertyRecord(q.GetId()));
    EXPECT_EQ(p.GetOr(0), 5);
    q.Set(std::int32_t{2});
    EXPECT_EQ(derived->FindProperty("Q").GetOr(0), 2) << "unchanged values follow the defaults";

    const KMoxProperty own = derived->CreateProperty("R", T("Integer"));
    EXPECT_TRUE(own);
    EXPECT_FALSE(base->FindProperty("R"));
    EXPECT_EQ(derived->GetPropertyCount(), 3);

    EXPECT_FALSE(base->SetDefaults(derived)) << "no loops";
    EXPECT_FALSE(base->SetDefaults(base));
}

// A flag is marked here when its value differs from the defaults' value, or whenever it is set on
// an object without defaults. GetFlag returns the effective value either way.
TEST_F(KMoxObjectTest, FlagsAreMarkedOnlyWhereTheyDifferFromTheDefaults)
{
    KMoxObject* base = Make("template");
    const KMoxProperty p = base->CreateProperty("P", T("Number"));
    p.SetFlag(F::Animatable, true);
    EXPECT_TRUE(p.IsFlagSetHere(F::Animatable)) << "without defaults every set flag is marked";

    KMoxObject* derived = Make("derived");
    derived->SetDefaults(base);
    const KMoxProperty dp = derived->FindProperty("P");
    EXPECT_TRUE(dp.GetFlag(F::Animatable));
    EXPECT_FALSE(dp.IsFlagSetHere(F::Animatable));
    EXPECT_FALSE(derived->HoldsPropertyRecord(dp.GetId()));

    struct Step
    {
        const char* name;
        Flags flag;
        bool on;
        bool markedAfter;
    };
    // The template has only Animatable set. Hidden on differs from it and is marked, and turning
    // Hidden off matches again, so the mark goes. Clearing Animatable differs and setting it again
    // matches. UserDefined and Animated both differ from the template.
    const Step steps[] = {
        {"hide", F::Hidden, true, true},
        {"unhide, as the defaults have it", F::Hidden, false, false},
        {"clear animatable", F::Animatable, false, true},
        {"set animatable again", F::Animatable, true, false},
        {"set user and animated together", F::UserDefined | F::Animated, true, true},
    };
    for (const Step& s : steps)
    {
        EXPECT_TRUE(dp.SetFlag(s.flag, s.on)) << s.name;
        EXPECT_EQ(dp.GetFlag(s.flag), s.on) << s.name;
        EXPECT_EQ(dp.IsFlagSetHere(s.flag), s.markedAfter) << s.name;
    }
    // UserDefined and Animated still differ after the loop, so the derived object now holds a
    // record for P.
    EXPECT_TRUE(derived->HoldsPropertyRecord(dp.GetId()));
    EXPECT_EQ(p.GetFlags(), F::Animatable) << "the defaults keep their flags";

    // Several bits in one call, some set and some cleared, each marked as SetFlag marks it.
    EXPECT_TRUE(dp.SetFlags(F::Hidden | F::Animatable | F::UserDefined, F::Animatable));
    // SetFlags takes a mask and then the wanted values. Hidden and UserDefined are cleared and
    // Animatable set, all matching the template, so none stays marked. Animated lies outside the
    // mask and keeps its mark.
    EXPECT_FALSE(dp.GetFlag(F::Hidden));
    EXPECT_TRUE(dp.GetFlag(F::Animatable));
    EXPECT_FALSE(dp.GetFlag(F::UserDefined));
    EXPECT_FALSE(dp.IsFlagSetHere(F::Hidden)) << "cleared, as the defaults have it";
    EXPECT_FALSE(dp.IsFlagSetHere(F::Animatable)) << "set, as the defaults have it";
    EXPECT_FALSE(dp.IsFlagSetHere(F::UserDefined));
    EXPECT_TRUE(dp.GetFlag(F::Animated)) << "a bit outside the mask is left as it was";
    EXPECT_TRUE(dp.IsFlagSetHere(F::Animated));
}

// Runs once keeping and once destroying dependents, with both objects released from the fixture
// since Destroy frees them. A kept dependent loses its defaults but keeps P at 5 as its own value,
// and the test then destroys it.
TEST_F(KMoxObjectTest, DestroyingTheDefaultsKeepsOrDestroysDependents)
{
    for (bool dependents : {false, true})
    {
        KMoxObject* base = Release(Make("template"));
        base->CreateProperty("P", T("Integer")).Set(std::int32_t{5});
        KMoxObject* derived = Release(Make("derived"));
        derived->SetDefaults(base);
        KMoxObjectRef watch(derived);

        base->Destroy(false, dependents);
        if (dependents)
        {
            EXPECT_FALSE(watch) << "dependents destroyed";
        }
        else
        {
            ASSERT_TRUE(watch);
            EXPECT_EQ(derived->GetDefaults(), nullptr);
            EXPECT_EQ(derived->FindProperty("P").GetOr(0), 5) << "kept its own copy";
            derived->Destroy();
        }
    }
}

// Links that would form a loop, including an object to itself, are refused. A recursive Destroy
// takes the child and grandchild too, so they are released from the fixture first. Otherwise they
// survive detached from the parent, and the fixture frees them.
TEST_F(KMoxObjectTest, ChildObjectsAndRecursiveDestroy)
{
    for (bool recursive : {false, true})
    {
        KMoxObject* parent = Release(Make("parent"));
        KMoxObject* child = Make("child");
        KMoxObject* grandChild = Make("grandchild");
        EXPECT_TRUE(parent->ConnectChild(child));
        EXPECT_TRUE(child->ConnectChild(grandChild));
        EXPECT_FALSE(grandChild->ConnectChild(parent)) << "no loops";
        EXPECT_FALSE(parent->ConnectChild(parent));
        EXPECT_EQ(child->GetParentObject(), parent);
        KMoxObjectRef watchChild(child);
        KMoxObjectRef watchGrandChild(grandChild);
        if (recursive)
        {
            Release(child);
            Release(grandChild);
        }

        parent->Destroy(recursive, false);
        EXPECT_EQ(static_cast<bool>(watchChild), !recursive);
        EXPECT_EQ(static_cast<bool>(watchGrandChild), !recursive);
        if (!recursive)
        {
            EXPECT_EQ(child->GetParentObject(), nullptr);
        }
    }
}

// Copy takes the source's name and its property tree, including labels, enum items and selection,
// flags and limits, under new ids. The target's N then reads 1.25, the target ends with three
// top-level properties, and copying onto itself is refused.
TEST_F(KMoxObjectTest, CopyTakesNameAndEveryProperty)
{
    KMoxObject* source = Make("source");
    const KMoxProperty group = source->CreateProperty("G", T("Compound"), "Group");
    const KMoxProperty e = KMoxProperty::Create(group, "E", T("Enum"), "Choice");
    e.AddEnumItem("x");
    e.AddEnumItem("y");
    e.Set("y");
    e.SetFlag(F::UserDefined, true);
    e.SetMinimum(std::int32_t{0});
    source->CreateProperty("N", T("Number")).Set(1.25);

    KMoxObject* target = Make("target");
    target->CreateProperty("N", T("Number"));
    target->CreateProperty("Mismatch", T("Number"));
    ASSERT_TRUE(target->Copy(*source));
    EXPECT_FALSE(target->Copy(*target));
    EXPECT_EQ(target->GetName(), "source");
    const KMoxProperty copied = target->FindProperty("G|E");
    ASSERT_TRUE(copied);
    EXPECT_NE(copied.GetId(), e.GetId());
    EXPECT_EQ(copied.GetLabel(), "Choice");
    EXPECT_EQ(copied.GetOr(KString()), "y");
    EXPECT_TRUE(copied.GetFlag(F::UserDefined));
    KMoxValue minimum;
    EXPECT_TRUE(copied.GetMinimum(minimum));
    EXPECT_EQ(target->FindProperty("N").GetOr(0.0), 1.25);
    EXPECT_EQ(target->GetPropertyCount(), 3);
}

// Limits are converted to the property's type when set, so the integer 10 is held as a Float. Text
// that cannot convert is refused and leaves no minimum.
TEST_F(KMoxObjectTest, LimitsConvertToThePropertyType)
{
    KMoxObject* o = Make("o");
    const KMoxProperty p = o->CreateProperty("P", T("Float"));
    KMoxValue limit;
    EXPECT_FALSE(p.GetMaximum(limit));
    EXPECT_TRUE(p.SetMaximum(std::int32_t{10}));
    EXPECT_FALSE(p.SetMinimum(KString("low")));
    ASSERT_TRUE(p.GetMaximum(limit));
    EXPECT_EQ(limit.GetType(), KMoxBaseTypeId::Float);
    EXPECT_FALSE(p.GetMinimum(limit));
}

// Every copy of a reference reads null once the object is destroyed, and a reference built from
// null reads null.
TEST_F(KMoxObjectTest, ReferencesReadAsNoneOnceTheObjectIsGone)
{
    KMoxObject* o = Release(Make("o"));
    KMoxObjectRef a(o);
    KMoxObjectRef b = a;
    EXPECT_EQ(a.Get(), o);
    o->Destroy();
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(b.Get(), nullptr);
    EXPECT_EQ(KMoxObjectRef(nullptr).Get(), nullptr);
}

} // namespace
} // namespace moxsdk_2012_0
