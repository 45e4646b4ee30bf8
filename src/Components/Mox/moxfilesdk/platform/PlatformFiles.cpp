// File operations built on the platform's primitives, the same on every platform.

#include "platform/Platform.h"

namespace moxsdk_2012_0::platform
{

// Keeps only the names from ListDirectoryEntries and appends them after whatever names already
// holds. On failure names is left untouched.
bool ListDirectory(const std::string& utf8Path, std::vector<std::string>& names)
{
    std::vector<DirectoryEntry> entries;
    if (!ListDirectoryEntries(utf8Path, entries))
        return false;
    for (DirectoryEntry& entry : entries)
        names.push_back(std::move(entry.name));
    return true;
}

bool CreateNewFile(const std::string& utf8Path, std::string& reason)
{
    int errorNumber = 0;
    return CreateNewFile(utf8Path, reason, errorNumber);
}

ReplaceOutcome ReplaceFile(const std::string& fromUtf8, const std::string& toUtf8)
{
    if (RenameFile(fromUtf8, toUtf8))
        return ReplaceOutcome::Replaced;
    // A plain rename failed, as it can when the target exists. The old target is moved to this
    // side name first and is removed only once the new file is in place.
    const std::string aside = toUtf8 + ".replaced";
    const FileStat target = StatFile(toUtf8);
    if (!target.exists || target.isDirectory || StatFile(aside).exists ||
        !RenameFile(toUtf8, aside))
        return ReplaceOutcome::Refused;
    if (!RenameFile(fromUtf8, toUtf8))
        return RenameFile(aside, toUtf8) ? ReplaceOutcome::Refused : ReplaceOutcome::OldFileAside;
    RemoveFile(aside);
    return ReplaceOutcome::Replaced;
}

} // namespace moxsdk_2012_0::platform
