/*
 * Checks that the shell extension DLL writes its registry entries and removes them again, both
 * through regsvr32 run as a child process and through its register and unregister exports called
 * in process. Every case starts and ends from the same cleared state, because the fixture resets
 * the class-root keys before and after it. The table of starting states for HKCR\.mox decides
 * where the handler keys must appear: under .mox itself, or under the file type that .mox names.
 * Other cases check that removal keeps values another program has since changed, deletes nested
 * keys it never wrote, and that the property schema is present beside the module and known to the
 * system.
 */
#include "Registration.h"
#include "ScenePropertyKeys.h"
#include "ShellExtModule.h"
#include "ShellExtTestSupport.h"

#include <gtest/gtest.h>

#include <propsys.h>

namespace shellext::test
{
namespace
{

// One starting state of the .mox key, with the key under which the handler entries are then
// expected.
struct ExtensionSetup
{
    const char* name;
    bool extensionKey;          // whether HKCR\.mox exists before registration
    const wchar_t* progId;      // its default value (null: none)
    const wchar_t* handlerBase; // where the handler key is expected
};

// Only a non-empty default moves the handler entries to the named file type; a missing key, a key
// with no default and an empty default all keep them under .mox.
const ExtensionSetup kSetups[] = {
    {"no .mox key", false, nullptr, L".mox"},
    {".mox without a default", true, nullptr, L".mox"},
    {".mox with an empty default", true, L"", L".mox"},
    {".mox naming a file type", true, kTestProgId, kTestProgId},
};

class Registration : public ::testing::Test
{
protected:
    // A fatal failure here skips the test body. Resetting both before and after means entries left
    // behind by an earlier, interrupted run cannot change the result.
    void SetUp() override
    {
        ASSERT_NE(Dll().module, nullptr) << "cannot load " << Narrow(DllPath());
        ResetClassesRoot();
    }
    void TearDown() override { ResetClassesRoot(); }

    // Runs regsvr32.exe on the quoted DLL path and returns its exit code: 0 on success, and ~0u if
    // the process could not be started.
    static DWORD Regsvr32(const wchar_t* options)
    {
        return RunAndWait(std::wstring(L"regsvr32.exe ") + options + L" \"" + DllPath() + L"\"");
    }
};

TEST_F(Registration, WritesEveryEntryAndRemovesThemAgain)
{
    const std::wstring classKey = L"CLSID\\" + ClassIdText();
    for (const auto& setup : kSetups)
    {
        SCOPED_TRACE(setup.name);
        // The reset is repeated for every setup, because each pass registers again and must start
        // from its own .mox state.
        ResetClassesRoot();
        if (setup.extensionKey)
        {
            // A non-null progId becomes the default value (an empty string included). A null
            // progId writes only an unrelated value, so the key exists but has no default.
            if (setup.progId)
                WriteText(HKEY_CLASSES_ROOT, L".mox", nullptr, setup.progId);
            else
                WriteValue(HKEY_CLASSES_ROOT, L".mox", L"Other", REG_SZ, L"", sizeof(wchar_t));
        }

        // ASSERT, so that no reads are made after a registration that failed.
        ASSERT_EQ(Regsvr32(L"/s"), 0u);
        EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey, nullptr),
                  L"ShellExtPropSheetHandler.FilePropSheetExt Class");
        const auto server = ReadText(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", nullptr);
        ASSERT_TRUE(server);
        // Compared without regard to case, since the registered path and the test's path can
        // differ only in letter case.
        EXPECT_EQ(_wcsicmp(server->c_str(), DllPath().c_str()), 0) << Narrow(*server);
        EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", L"ThreadingModel"),
                  L"Apartment");
        const std::wstring handlerKey = HandlerKeyUnder(setup.handlerBase);
        EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, handlerKey, nullptr),
                  L"ShellExtPropSheetHandler.FilePropSheetExt");
        // When the entries belong under the file type, registration must not create a shellex key
        // under .mox as well.
        if (std::wstring(setup.handlerBase) != L".mox")
        {
            EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L".mox\\shellex"));
        }

        // A missing key counts as deleted, so the second removal succeeds as well.
        EXPECT_EQ(Regsvr32(L"/u /s"), 0u);
        EXPECT_EQ(Dll().unregisterServer(), S_OK);
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, classKey));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, handlerKey));
        // Removal deletes only the handler's own subkey and keeps the PropertySheetHandlers key
        // that holds it.
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, std::wstring(setup.handlerBase) +
                                                     L"\\shellex\\PropertySheetHandlers"));
    }
}

