/*
 * Checks the property handler as Explorer uses it: created by class ID, initialised with a
 * read-only stream and asked for its IPropertyStore. The library's own fact gathering over the
 * file path gives the expected properties, and ExpectedProperties turns those facts into an
 * ordered list of keys, types and values. ExpectStoreHolds compares this list with the store's
 * count, its key order through GetAt and each value through GetValue. Other tests cover a fixed
 * sample written out in full, damaged files and failing streams that must give an empty store, a
 * stream without a size, and the refusal of every write.
 */
#include "ScenePropertyKeys.h"
#include "ShellExtModule.h"
#include "ShellExtTestSupport.h"
#include "WatchedStream.h"

#include "core/TimeModeTable.h"
#include "facts/GatherFileFacts.h"
#include "facts/InformationReport.h"
#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>

#include <propkeydef.h>
#include <propsys.h>
#include <variant>

namespace shellext::test
{
namespace
{

using moxsdk_2012_0::FileFacts;
using moxsdk_2012_0::KMoxTimeStamp;
using Texts = std::vector<std::wstring>;
using Value = std::variant<std::wstring, Texts, double, ULONG, KMoxTimeStamp>;

// The alternative held in value must match type: wstring for VT_LPWSTR, Texts for VT_VECTOR |
// VT_LPWSTR, double for VT_R8, ULONG for VT_UI4 and KMoxTimeStamp for VT_FILETIME, since
// ExpectValue picks the union member by the alternative.
struct ExpectedProperty
{
    const char* name;
    PROPERTYKEY key;
    VARTYPE type;
    Value value;
};

// The facts as the page's report gathers them from the file's path.
FileFacts PathFacts(const std::wstring& path)
{
    moxsdk_2012_0::KMoxObjectManagerPtr manager{moxsdk_2012_0::KMoxObjectManager::Create()};
    moxsdk_2012_0::FileFactsSource source{Narrow(path), true, nullptr, true};
    // These are the facts the page's report uses, so the store and the page are tested against one
    // source.
    return moxsdk_2012_0::GatherFileFacts(*manager, source, true);
}

std::wstring W(const moxsdk_2012_0::KString& text)
{
    return Widen(std::string(text.View()));
}

// Splits at each ';', trims blanks and tabs and drops parts that end up empty. For example, "a; b
// ;;c " gives "a", "b" and "c", and an empty or all-blank text gives no parts.
Texts SplitAtSemicolons(const std::wstring& text)
{
    Texts parts;
    size_t start = 0;
    // Testing for <= rather than < lets the text after the last ';' be read: the loop ends only
    // once start passes size, at end + 1.
    while (start <= text.size())
    {
        // find returns npos when there is no further ';', and min turns that into the end of the
        // text.
        const size_t end = std::min(text.find(L';', start), text.size());
        std::wstring part = text.substr(start, end - start);
        const size_t first = part.find_first_not_of(L" \t");
        if (first != std::wstring::npos)
            parts.push_back(part.substr(first, part.find_last_not_of(L" \t") - first + 1));
        start = end + 1;
    }
    return parts;
}

// Every property the store must hold for these facts, and nothing else.
std::vector<ExpectedProperty> ExpectedProperties(const FileFacts& facts)
{
    // Order matters: ExpectStoreHolds checks that GetAt(i) gives the key of entry i.
    std::vector<ExpectedProperty> expected;
    auto text = [&](const char* name, const PROPERTYKEY& key, const std::wstring& value)
    {
        // An empty text gives no entry, so the store must leave that key out rather than hold an
        // empty string.
        if (!value.empty())
            expected.push_back({name, key, VT_LPWSTR, value});
    };
    auto list = [&](const char* name, const PROPERTYKEY& key, const std::wstring& value)
    {
        // A list counts as absent when every part is blank after splitting.
        if (!SplitAtSemicolons(value).empty())
            expected.push_back({name, key, VT_VECTOR | VT_LPWSTR, SplitAtSemicolons(value)});
    };
    // The six scene keys can only be present when the file has scene information.
    if (facts.sceneInfo)
    {
        text("System.Title", kTitleKey, W(facts.sceneInfo->title));
        text("System.Subject", kSubjectKey, W(facts.sceneInfo->subject));
        list("System.Author", kAuthorKey, W(facts.sceneInfo->author));
        list("System.Keywords", kKeywordsKey, W(facts.sceneInfo->keywords));
        text("System.Comment", kCommentKey, W(facts.sceneInfo->comment));
        text("System.Document.RevisionNumber", kRevisionNumberKey, W(facts.sceneInfo->revision));
    }
    text("System.ApplicationName", kApplicationNameKey, W(facts.creator));
    if (facts.creationTime)
        expected.push_back(
            {"System.Document.DateCreated", kDateCreatedKey, VT_FILETIME, *facts.creationTime});
    // The three version numbers are joined with dots, so version {7, 1, 0} gives "7.1.0".
    text("FileVersion", kFileVersionKey,
         std::to_wstring(facts.version[0]) + L"." + std::to_wstring(facts.version[1]) + L"." +
             std::to_wstring(facts.version[2]));
    text("Format", kFormatKey, facts.binary ? L"Binary" : L"ASCII");
    if (facts.axisAndUnit)
    {
        text("UpAxis", kUpAxisKey, Widen(moxsdk_2012_0::UpAxisText(facts.axisAndUnit->axis)));
        text("Units", kUnitsKey, W(facts.axisAndUnit->unit.DisplayName()));
    }
    if (facts.timeMode)
        expected.push_back(
            {"FrameRate", kFrameRateKey, VT_R8, moxsdk_2012_0::FrameRateOfMode(*facts.timeMode)});
    // The take count is always expected, even when it is zero, unlike the text keys.
    expected.push_back({"TakeCount", kTakeCountKey, VT_UI4, static_cast<ULONG>(facts.takeCount)});
    if (facts.currentTake)
        text("CurrentTake", kCurrentTakeKey, W(*facts.currentTake));
    return expected;
}

// Clears the PROPVARIANT when the owner leaves scope, which frees the strings and vectors that
// GetValue allocated.
struct PropVariantOwner
{
    PROPVARIANT value{};
    ~PropVariantOwner() { PropVariantClear(&value); }
};

void ExpectValue(const PROPVARIANT& got, const ExpectedProperty& expected)
{
    SCOPED_TRACE(expected.name);
    // The type is asserted first, because reading a union member that doesn't match vt would
    // compare garbage.
    ASSERT_EQ(got.vt, expected.type);
    if (const auto* text = std::get_if<std::wstring>(&expected.value))
        EXPECT_EQ(std::wstring(got.pwszVal), *text);
    else if (const auto* texts = std::get_if<Texts>(&expected.value))
    {
        ASSERT_EQ(got.calpwstr.cElems, texts->size());
        for (size_t i = 0; i < texts->size(); ++i)
            EXPECT_EQ(std::wstring(got.calpwstr.pElems[i]), (*texts)[i]);
    }
    else if (const auto* number = std::get_if<double>(&expected.value))
        EXPECT_EQ(got.dblVal, *number);
    else if (const auto* count = std::get_if<ULONG>(&expected.value))
        EXPECT_EQ(got.ulVal, *count);
    else
    {
        // The stamp is a local wall-clock reading: Explorer shows it as the report does.
        const auto& stamp = std::get<KMoxTimeStamp>(expected.value);
        // The FILETIME is taken as UTC and turned into local time with the current time zone (the
        // null argument), then compared field by field with the stamp.
        SYSTEMTIME universal{}, local{};
        ASSERT_TRUE(FileTimeToSystemTime(&got.filetime, &universal));
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local));
        EXPECT_EQ(KMoxTimeStamp({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
                                 local.wSecond, local.wMilliseconds}),
                  stamp);
    }
}

