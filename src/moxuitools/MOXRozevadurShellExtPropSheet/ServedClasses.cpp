/*
 * The single table of the three classes the module serves, pairing each CLSID with its
 * description, a creation function and the shell key that hooks it to ".mox" files.
 * DllGetClassObject finds an entry through FindServedClass and hands its create function to a
 * class factory; registration walks ServedClasses.
 */
#include "ServedClasses.h"

#include "FilePropSheetExt.h"
#include "Registration.h"
#include "ScenePropertyHandler.h"
#include "SceneThumbnailHandler.h"
#include "ShellExtModule.h"

#include <new>

namespace shellext
{
namespace
{

// A new object starts with one reference; QueryInterface adds one on success, and Release drops
// the initial one, so the caller ends up with the only reference, and a failed QueryInterface
// deletes the object.
template <class Object> HRESULT CreateObject(REFIID id, void** result) noexcept
{
    auto* object = new (std::nothrow) Object();
    if (!object)
        return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(id, result);
    object->Release();
    return hr;
}

// Entries are matched by CLSID, and FindServedClass returns the first match.
const ServedClass kClasses[] = {
    {&kHandlerClassId,
     kClassDescription,
     CreateObject<FilePropSheetExt>,
     {HKEY_CLASSES_ROOT, L"%ls\\shellex\\PropertySheetHandlers\\%ls", true, kHandlerName}},
    {&kPropertyHandlerClassId,
     L"MOX Scene Property Handler",
     CreateObject<ScenePropertyHandler>,
     {HKEY_LOCAL_MACHINE,
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers\\%ls", false,
      nullptr}},
    {&kThumbnailHandlerClassId,
     L"MOX Scene Thumbnail Handler",
     CreateObject<SceneThumbnailHandler>,
     {HKEY_CLASSES_ROOT, L"%ls\\ShellEx\\{e357fccd-a995-4576-b01f-234630154e96}", true, nullptr}},
};

} // namespace

std::span<const ServedClass> ServedClasses()
{
    return kClasses;
}

// A linear search over the three entries; null when none matches.
const ServedClass* FindServedClass(REFCLSID id)
{
    for (const ServedClass& served : kClasses)
        if (IsEqualCLSID(*served.id, id))
            return &served;
    return nullptr;
}

} // namespace shellext
