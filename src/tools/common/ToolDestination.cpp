/*
 * Puts a tool's output in place through a temporary file. PlanDestination decides whether the
 * finished file will be renamed over a regular file or copied into standard output, a device or a
 * pipe, and picks the temporary path; CreateTemporary makes that file, the tool writes it,
 * CompleteDestination renames or copies it, and ReleaseTemporary removes what is left and ends the
 * guard. The Destination filled by the plan is the only state they share, and they are called in
 * that order.
 */
#include "ToolDestination.h"

#include "ToolOutput.h"
#include "core/KMoxPath.h"
#include "platform/Platform.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>

namespace moxtools
{
using namespace moxsdk_2012_0;

namespace
{
// A random hex suffix follows the name: folder "out" and name "a.mox" give
// "out/a.mox.0000002a.tmp" where the separator is '/'; no separator is added to an empty folder.
std::string TemporaryPathIn(const std::string& folder, const std::string& name)
{
    std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != platform::PathSeparator())
        path += platform::PathSeparator();
    return path + name + suffix;
}

// Copies the finished temporary file to standard output or into the device or pipe.
std::string WriteDirect(const Destination& where)
{
    std::string reason;
    platform::FilePtr from = platform::OpenFileForReading(where.temporary, reason);
    if (!from)
        return reason;
    platform::FilePtr to;
    if (!where.toStdout)
    {
        to = platform::OpenFile(where.target, "wb");
        if (!to)
            return platform::ErrorText(errno);
    }
    char chunk[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, from.get())) > 0)
    {
        if (where.toStdout)
        {
            if (!Write(std::string_view(chunk, n)))
                return {}; // reported when standard output is closed
        }
        else if (std::fwrite(chunk, 1, n, to.get()) != n)
            return platform::ErrorText(errno);
    }
    // fread returns 0 both at the end and on an error, so the stream's error flag tells them
    // apart.
    if (std::ferror(from.get()))
        return platform::ErrorText(EIO);
    if (to && std::fflush(to.get()) != 0)
        return platform::ErrorText(errno);
    return {};
}
} // namespace

std::string PlanDestination(const std::string& out, bool noClobber, const std::string& tool,
                            Destination& where)
{
    if (out == "-")
    {
        where.direct = where.toStdout = true;
        where.temporary = TemporaryPathIn(platform::TemporaryFolder(), tool);
        return {};
    }
    where.target = platform::FollowLinks(out);
    const platform::FileStat stat = platform::StatFile(where.target);
    if (stat.isDirectory)
        return platform::ErrorText(EISDIR);
    if (stat.exists && noClobber)
        return platform::ErrorText(EEXIST);
    // A device or a pipe cannot be renamed over, so its bytes are copied there from a temporary
    // file in the temporary folder.
    if (stat.exists && !stat.isRegular)
    {
        where.direct = true;
        where.temporary = TemporaryPathIn(platform::TemporaryFolder(), tool);
        return {};
    }
    where.replaces = stat.exists;
    const KMoxPathParts parts = SplitPath(where.target);
    where.temporary = TemporaryPathIn(std::string(parts.folder), std::string(parts.name));
    return {};
}

bool CreateTemporary(const Destination& where, std::string& reason)
{
    if (!platform::CreateNewFile(where.temporary, reason))
        return false;
    platform::GuardTemporaryFile(where.temporary);
    return true;
}

std::string CompleteDestination(const Destination& where)
{
    if (where.direct)
        return WriteDirect(where);
    // A new target keeps the permissions the temporary file was created with.
    if (where.replaces)
        platform::CopyPermissions(where.target, where.temporary);
    const platform::ReplaceOutcome outcome = platform::ReplaceFile(where.temporary, where.target);
    if (outcome == platform::ReplaceOutcome::Replaced)
        return {};
    return std::string("the finished file cannot be moved into place") +
           (outcome == platform::ReplaceOutcome::OldFileAside
                ? "; the old file is now " + where.target + ".replaced"
                : "");
}

void ReleaseTemporary(const Destination& where, bool completed)
{
    // A copied temporary file still exists after success, so it is removed just as after a
    // failure.
    if (!completed || where.direct)
        platform::RemoveFile(where.temporary);
    platform::ReleaseTemporaryFile();
}

} // namespace moxtools
