/*
 * Writes and removes the module's registry entries. For each served class it writes the CLSID key
 * with its description, InprocServer32 path and threading model, then the hook key that points the
 * shell at the class. It then writes the property-list values under the file type and registers
 * the schema file next to the module. Unregistration walks the same tables: it deletes each CLSID
 * tree, and removes property lists only where they still match. Hooks without a fixed value are
 * removed only while they still name the class. Every step stops at the first failure and returns
 * its HRESULT.
 */
#include "Registration.h"

#include "RegistryKey.h"
#include "ServedClasses.h"
#include "ShellExtModule.h"
#include "WideFormat.h"

#include <cwchar>
#include <objbase.h>
#include <propsys.h>

namespace shellext
{
namespace
{

constexpr size_t kPathCapacity = 260;

// A null data pointer stands for the module's own path.
struct ClassValue
{
    // The format's one %ls takes the class-ID text.
    const wchar_t* keyFormat;
    const wchar_t* valueName;
    const wchar_t* data;
};

// With class ID {X}, this writes CLSID\{X} (its default set to the class description),
// CLSID\{X}\InprocServer32 (default set to the module path) and its ThreadingModel value.
constexpr ClassValue kClassValues[] = {
    {L"CLSID\\%ls", nullptr, nullptr},
    {L"CLSID\\%ls\\InprocServer32", nullptr, nullptr},
    {L"CLSID\\%ls\\InprocServer32", L"ThreadingModel", kThreadingModel},
};

constexpr wchar_t kClassKeyFormat[] = L"CLSID\\%ls";

HRESULT SetValue(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, const wchar_t* data)
{
    RegistryKey key;
    // Create opens the key or makes it, with any missing parents.
    const LSTATUS created = key.Create(root, keyPath, KEY_WRITE);
    if (created != ERROR_SUCCESS)
        return HResultFromWin32(created);
    // Null data only makes sure the key exists.
    if (!data)
        return S_OK;
    // REG_SZ size includes the terminator: "abc" gives 8 bytes.
    const auto bytes = static_cast<DWORD>((std::wcslen(data) + 1) * sizeof(wchar_t));
    return HResultFromWin32(RegSetValueExW(key.Get(), valueName, 0, REG_SZ,
                                           reinterpret_cast<const BYTE*>(data), bytes));
}

// Whether the key's value is this text; false also when the key or the value is missing.
bool ValueIs(HKEY root, const wchar_t* keyPath, const wchar_t* valueName, const wchar_t* text)
{
    RegistryKey key;
    wchar_t value[2048] = {};
    return key.Open(root, keyPath, KEY_READ) == ERROR_SUCCESS &&
           ReadTextValue(key.Get(), valueName, value, sizeof value) == ERROR_SUCCESS &&
           std::wcscmp(value, text) == 0;
}

// False with the result to give back when the path cannot be read (S_OK when the last
// error is 0). A truncated path would register a file that does not exist, so it fails too.
bool ReadModulePath(wchar_t* path, HRESULT& failure)
{
    // GetModuleFileNameW returns the full capacity when it truncates, hence the >= check below.
    const DWORD length = GetModuleFileNameW(ModuleInstance(), path, kPathCapacity);
    if (length == 0)
    {
        failure = HResultFromWin32(static_cast<LONG>(GetLastError()));
        return false;
    }
    if (length >= kPathCapacity)
    {
        failure = HResultFromWin32(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    return true;
}

HRESULT SchemaPath(const wchar_t* modulePath, wchar_t* schemaPath)
{
    // "C:\dir\ext.dll" becomes "C:\dir\" followed by the schema file name; a path without a
    // backslash fails.
    HRESULT hr = FormatWide(schemaPath, kPathCapacity, L"%ls", modulePath);
    if (FAILED(hr))
        return hr;
    wchar_t* slash = std::wcsrchr(schemaPath, L'\\');
    if (!slash)
        return E_FAIL;
    slash[1] = L'\0';
    return AppendWide(schemaPath, kPathCapacity, kSchemaFileName);
}

HRESULT ClassIdText(const CLSID& id, wchar_t* text)
{
    // StringFromGUID2 returns 0 when the buffer is too small, and the braced text easily fits.
    return StringFromGUID2(id, text, kPathCapacity) > 0 ? S_OK : E_FAIL;
}

HRESULT RegisterClassKeys(const ServedClass& served, const wchar_t* classId,
                          const wchar_t* modulePath)
{
    for (const ClassValue& value : kClassValues)
    {
        wchar_t keyPath[kPathCapacity];
        HRESULT hr = FormatWide(keyPath, kPathCapacity, value.keyFormat, classId);
        if (FAILED(hr))
            return hr;
        const wchar_t* data = value.data ? value.data : modulePath;
        // The CLSID key itself is told apart from the InprocServer32 default by its format, and it
        // gets the description instead of the module path.
        if (!value.data && !value.valueName && std::wcscmp(value.keyFormat, kClassKeyFormat) == 0)
            data = served.description;
        hr = SetValue(HKEY_CLASSES_ROOT, keyPath, value.valueName, data);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT HookKeyPath(const ShellHook& hook, const wchar_t* classId, wchar_t* keyPath)
{
    wchar_t first[kPathCapacity];
    // A hook under the file type uses the ProgID (or the extension, if it has none) as its first
    // argument; otherwise the extension is used.
    if (hook.underFileType)
        FindHandlerBaseKey(kExtension, first);
    else
        FormatWide(first, kPathCapacity, L"%ls", kExtension);
    // keyFormat takes the base key first and the class ID second.
    return FormatWide(keyPath, kPathCapacity, hook.keyFormat, first, classId);
}

HRESULT DeletedResult(bool deleted)
{
    // false gives a fixed failure result, which stops the unregistration loop.
    return deleted ? S_OK : static_cast<HRESULT>(0xFFFFFFFFu);
}

HRESULT RemoveHook(const ShellHook& hook, const wchar_t* classId)
{
    wchar_t keyPath[kPathCapacity];
    const HRESULT hr = HookKeyPath(hook, classId, keyPath);
    if (FAILED(hr))
        return hr;
    // A hook without a fixed value belongs to this class only while its default value is the class
    // ID; another handler's key is left alone.
    if (!hook.value && !ValueIs(hook.root, keyPath, nullptr, classId))
        return S_OK;
    return DeletedResult(DeleteKeyTree(hook.root, keyPath));
}

HRESULT RegisterPropertyLists()
{
    wchar_t fileType[kPathCapacity];
    FindHandlerBaseKey(kExtension, fileType);
    for (const PropertyList& list : kPropertyLists)
    {
        // Each list goes in as a named value under the file type key.
        const HRESULT hr = SetValue(HKEY_CLASSES_ROOT, fileType, list.valueName, list.properties);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Values another program has put there since are left alone.
HRESULT RemovePropertyLists()
{
    wchar_t fileType[kPathCapacity];
    FindHandlerBaseKey(kExtension, fileType);
    for (const PropertyList& list : kPropertyLists)
    {
        if (!ValueIs(HKEY_CLASSES_ROOT, fileType, list.valueName, list.properties))
            continue;
        const LSTATUS status = RegDeleteKeyValueW(HKEY_CLASSES_ROOT, fileType, list.valueName);
        // A value already gone counts as removed.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            return HResultFromWin32(status);
    }
    return S_OK;
}

} // namespace

void FindHandlerBaseKey(const wchar_t* extension, wchar_t* baseKey)
{
    // Only a name starting with a dot is looked up as an extension; for ".abc" with default
    // "abcfile", the base key is "abcfile".
    if (extension[0] == L'.')
    {
        RegistryKey key;
        wchar_t progId[kPathCapacity] = {};
        if (key.Open(HKEY_CLASSES_ROOT, extension, KEY_READ) == ERROR_SUCCESS &&
            ReadTextValue(key.Get(), nullptr, progId, sizeof progId) == ERROR_SUCCESS &&
            progId[0] != L'\0')
        {
            FormatWide(baseKey, kPathCapacity, L"%ls", progId);
            return;
        }
    }
    FormatWide(baseKey, kPathCapacity, L"%ls", extension);
}

bool DeleteKeyTree(HKEY root, const wchar_t* keyPath)
{
    const LSTATUS status = RegDeleteTreeW(root, keyPath);
    // A missing key counts as deleted, so unregistering twice still succeeds.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

bool DeleteKeyTree(const wchar_t* keyPath)
{
    return DeleteKeyTree(HKEY_CLASSES_ROOT, keyPath);
}

} // namespace shellext

using namespace shellext;

STDAPI DllRegisterServer()
{
    wchar_t modulePath[kPathCapacity];
    HRESULT hr = S_OK;
    // On failure, hr already holds the result to return.
    if (!ReadModulePath(modulePath, hr))
        return hr;
    // Keys written before a failure stay in place; nothing is rolled back.
    for (const ServedClass& served : ServedClasses())
    {
        wchar_t classId[kPathCapacity];
        wchar_t hookKey[kPathCapacity];
        if (FAILED(hr = ClassIdText(*served.id, classId)) ||
            FAILED(hr = RegisterClassKeys(served, classId, modulePath)) ||
            FAILED(hr = HookKeyPath(served.hook, classId, hookKey)) ||
            FAILED(hr = SetValue(served.hook.root, hookKey, nullptr,
                                 served.hook.value ? served.hook.value : classId)))
            return hr;
    }
    if (FAILED(hr = RegisterPropertyLists()))
        return hr;
    wchar_t schemaPath[kPathCapacity];
    if (FAILED(hr = SchemaPath(modulePath, schemaPath)))
        return hr;
    // The schema is registered last, after every key is in place.
    return PSRegisterPropertySchema(schemaPath);
}

STDAPI DllUnregisterServer()
{
    wchar_t modulePath[kPathCapacity];
    HRESULT hr = S_OK;
    if (!ReadModulePath(modulePath, hr))
        return hr;
    for (const ServedClass& served : ServedClasses())
    {
        wchar_t classId[kPathCapacity];
        wchar_t keyPath[kPathCapacity];
        if (FAILED(hr = ClassIdText(*served.id, classId)) ||
            FAILED(hr = FormatWide(keyPath, kPathCapacity, kClassKeyFormat, classId)) ||
            FAILED(hr = DeletedResult(DeleteKeyTree(keyPath))) ||
            FAILED(hr = RemoveHook(served.hook, classId)))
            return hr;
    }
    if (FAILED(hr = RemovePropertyLists()))
        return hr;
    wchar_t schemaPath[kPathCapacity];
    if (FAILED(hr = SchemaPath(modulePath, schemaPath)))
        return hr;
    // A schema whose file is gone, or a property system that keeps no schemas (Wine's), leaves
    // nothing to remove.
    hr = PSUnregisterPropertySchema(schemaPath);
    const bool nothingToRemove = hr == E_NOTIMPL ||
                                 hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
                                 hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    return nothingToRemove ? S_OK : hr;
}