struct HandlerClass
{
    const char* name;
    const CLSID* id;
    const wchar_t* description;
};
const HandlerClass kHandlerClasses[] = {
    {"property handler", &kPropertyHandlerClassId, L"MOX Scene Property Handler"},
    {"thumbnail handler", &kThumbnailHandlerClassId, L"MOX Scene Thumbnail Handler"},
};
// The shellex subkey, appended to the handler base, whose default value must name the thumbnail
// handler class.
constexpr wchar_t kThumbnailHook[] = L"\\ShellEx\\{e357fccd-a995-4576-b01f-234630154e96}";

// Same four starting states, this time checking the property and thumbnail handler classes, the
// system property-handler entry, the property lists and the hook, and that all of them are gone
// after removal.
TEST_F(Registration, HandlerClassesPropertyListsAndHooksComeAndGo)
{
    for (const auto& setup : kSetups)
    {
        SCOPED_TRACE(setup.name);
        ResetClassesRoot();
        if (setup.extensionKey)
        {
            if (setup.progId)
                WriteText(HKEY_CLASSES_ROOT, L".mox", nullptr, setup.progId);
            else
                WriteValue(HKEY_CLASSES_ROOT, L".mox", L"Other", REG_SZ, L"", sizeof(wchar_t));
        }

        ASSERT_EQ(Regsvr32(L"/s"), 0u);
        for (const HandlerClass& handler : kHandlerClasses)
        {
            SCOPED_TRACE(handler.name);
            const std::wstring classKey = L"CLSID\\" + ClassIdText(*handler.id);
            EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey, nullptr), handler.description);
            const auto server =
                ReadText(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", nullptr);
            ASSERT_TRUE(server);
            EXPECT_EQ(_wcsicmp(server->c_str(), DllPath().c_str()), 0) << Narrow(*server);
            EXPECT_EQ(
                ReadText(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", L"ThreadingModel"),
                L"Apartment");
        }
        // The machine-wide property handler entry for the extension must name the property handler
        // class.
        EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kPropertyHandlersKey, nullptr),
                  ClassIdText(kPropertyHandlerClassId));
        const std::wstring thumbnailHook = std::wstring(setup.handlerBase) + kThumbnailHook;
        EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, thumbnailHook, nullptr),
                  ClassIdText(kThumbnailHandlerClassId));
        // Each property list is a named value on the handler base, and it must match the expected
        // text exactly.
        for (const PropertyList& list : kPropertyLists)
            EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, setup.handlerBase, list.valueName),
                      list.properties);
        // The info tip is checked only for containing three property names, so it may hold more
        // than these.
        const auto tip = ReadText(HKEY_CLASSES_ROOT, setup.handlerBase, L"InfoTip");
        ASSERT_TRUE(tip);
        for (const wchar_t* name :
             {L"Corvanta.Mox.FileVersion", L"Corvanta.Mox.Units", L"Corvanta.Mox.FrameRate"})
            EXPECT_NE(tip->find(name), std::wstring::npos) << Narrow(name);

        EXPECT_EQ(Regsvr32(L"/u /s"), 0u);
        EXPECT_EQ(Dll().unregisterServer(), S_OK);
        for (const HandlerClass& handler : kHandlerClasses)
            EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + ClassIdText(*handler.id)));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kPropertyHandlersKey));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, thumbnailHook));
        // Only the list values must be gone; whether the handler base key itself survives is not
        // checked here.
        for (const PropertyList& list : kPropertyLists)
            EXPECT_FALSE(ReadText(HKEY_CLASSES_ROOT, setup.handlerBase, list.valueName))
                << Narrow(list.valueName);
    }
}

