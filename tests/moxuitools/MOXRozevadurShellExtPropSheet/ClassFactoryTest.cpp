/*
 * Tests the shell extension's COM server through the loaded DLL's getClassObject and canUnloadNow
 * entry points. ServerTest fetches the class factory for kHandlerClassId and creates extension
 * objects through it. The tests check that only that class is served, which interfaces the factory
 * and the extension answer, and that factories, server locks, live extension objects and added
 * property pages each keep the DLL from unloading until released.
 */
#include "ShellExtModule.h"
#include "ShellExtTestSupport.h"

#include <gtest/gtest.h>

namespace shellext::test
{
namespace
{

// {00000000-1111-2222-3333-444444444444}
constexpr CLSID kOtherClassId = {
    0x00000000, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44}};

class ServerTest : public DllObjectTest
{
protected:
    static ComPtr<IClassFactory> Factory()
    {
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(Dll().getClassObject(kHandlerClassId, IID_IClassFactory, factory.PutVoid()),
                  S_OK);
        return factory;
    }
    static ComPtr<IShellExtInit> NewExtension()
    {
        ComPtr<IShellExtInit> extension;
        EXPECT_EQ(Factory()->CreateInstance(nullptr, IID_IShellExtInit, extension.PutVoid()), S_OK);
        return extension;
    }
};

TEST_F(ServerTest, ServesOnlyItsOwnClass)
{
    // Preset to a non-null value so the check below proves the call clears the out pointer on
    // failure, rather than finding it already null.
    void* result = reinterpret_cast<void*>(1);
    EXPECT_EQ(Dll().getClassObject(kOtherClassId, IID_IClassFactory, &result),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(result, nullptr);
    // S_OK here shows the refused request left no factory or lock counted against unloading.
    EXPECT_EQ(Dll().canUnloadNow(), S_OK);
}

TEST_F(ServerTest, FactoryAnswersItsInterfacesOnly)
{
    ComPtr<IClassFactory> factory = Factory();
    ASSERT_TRUE(factory);
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(factory->QueryInterface(IID_IUnknown, unknown.PutVoid()), S_OK);
    // Compared as void* so COM identity is checked: the IUnknown answer must be the factory's own
    // pointer.
    EXPECT_EQ(static_cast<void*>(unknown.Get()), static_cast<void*>(factory.Get()));
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->QueryInterface(IID_IShellExtInit, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    ComPtr<IUnknown> aggregated;
    EXPECT_EQ(factory->CreateInstance(unknown.Get(), IID_IUnknown, aggregated.PutVoid()),
              static_cast<HRESULT>(0x80040110));
    EXPECT_FALSE(aggregated);
}

TEST_F(ServerTest, LockCountFollowsFactoriesLocksAndObjects)
{
    ComPtr<IClassFactory> factory = Factory();
    // Each step changes one holder at a time: the live factory, then only the lock, then
    // LockServer(FALSE) undoing it, then only the extension object. The DLL may unload only when
    // none remain.
    EXPECT_EQ(Dll().canUnloadNow(), S_FALSE) << "while a factory lives";
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.Reset();
    EXPECT_EQ(Dll().canUnloadNow(), S_FALSE) << "while a lock is outstanding";
    factory = Factory();
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    ComPtr<IShellPropSheetExt> extension;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IShellPropSheetExt, extension.PutVoid()), S_OK);
    factory.Reset();
    EXPECT_EQ(Dll().canUnloadNow(), S_FALSE) << "while an extension object lives";
    extension.Reset();
    EXPECT_EQ(Dll().canUnloadNow(), S_OK);
}

TEST_F(ServerTest, ExtensionInterfaces)
{
    ComPtr<IShellExtInit> init = NewExtension();
    ASSERT_TRUE(init);
    ComPtr<IUnknown> unknown;
    ComPtr<IShellPropSheetExt> sheet;
    // Each successful QueryInterface below adds one reference to the same object, so with init
    // these make the four references counted at the end.
    ComPtr<IShellExtInit> initAgain;
    ASSERT_EQ(init->QueryInterface(IID_IUnknown, unknown.PutVoid()), S_OK);
    ASSERT_EQ(init->QueryInterface(IID_IShellPropSheetExt, sheet.PutVoid()), S_OK);
    ASSERT_EQ(sheet->QueryInterface(IID_IShellExtInit, initAgain.PutVoid()), S_OK);
    EXPECT_EQ(static_cast<void*>(unknown.Get()), static_cast<void*>(sheet.Get()));
    EXPECT_EQ(initAgain.Get(), init.Get());
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(init->QueryInterface(IID_IDataObject, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(sheet->ReplacePage(0, nullptr, 0), static_cast<HRESULT>(0x80004001));
    // Four references now; AddRef and Release report the count.
    EXPECT_EQ(init->AddRef(), 5u);
    EXPECT_EQ(init->Release(), 4u);
}

TEST_F(ServerTest, InitializeAcceptsExactlyOneFile)
{
    const std::wstring file = SampleCopy(L"scene-v71");
    // The long path is 3 + 300 + 4 = 307 characters; all cases but the first must fail with
    // E_FAIL.
    const struct
    {
        const char* name;
        std::vector<std::wstring> files;
        bool withDropList;
        HRESULT expected;
    } cases[] = {
        {"one file", {file}, true, S_OK},
        {"two files", {file, SampleCopy(L"scene-v70")}, true, E_FAIL},
        {"no file", {}, true, E_FAIL},
        {"no drop list", {file}, false, E_FAIL},
        {"a path longer than the buffer",
         {L"C:\\" + std::wstring(300, L'a') + L".mox"},
         true,
         E_FAIL},
    };
    for (const auto& c : cases)
    {
        ComPtr<IShellExtInit> extension = NewExtension();
        ComPtr<IDataObject> data = MakeDropData(c.files, c.withDropList);
        EXPECT_EQ(extension->Initialize(nullptr, data.Get(), HKEY_CLASSES_ROOT), c.expected)
            << c.name;
    }
    // A null data object is rejected as an invalid argument, distinct from the E_FAIL of unusable
    // contents.
    EXPECT_EQ(NewExtension()->Initialize(nullptr, nullptr, nullptr), E_INVALIDARG);
}

// The add-page callback of the tests: accepts or refuses, and keeps what it accepted.
struct PageCollector
{
    bool accept = true;
    std::vector<HPROPSHEETPAGE> pages;

    // AddPages passes the collector's address back as the LPARAM; returning FALSE refuses the
    // page.
    static BOOL CALLBACK Add(HPROPSHEETPAGE page, LPARAM parameter)
    {
        auto* self = reinterpret_cast<PageCollector*>(parameter);
        if (!self->accept)
            return FALSE;
        self->pages.push_back(page);
        return TRUE;
    }
};

TEST_F(ServerTest, AddPagesHoldsOneReferencePerAcceptedPage)
{
    ComPtr<IShellExtInit> init = NewExtension();
    ComPtr<IDataObject> data = MakeDropData({SampleCopy(L"scene-v71")});
    ASSERT_EQ(init->Initialize(nullptr, data.Get(), nullptr), S_OK);
    ComPtr<IShellPropSheetExt> sheet;
    ASSERT_EQ(init->QueryInterface(IID_IShellPropSheetExt, sheet.PutVoid()), S_OK);
    // AddRef then Release leaves the count unchanged and returns it, so this reads the current
    // reference count.
    auto references = [&]
    {
        sheet->AddRef();
        return sheet->Release();
    };
    const ULONG before = references();

    PageCollector refusing{false, {}};
    // A refused page makes AddPages report E_FAIL, and the reference taken for that page must be
    // given back.
    EXPECT_EQ(sheet->AddPages(&PageCollector::Add, reinterpret_cast<LPARAM>(&refusing)), E_FAIL);
    EXPECT_EQ(references(), before) << "a refused page leaves the count unchanged";

    PageCollector accepting;
    EXPECT_EQ(sheet->AddPages(&PageCollector::Add, reinterpret_cast<LPARAM>(&accepting)), S_OK);
    ASSERT_EQ(accepting.pages.size(), 1u);
    // The one accepted page holds exactly one reference on the extension until the page is
    // destroyed.
    EXPECT_EQ(references(), before + 1);
    // Destroying the page without showing it gives the reference back through the callback.
    EXPECT_TRUE(DestroyPropertySheetPage(accepting.pages[0]));
    EXPECT_EQ(references(), before);
}

} // namespace
} // namespace shellext::test
