#include "Registration.h"

#include "RegistryKey.h"
#include "ShellExtModule.h"
#include "WideFormat.h"

#include <cwchar>
#include <objbase.h>

namespace shellext
{
namespace
{

constexpr size_t kPathCapacity = 260;

// A null data pointer stands for the module's own path.
struct ClassValue
{
    const wchar_t* keyFormat;
    const wchar_t* valueName;
    const wchar_t* data;
};

constexpr ClassValue kClassValues[] = {
    {L"CLSID\\%ls", nullptr, kClassDescription},
    {L"CLSID\\%ls\\InprocServer32", nullptr, nullptr},
    {L"CLSID\\%ls\\InprocServer32", L"ThreadingModel", kThreadingModel},
};

constexpr wchar_t kClassKeyFormat[] = L"CLSID\\%ls";
constexpr wchar_t kHandlerKeyFormat[] = L"%ls\\shellex\\PropertySheetHandlers\\%ls";

HRESULT SetClassesRootValue(const wchar_t* keyPath, const wchar_t* valueName, const wchar_t* data)
{
    RegistryKey key;
    const LSTATUS created = key.Create(HKEY_CLASSES_ROOT, keyPath, KEY_WRITE);
    if (created != ERROR_SUCCESS)
        return HResultFromWin32(created);
    if (!data)
        return S_OK;
    const auto bytes = static_cast<DWORD>((std::wcslen(data) + 1) * sizeof(wchar_t));
    return HResultFromWin32(RegSetValueExW(key.Get(), valueName, 0, REG_SZ,
                                           reinterpret_cast<const BYTE*>(data), bytes));
}

// False with the result to give back when the path cannot be read (S_OK when the last
// error is 0). A truncated path would register a file that does not exist, so it fails too.
bool ReadModulePath(wchar_t* path, HRESULT& failure)
{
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

HRESULT ClassIdText(wchar_t* text)
{
    return StringFromGUID2(kHandlerClassId, text, kPathCapacity) > 0 ? S_OK : E_FAIL;
}

HRESULT RegisterHandlerClass(const wchar_t* classId, const wchar_t* modulePath)
{
    for (const ClassValue& value : kClassValues)
    {
        wchar_t keyPath[kPathCapacity];
        HRESULT hr = FormatWide(keyPath, kPathCapacity, value.keyFormat, classId);
        if (FAILED(hr))
            return hr;
        hr = SetClassesRootValue(keyPath, value.valueName, value.data ? value.data : modulePath);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT HandlerKeyPath(const wchar_t* classId, wchar_t* keyPath)
{
    wchar_t baseKey[kPathCapacity];
    FindHandlerBaseKey(kExtension, baseKey);
    return FormatWide(keyPath, kPathCapacity, kHandlerKeyFormat, baseKey, classId);
}

HRESULT DeletedResult(bool deleted)
{
    return deleted ? S_OK : static_cast<HRESULT>(0xFFFFFFFFu);
}

} // namespace

void FindHandlerBaseKey(const wchar_t* extension, wchar_t* baseKey)
{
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

bool DeleteKeyTree(const wchar_t* keyPath)
{
    const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, keyPath);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

} // namespace shellext

using namespace shellext;

STDAPI DllRegisterServer()
{
    wchar_t modulePath[kPathCapacity];
    wchar_t classId[kPathCapacity];
    HRESULT hr = S_OK;
    if (!ReadModulePath(modulePath, hr))
        return hr;
    if (FAILED(hr = ClassIdText(classId)) || FAILED(hr = RegisterHandlerClass(classId, modulePath)))
        return hr;
    wchar_t handlerKey[kPathCapacity];
    if (FAILED(hr = HandlerKeyPath(classId, handlerKey)))
        return hr;
    return SetClassesRootValue(handlerKey, nullptr, kHandlerName);
}

STDAPI DllUnregisterServer()
{
    wchar_t modulePath[kPathCapacity];
    wchar_t classId[kPathCapacity];
    HRESULT hr = S_OK;
    if (!ReadModulePath(modulePath, hr))
        return hr;
    if (FAILED(hr = ClassIdText(classId)))
        return hr;
    wchar_t keyPath[kPathCapacity];
    if (FAILED(hr = FormatWide(keyPath, kPathCapacity, kClassKeyFormat, classId)))
        return hr;
    if (FAILED(hr = DeletedResult(DeleteKeyTree(keyPath))))
        return hr;
    if (FAILED(hr = HandlerKeyPath(classId, keyPath)))
        return hr;
    return DeletedResult(DeleteKeyTree(keyPath));
}
