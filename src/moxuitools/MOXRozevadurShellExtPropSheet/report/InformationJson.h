#pragma once
// The facts of the information report as one line of JSON, for scripts that survey many
// scene files (moxinfo --json).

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

} // namespace moxsdk_2012_0