// Builds stores the way Explorer does and holds the shared checks on them.
class PropertyHandler : public DllObjectTest
{
protected:
    static ComPtr<IInitializeWithStream> NewHandler()
    {
        return NewStreamHandler(kPropertyHandlerClassId);
    }

    // The store of a handler initialized with the stream, as Explorer opens it.
    static ComPtr<IPropertyStore> StoreOf(IStream* stream)
    {
        ComPtr<IInitializeWithStream> handler = NewHandler();
        ComPtr<IPropertyStore> store;
        // With no handler or no stream it records a failure and returns an empty pointer, which
        // the callers' ASSERT_TRUE(store) then stops on.
        if (!handler || !stream)
        {
            ADD_FAILURE() << "no handler or no stream";
            return store;
        }
        EXPECT_EQ(handler->Initialize(stream, STGM_READ), S_OK);
        EXPECT_EQ(handler->QueryInterface(IID_IPropertyStore, store.PutVoid()), S_OK);
        return store;
    }

    static DWORD CountOf(IPropertyStore& store)
    {
        // ~0u is a sentinel: if GetCount fails without writing, the count cannot equal any
        // expected size.
        DWORD count = ~0u;
        EXPECT_EQ(store.GetCount(&count), S_OK);
        return count;
    }

    static void ExpectStoreHolds(IPropertyStore& store,
                                 const std::vector<ExpectedProperty>& expected)
    {
        // Checks the count first, then the key at each index, then each value by its key.
        ASSERT_EQ(CountOf(store), expected.size());
        for (DWORD i = 0; i < expected.size(); ++i)
        {
            PROPERTYKEY key{};
            ASSERT_EQ(store.GetAt(i, &key), S_OK);
            EXPECT_TRUE(IsEqualPropertyKey(key, expected[i].key)) << expected[i].name;
        }
        for (const ExpectedProperty& property : expected)
        {
            PropVariantOwner value;
            ASSERT_EQ(store.GetValue(property.key, &value.value), S_OK) << property.name;
            ExpectValue(value.value, property);
        }
    }
};

