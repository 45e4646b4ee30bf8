#pragma once
// The facts of the information report as one line of JSON, for scripts that survey many
// scene files (moxinfo --json).

#include "ReportImporter.h"

#include "core/KString.h"

#include <string>

namespace moxsdk_2012_0
{
class KMoxObjectManager;

struct InformationJson
{
    bool opened = false;
    KString line;        // one JSON object, no line break; written for failed files too
    KString failureText; // the importer's status text when the file did not open
};

// Opens the file as BuildInformationReportText does. isBinary decides "format". Strings read
// from the file are shown as UTF-8 by the same rule as the text report; take times are in
// ticks (46186158000 per second).
InformationJson BuildInformationJson(KMoxObjectManager& manager, const std::string& utf8Path,
                                     bool isBinary);
// "path" is utf8Path with every byte that is not UTF-8 shown as U+FFFD; only then a member
// "pathBytes" gives the name's bytes in base64, so that a script can still open the file.
InformationJson BuildInformationJson(KMoxObjectManager& manager, const ReportSource& source,
                                     bool isBinary);
// The line of a file that could not even be handed to the importer, with the code and text
// that say why.
InformationJson FailedInformationJson(const std::string& utf8Path, int code, const KString& text);

} // namespace moxsdk_2012_0
