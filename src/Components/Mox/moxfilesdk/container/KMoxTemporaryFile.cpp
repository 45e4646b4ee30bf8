// Replacing a saved file by the temporary file it was written to.

#include "container/KMoxFile.h"
#include "core/KString.h"
#include "platform/Platform.h"

#include <string>
#include <string_view>

namespace moxsdk_2012_0
{

namespace
{

// Position of the extension's dot in the last path component, npos when there is none.
std::size_t ExtensionDot(std::string_view path)
{
    // Either slash kind ends a directory, so a dot in a directory name, as in "a.b/c", gives npos.
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string_view::npos;
    return dot;
}

bool IsMoxExtension(std::string_view path)
{
    const std::size_t dot = ExtensionDot(path);
    // The dot must be followed by exactly three characters, compared without case: "x.MOX" passes,
    // "x.moxa" does not.
    if (dot == std::string_view::npos || path.size() - dot != 4)
        return false;
    return EqualsNoCase(path.substr(dot + 1), "mox");
}

std::string WithExtension(const std::string& path, std::string_view extension)
{
    const std::size_t dot = ExtensionDot(path);
    // The extension replaces the old one or is appended: "a/b.mox" and "a/b" both become "a/b.tmp"
    // with ".tmp".
    return (dot == std::string::npos ? path : path.substr(0, dot)) + std::string(extension);
}

// Stores the message only when the caller asked for one and always gives false, so each failure
// returns in one statement.
bool Fail(KString* errorText, const KString& text)
{
    if (errorText)
        *errorText = text;
    return false;
}

} // namespace

bool KMoxFile::CommitTemporaryFile(const KString& path, KString* errorText)
{
    // A path without the .mox extension gets it appended, so "scene" targets "scene.mox" and its
    // temporary file is "scene.tmp".
    std::string target = path.Str();
    if (!IsMoxExtension(target))
        target += ".mox";
    const std::string temporary = WithExtension(target, ".tmp");
    const KString renameFailed = KString("Failed at renaming the new saved ") + temporary +
                                 " file to " + target + "   Current saved file will be named " +
                                 temporary;

    // With no existing target, the temporary file is simply renamed into place.
    if (!platform::StatFile(target).exists)
    {
        if (!platform::StatFile(temporary).exists || !platform::RenameFile(temporary, target))
            return Fail(errorText, renameFailed);
        return true;
    }
    // Without a temporary file, deleting the target would lose the only copy.
    if (!platform::StatFile(temporary).exists)
        return Fail(errorText, renameFailed);
    const KString readOnly = KString("Can't overwrite ") + target + ". File is read-only.";
    // Any outcome other than Replaced is reported as a read-only target.
    if (platform::ReplaceFile(temporary, target) != platform::ReplaceOutcome::Replaced)
        return Fail(errorText, readOnly);
    // After the replace, a directory beside the target with the .mxd extension is removed. A plain
    // file of that name is left alone. Failing to remove the directory fails the commit, although
    // the target was already replaced.
    const std::string companion = WithExtension(target, ".mxd");
    const platform::FileStat companionStat = platform::StatFile(companion);
    if (companionStat.exists && companionStat.isDirectory &&
        !platform::RemoveDirectoryTree(companion))
        return Fail(errorText, KString("Failed at remove the older version of the file ") +
                                   companion + ". File will remain on disk");
    return true;
}

} // namespace moxsdk_2012_0
