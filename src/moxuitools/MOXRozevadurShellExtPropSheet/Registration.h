#pragma once
// The registry entries that make Explorer use the handler for ".mox" files.

#include <windows.h>

namespace shellext
{

inline constexpr wchar_t kClassDescription[] = L"ShellExtPropSheetHandler.FilePropSheetExt Class";
inline constexpr wchar_t kHandlerName[] = L"ShellExtPropSheetHandler.FilePropSheetExt";
inline constexpr wchar_t kThreadingModel[] = L"Apartment";
inline constexpr wchar_t kExtension[] = L".mox";

// The key under HKEY_CLASSES_ROOT that carries the handler: the file type named by the
// extension key's default value, or the extension key itself. baseKey holds 260 characters.
void FindHandlerBaseKey(const wchar_t* extension, wchar_t* baseKey);

// Deletes a key under HKEY_CLASSES_ROOT with all its subkeys and values; a missing key counts
// as deleted.
bool DeleteKeyTree(const wchar_t* keyPath);

} // namespace shellext
