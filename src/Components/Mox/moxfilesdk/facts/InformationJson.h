#pragma once
// The facts of a scene file as one line of JSON, for scripts that survey many scene files
// (moxinfo --json): a rendering of the gathered facts.

#include "core/KString.h"
#include "facts/FileFacts.h"
#include "facts/FileFactsSource.h"

#include <string>
#include <string_view>

namespace moxsdk_2012_0
{
class KMoxObjectManager;

struct InformationJson
{
    bool opened = false;
    KString line;        // one JSON object, no line break; written for failed files too
    KString failureText; // the importer's status text when the file did not open
};

// One JSON object of the facts. "path" is utf8Path with every byte that is not UTF-8 shown
// as U+FFFD; only then a member "pathBytes" gives the name's bytes in base64, so that a
// script can still open the file. Take times are in ticks (46186158000 per second).
KString InformationJsonLine(const FileFacts& facts, std::string_view utf8Path);
// The same object appended to line, for a caller that gathers many.
void AppendInformationJsonLine(std::string& line, const FileFacts& facts,
                               std::string_view utf8Path);

// Gathers the facts as BuildInformationReportText does and renders them.
InformationJson BuildInformationJson(KMoxObjectManager& manager, const std::string& utf8Path,
                                     bool isBinary);
InformationJson BuildInformationJson(KMoxObjectManager& manager, const FileFactsSource& source,
                                     bool isBinary);
// The line of a file that could not even be handed to the importer, with the code and text
// that say why.
InformationJson FailedInformationJson(const std::string& utf8Path, int code, const KString& text);

} // namespace moxsdk_2012_0
