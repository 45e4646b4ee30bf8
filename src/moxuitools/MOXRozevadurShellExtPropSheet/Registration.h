#pragma once
// The registry entries that make Explorer use the module's handlers for ".mox" files, and the
// property schema the property handler's own properties are described by.

#include <windows.h>

namespace shellext
{

inline constexpr wchar_t kClassDescription[] = L"ShellExtPropSheetHandler.FilePropSheetExt Class";
inline constexpr wchar_t kHandlerName[] = L"ShellExtPropSheetHandler.FilePropSheetExt";
inline constexpr wchar_t kThreadingModel[] = L"Apartment";
inline constexpr wchar_t kExtension[] = L".mox";
// Installed beside the module.
inline constexpr wchar_t kSchemaFileName[] = L"MoxSceneProperties.propdesc";

// Which properties Explorer shows where, as values of the file type's key.
struct PropertyList
{
    const wchar_t* valueName;
    const wchar_t* properties;
};
inline constexpr PropertyList kPropertyLists[] = {
    {L"FullDetails",
     L"prop:System.PropGroup.Description;System.Title;System.Subject;System.Keywords;"
     L"System.Comment;System.PropGroup.Origin;System.Author;System.Document.RevisionNumber;"
     L"System.ApplicationName;System.Document.DateCreated;System.PropGroup.Content;"
     L"Corvanta.Mox.FileVersion;Corvanta.Mox.Format;Corvanta.Mox.UpAxis;Corvanta.Mox.Units;"
     L"Corvanta.Mox.FrameRate;Corvanta.Mox.TakeCount;Corvanta.Mox.CurrentTake;"
     L"System.PropGroup.FileSystem;System.ItemNameDisplay;System.ItemTypeText;"
     L"System.ItemFolderPathDisplay;System.Size;System.DateCreated;System.DateModified;"
     L"System.FileAttributes"},
    {L"PreviewDetails",
     L"prop:System.Title;System.Author;Corvanta.Mox.FileVersion;Corvanta.Mox.UpAxis;"
     L"Corvanta.Mox.Units;Corvanta.Mox.FrameRate;Corvanta.Mox.TakeCount;"
     L"Corvanta.Mox.CurrentTake;System.Document.DateCreated;System.Size;System.DateModified"},
    // Version, units and frame rate come from every readable file, scene information or not.
    {L"InfoTip",
     L"prop:System.ItemTypeText;System.Title;Corvanta.Mox.FileVersion;Corvanta.Mox.Units;"
     L"Corvanta.Mox.FrameRate;System.Size;System.DateModified"},
    {L"PreviewTitle", L"prop:System.Title;System.ItemTypeText"},
};

// The key under HKEY_CLASSES_ROOT that carries the handler: the file type named by the
// extension key's default value, or the extension key itself. baseKey holds 260 characters.
void FindHandlerBaseKey(const wchar_t* extension, wchar_t* baseKey);

// Deletes a key with all its subkeys and values; a missing key counts as deleted.
bool DeleteKeyTree(const wchar_t* keyPath);
bool DeleteKeyTree(HKEY root, const wchar_t* keyPath);

} // namespace shellext