// After registering, the test overwrites three entries as another program would, then unregisters.
// The changed entries must survive, while FullDetails, which was left as written, must be removed.
TEST_F(Registration, RemovalLeavesWhatAnotherProgramPutInPlaceSince)
{
    WriteText(HKEY_CLASSES_ROOT, L".mox", nullptr, kTestProgId);
    ASSERT_EQ(Dll().registerServer(), S_OK);
    const std::wstring otherClass = L"{00000000-1111-2222-3333-444444444444}";
    WriteText(HKEY_LOCAL_MACHINE, kPropertyHandlersKey, nullptr, otherClass);
    WriteText(HKEY_CLASSES_ROOT, kTestProgId, L"InfoTip", L"prop:System.Size");
    const std::wstring thumbnailHook = std::wstring(kTestProgId) + kThumbnailHook;
    WriteText(HKEY_CLASSES_ROOT, thumbnailHook, nullptr, otherClass);
    EXPECT_EQ(Dll().unregisterServer(), S_OK);
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kPropertyHandlersKey, nullptr), otherClass);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, thumbnailHook, nullptr), otherClass);
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, kTestProgId, L"InfoTip"), L"prop:System.Size");
    EXPECT_FALSE(ReadText(HKEY_CLASSES_ROOT, kTestProgId, L"FullDetails"));
}

TEST_F(Registration, TheSchemaLiesBesideTheModule)
{
    const std::wstring dll = DllPath();
    // find_last_of plus one keeps the trailing backslash. With no backslash at all, npos + 1 wraps
    // to 0, which leaves just the file name.
    const std::wstring schema = dll.substr(0, dll.find_last_of(L'\\') + 1) + kSchemaFileName;
    const std::string text = ReadFileBytes(schema);
    ASSERT_FALSE(text.empty()) << Narrow(schema);
    // Each property must appear as an exact name="..." attribute in the raw schema text.
    for (const char* name : {"Corvanta.Mox.FileVersion", "Corvanta.Mox.Format",
                             "Corvanta.Mox.UpAxis", "Corvanta.Mox.Units", "Corvanta.Mox.FrameRate",
                             "Corvanta.Mox.TakeCount", "Corvanta.Mox.CurrentTake"})
        EXPECT_NE(text.find(std::string("name=\"") + name + "\""), std::string::npos) << name;
}

bool RunsUnderWine()
{
    // The ntdll export checked here exists only under Wine, so its presence identifies that
    // environment.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Wine 8's property system accepts a schema without reading it, answers its removal with
// E_NOTIMPL and has no PSGetPropertyDescriptionByName at all (calling it ends the process);
// where the system keeps schemas, the scene's properties are described once registered.
TEST_F(Registration, TheSchemaDescribesTheScenePropertiesWhereTheSystemKeepsSchemas)
{
    if (RunsUnderWine())
        GTEST_SKIP() << "Wine's property system keeps no schemas";
    ASSERT_EQ(Dll().registerServer(), S_OK);
    ComPtr<IPropertyDescription> description;
    // The result is kept rather than asserted, so that unregistration below always runs, even when
    // the lookup fails.
    const HRESULT found = PSGetPropertyDescriptionByName(
        L"Corvanta.Mox.Units", IID_IPropertyDescription, description.PutVoid());
    PROPERTYKEY key{};
    if (found == S_OK)
    {
        EXPECT_EQ(description->GetPropertyKey(&key), S_OK);
    }
    // The description is released before the schema is unregistered, and only then are the lookup
    // result and the key checked.
    description.Reset();
    EXPECT_EQ(Dll().unregisterServer(), S_OK);
    ASSERT_EQ(found, S_OK);
    EXPECT_TRUE(IsEqualPropertyKey(key, kUnitsKey));
}

// Registration and a doubled removal called directly in this process must both return S_OK, and
// the handler class key must be gone afterwards.
TEST_F(Registration, InProcessCallsGiveTheSameEntries)
{
    ASSERT_EQ(Dll().registerServer(), S_OK);
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, HandlerKeyUnder(L".mox")));
    EXPECT_EQ(Dll().unregisterServer(), S_OK);
    EXPECT_EQ(Dll().unregisterServer(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + ClassIdText()));
}

TEST_F(Registration, RemovalDeletesNestedKeysItDidNotWrite)
{
    const std::wstring classKey = L"CLSID\\" + ClassIdText();
    ASSERT_EQ(Dll().registerServer(), S_OK);
    // Keys at several depths, each holding a value, are added below the class key after
    // registration. Removal must still delete the whole class key.
    for (const wchar_t* key : {L"\\InprocServer32\\a\\b\\c", L"\\InprocServer32\\a\\d", L"\\e"})
        WriteText(HKEY_CLASSES_ROOT, classKey + key, L"v", L"x");
    EXPECT_EQ(Dll().unregisterServer(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, classKey));
}

} // namespace
} // namespace shellext::test