TEST_F(PropertyHandler, ShowsEveryFactOfEachSampleUnderItsKey)
{
    const std::wstring samples[] = {
        FixturePath(L"scene-v71.mox"),       FixturePath(L"scene-v71-ascii.mox"),
        FixturePath(L"scene-v70.mox"),       FixturePath(L"scene-v61-summary.mox"),
        FixturePath(L"scene-v58.mox"),       FixturePath(L"scene-v71-be.mox"),
        FixturePath(L"names-encodings.mox"), FixturePath(L"timemode-custom.mox"),
        FixturePath(L"noheader-v71.mox"),    ExamplePath(L"scene-v7-binary.mox"),
        ExamplePath(L"scene-v7-ascii.mox"),  ExamplePath(L"scene-v6-summary.mox"),
        ExamplePath(L"scene-v5.mox"),
    };
    for (const std::wstring& sample : samples)
    {
        SCOPED_TRACE(Narrow(sample));
        const FileFacts facts = PathFacts(sample);
        ASSERT_TRUE(facts.opened);
        const std::string before = ReadFileBytes(sample);
        // The stream and the test share the counters, so write calls can be checked after the
        // store is built.
        auto counts = std::make_shared<StreamCounts>();
        ComPtr<IPropertyStore> store = StoreOf(WatchedFileStream(sample, counts).Get());
        ASSERT_TRUE(store);
        ExpectStoreHolds(*store.Get(), ExpectedProperties(facts));
        // Reading properties must never write to the stream, and the file's bytes must come out
        // unchanged.
        EXPECT_EQ(counts->writeCalls, 0u);
        EXPECT_EQ(ReadFileBytes(sample), before);
    }
}

TEST_F(PropertyHandler, GivesTheSceneInformationOfTheBinarySampleAsWritten)
{
    ComPtr<IPropertyStore> store =
        StoreOf(WatchedFileStream(ExamplePath(L"scene-v7-binary.mox")).Get());
    ASSERT_TRUE(store);
    // Values as stored in the example file. Author and Keywords contain no ';', so each is a
    // one-item list.
    const ExpectedProperty expected[] = {
        {"Title", kTitleKey, VT_LPWSTR, std::wstring(L"Warehouse crate")},
        {"Subject", kSubjectKey, VT_LPWSTR, std::wstring(L"Example scene")},
        {"Author", kAuthorKey, VT_VECTOR | VT_LPWSTR, Texts{L"MOX tools team"}},
        {"Keywords", kKeywordsKey, VT_VECTOR | VT_LPWSTR, Texts{L"crate warehouse example"}},
        {"Comment", kCommentKey, VT_LPWSTR, std::wstring(L"binary version 7 sample")},
        {"Revision", kRevisionNumberKey, VT_LPWSTR, std::wstring(L"3")},
        {"Application", kApplicationNameKey, VT_LPWSTR,
         std::wstring(L"MOX SDK/MOX Plugins version 2012.0")},
        {"DateCreated", kDateCreatedKey, VT_FILETIME, KMoxTimeStamp{2024, 5, 17, 10, 30, 0, 250}},
        {"FileVersion", kFileVersionKey, VT_LPWSTR, std::wstring(L"7.1.0")},
        {"Format", kFormatKey, VT_LPWSTR, std::wstring(L"Binary")},
        {"UpAxis", kUpAxisKey, VT_LPWSTR, std::wstring(L"Y-up")},
        {"Units", kUnitsKey, VT_LPWSTR, std::wstring(L"Centimeters")},
        {"FrameRate", kFrameRateKey, VT_R8, 24.0},
        {"TakeCount", kTakeCountKey, VT_UI4, ULONG{3}},
        {"CurrentTake", kCurrentTakeKey, VT_LPWSTR, std::wstring(L"Walk")},
    };
    ExpectStoreHolds(*store.Get(), {std::begin(expected), std::end(expected)});
}

// GetValue on a key the store doesn't hold still returns S_OK, with an empty PROPVARIANT.
TEST_F(PropertyHandler, AFileWithoutSceneInformationStillHasVersionUnitsAndFrameRate)
{
    ComPtr<IPropertyStore> store =
        StoreOf(WatchedFileStream(FixturePath(L"timemode-custom.mox")).Get());
    ASSERT_TRUE(store);
    for (const PROPERTYKEY& key : {kFileVersionKey, kUnitsKey, kFrameRateKey})
    {
        PropVariantOwner value;
        EXPECT_EQ(store->GetValue(key, &value.value), S_OK);
        EXPECT_NE(value.value.vt, VT_EMPTY);
    }
    for (const PROPERTYKEY& key : {kTitleKey, kAuthorKey, kKeywordsKey})
    {
        PropVariantOwner value;
        EXPECT_EQ(store->GetValue(key, &value.value), S_OK);
        EXPECT_EQ(value.value.vt, VT_EMPTY);
    }
}

