#include "ShellExtTestSupport.h"

#include <gtest/gtest.h>

namespace shellext::test
{
namespace
{

struct ExtensionSetup
{
    const char* name;
    bool extensionKey;          // whether HKCR\.mox exists before registration
    const wchar_t* progId;      // its default value (null: none)
    const wchar_t* handlerBase; // where the handler key is expected
};

const ExtensionSetup kSetups[] = {
    {"no .mox key", false, nullptr, L".mox"},
    {".mox without a default", true, nullptr, L".mox"},
    {".mox with an empty default", true, L"", L".mox"},
    {".mox naming a file type", true, kTestProgId, kTestProgId},
};

class Registration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(Dll().module, nullptr) << "cannot load " << Narrow(DllPath());
        ResetClassesRoot();
    }
    void TearDown() override { ResetClassesRoot(); }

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
        ResetClassesRoot();
        if (setup.extensionKey)
        {
            if (setup.progId)
                WriteText(HKEY_CLASSES_ROOT, L".mox", nullptr, setup.progId);
            else
                WriteValue(HKEY_CLASSES_ROOT, L".mox", L"Other", REG_SZ, L"", sizeof(wchar_t));
        }

        ASSERT_EQ(Regsvr32(L"/s"), 0u);
        EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey, nullptr),
                  L"ShellExtPropSheetHandler.FilePropSheetExt Class");
        const auto server = ReadText(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", nullptr);
        ASSERT_TRUE(server);
        EXPECT_EQ(_wcsicmp(server->c_str(), DllPath().c_str()), 0) << Narrow(*server);
        EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", L"ThreadingModel"),
                  L"Apartment");
        const std::wstring handlerKey = HandlerKeyUnder(setup.handlerBase);
        EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, handlerKey, nullptr),
                  L"ShellExtPropSheetHandler.FilePropSheetExt");
        if (std::wstring(setup.handlerBase) != L".mox")
        {
            EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L".mox\\shellex"));
        }

        // A missing key counts as deleted, so the second removal succeeds as well.
        EXPECT_EQ(Regsvr32(L"/u /s"), 0u);
        EXPECT_EQ(Dll().unregisterServer(), S_OK);
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, classKey));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, handlerKey));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, std::wstring(setup.handlerBase) +
                                                     L"\\shellex\\PropertySheetHandlers"));
    }
}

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
    for (const wchar_t* key : {L"\\InprocServer32\\a\\b\\c", L"\\InprocServer32\\a\\d", L"\\e"})
        WriteText(HKEY_CLASSES_ROOT, classKey + key, L"v", L"x");
    EXPECT_EQ(Dll().unregisterServer(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, classKey));
}

} // namespace
} // namespace shellext::test
