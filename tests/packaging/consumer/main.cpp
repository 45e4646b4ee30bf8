// A program of a library user's own, built against the installed SDK: prints the version and
// format of each scene file named, as moxinfo's first lines do.
#include "facts/GatherFileFacts.h"
#include "io/KMoxObjectManager.h"

#include <cstdio>

using namespace moxsdk_2012_0;

int main(int argc, char** argv)
{
    KMoxObjectManagerPtr manager(KMoxObjectManager::Create());
    if (!manager)
        return 1;
    int status = 0;
    for (int i = 1; i < argc; ++i)
    {
        FileFactsSource source{};
        source.utf8Path = argv[i];
        source.readOnly = true;
        source.detectFormat = true;
        const FileFacts facts = GatherFileFacts(*manager, source, true);
        if (!facts.opened)
        {
            std::fprintf(stderr, "mox-consumer: %s: %s\n", argv[i],
                         facts.failureText.Str().c_str());
            status = 1;
            continue;
        }
        std::printf("%s: version %d.%d.%d, %s\n", argv[i], facts.version[0], facts.version[1],
                    facts.version[2], facts.binary ? "binary" : "ASCII");
    }
    return status;
}
