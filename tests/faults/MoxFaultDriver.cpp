// Runs one of the library's writing roads on real files, for the fault-injection tests to run
// under the failing-disk shim:
//
//   page FILE      the property page's road (its version-5/6 readers may append a summary)
//   identify FILE  opens an older file for update and adds its identification on close
//   commit PATH    replaces PATH by its temporary file (CommitTemporaryFile)
//
// Prints what the road reported and exits 0 when it says it succeeded, 3 when it reports a
// failure, 2 on a usage error.

#include "facts/InformationReport.h"

#include "container/KMoxFile.h"
#include "io/KMoxObjectManager.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace moxsdk_2012_0;

namespace
{

int Page(const char* path)
{
    KMoxObjectManager* manager = KMoxObjectManager::Create();
    if (!manager)
        return 3;
    const InformationReport report = BuildInformationReportText(*manager, path, IsBinaryFile(path));
    manager->Destroy();
    std::printf("%s", report.text.Data());
    if (!report.opened)
        std::fprintf(stderr, "not opened: %s\n", report.failureText.Data());
    return report.opened ? 0 : 3;
}

int Identify(const char* path)
{
    KMoxFile file;
    if (!file.OpenRead(KString(path), false, true, nullptr, true))
    {
        std::fprintf(stderr, "not opened: %s\n", file.LastErrorText().Data());
        return 3;
    }
    file.Close();
    if (file.LastError() != KMoxFileError::None)
    {
        std::fprintf(stderr, "error %d: %s\n", file.LastErrorCode(), file.LastErrorText().Data());
        return 3;
    }
    return 0;
}

int Commit(const char* path)
{
    KString error;
    if (!KMoxFile::CommitTemporaryFile(KString(path), &error))
    {
        std::fprintf(stderr, "%s\n", error.Data());
        return 3;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s page|identify|commit PATH\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "page") == 0)
        return Page(argv[2]);
    if (std::strcmp(argv[1], "identify") == 0)
        return Identify(argv[2]);
    if (std::strcmp(argv[1], "commit") == 0)
        return Commit(argv[2]);
    std::fprintf(stderr, "unknown road %s\n", argv[1]);
    return 2;
}