TEST_F(PropertyHandler, UnreadableFilesAndFailingStreamsGiveAnEmptyStore)
{
    const std::string sample = ReadFileBytes(FixturePath(L"scene-v71.mox"));
    ASSERT_FALSE(sample.empty());
    struct Case
    {
        const char* name;
        ComPtr<IStream> stream;
    };
    // The read failures cut in at growing offsets, named by each case. Even a failure at the last
    // byte must give an empty store, never a partly filled one.
    Case cases[] = {
        {"damaged file", WatchedFileStream(FixturePath(L"damaged-truncated.mox"))},
        {"damaged example", WatchedFileStream(ExamplePath(L"damaged.mox"))},
        {"empty stream", WatchedBytesStream("")},
        {"not a scene", WatchedBytesStream(std::string(5000, 'x'))},
        {"reads fail at once", WatchedBytesStream(sample, nullptr, {0})},
        {"reads fail in the header", WatchedBytesStream(sample, nullptr, {40})},
        {"reads fail half way", WatchedBytesStream(sample, nullptr, {sample.size() / 2})},
        {"reads fail at the end", WatchedBytesStream(sample, nullptr, {sample.size() - 1})},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ComPtr<IPropertyStore> store = StoreOf(c.stream.Get());
        ASSERT_TRUE(store);
        // An empty store has count 0, answers GetValue with S_OK and VT_EMPTY, and rejects index 0
        // with E_INVALIDARG.
        EXPECT_EQ(CountOf(*store.Get()), 0u);
        PropVariantOwner value;
        EXPECT_EQ(store->GetValue(kTitleKey, &value.value), S_OK);
        EXPECT_EQ(value.value.vt, VT_EMPTY);
        PROPERTYKEY key{};
        EXPECT_EQ(store->GetAt(0, &key), E_INVALIDARG);
    }
}

TEST_F(PropertyHandler, AStreamThatCannotTellItsSizeIsStillRead)
{
    const std::wstring sample = FixturePath(L"scene-v71.mox");
    ComPtr<IPropertyStore> store =
        StoreOf(WatchedFileStream(sample, nullptr, {UINT64_MAX, true}).Get());
    ASSERT_TRUE(store);
    ExpectStoreHolds(*store.Get(), ExpectedProperties(PathFacts(sample)));
}

TEST_F(PropertyHandler, EveryPropertyIsReadOnly)
{
    ComPtr<IInitializeWithStream> handler = NewHandler();
    ASSERT_TRUE(handler);
    const std::wstring sample = FixturePath(L"scene-v71.mox");
    // The order of these calls matters. Read-write access and a null stream are refused without
    // counting as initialisation, so the first read-only call succeeds and the next is refused as
    // already initialised.
    EXPECT_EQ(handler->Initialize(WatchedFileStream(sample).Get(), STGM_READWRITE),
              STG_E_ACCESSDENIED);
    EXPECT_EQ(handler->Initialize(nullptr, STGM_READ), E_INVALIDARG);
    EXPECT_EQ(handler->Initialize(WatchedFileStream(sample).Get(), STGM_READ), S_OK);
    EXPECT_EQ(handler->Initialize(WatchedFileStream(sample).Get(), STGM_READ),
              HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED));

    ComPtr<IPropertyStore> store;
    ComPtr<IPropertyStoreCapabilities> capabilities;
    ASSERT_EQ(handler->QueryInterface(IID_IPropertyStore, store.PutVoid()), S_OK);
    ASSERT_EQ(handler->QueryInterface(IID_IPropertyStoreCapabilities, capabilities.PutVoid()),
              S_OK);
    PROPVARIANT title{};
    title.vt = VT_LPWSTR;
    // The literal is never cleared, because SetValue must refuse the value and not take it over.
    title.pwszVal = const_cast<wchar_t*>(L"changed");
    EXPECT_EQ(store->SetValue(kTitleKey, title), STG_E_ACCESSDENIED);
    EXPECT_EQ(store->Commit(), STG_E_ACCESSDENIED);
    for (const PROPERTYKEY& key : {kTitleKey, kFileVersionKey, kDateCreatedKey})
        EXPECT_EQ(capabilities->IsPropertyWritable(key), S_FALSE);
    // Null out-pointers are rejected with E_POINTER.
    EXPECT_EQ(store->GetCount(nullptr), E_POINTER);
    EXPECT_EQ(store->GetValue(kTitleKey, nullptr), E_POINTER);
}

} // namespace
} // namespace shellext::test
