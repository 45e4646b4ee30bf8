#pragma once
// Where a file's facts come from. The property page names a path only; the tools read
// read-only, and read standard input or a pipe from memory; the shell's property and thumbnail
// handlers are handed a stream and never learn the path.

#include "container/KMoxStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace moxsdk_2012_0
{

struct FileFactsSource
{
    std::string utf8Path;
    // Never open the file for update, so reading cannot append a summary.
    bool readOnly = false;
    // The file's bytes, already read (they stay the caller's); utf8Path then only names them.
    const std::vector<std::uint8_t>* bytes = nullptr;
    // Tell binary from ASCII by the page's test on the file's first bytes as they are read for
    // the facts anyway, instead of by the caller's test: no second open of the file.
    bool detectFormat = false;
    // A stream of the caller's that stays the caller's and is only ever read, never written;
    // utf8Path then only names it. Take files beside the scene are not looked for, since a
    // stream has no folder.
    KMoxStream* stream = nullptr;
    // Opens password-protected files; empty: they stay locked (code 9, header facts only).
    std::string password{};
    // False: the thumbnail's size and channels only, without its pixels (a front end that
    // never draws it saves copying them).
    bool picturePixels = true;
};

} // namespace moxsdk_2012_0
