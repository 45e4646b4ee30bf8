#pragma once
// What the text report and the JSON report share: an importer opened on a file's header
// exactly as the property page opens it, and the rule for showing strings read from files.

#include "core/KString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxsdk_2012_0
{
class KMoxImporter;
class KMoxObjectManager;

struct ReportImporterDeleter
{
    void operator()(KMoxImporter* importer) const;
};
using ReportImporterPtr = std::unique_ptr<KMoxImporter, ReportImporterDeleter>;

struct ReportImporter
{
    ReportImporterPtr importer; // set only when the file opened
    int failureCode = -1;       // the importer's status when it did not
    KString failureText;
};

// Where a report's file comes from. The property page names a path only; the tools read
// read-only, and read standard input or a pipe from memory.
struct ReportSource
{
    std::string utf8Path;
    // Never open the file for update, so reading cannot append a summary.
    bool readOnly = false;
    // The file's bytes, already read (they stay the caller's); utf8Path then only names them.
    const std::vector<std::uint8_t>* bytes = nullptr;
};

// Creates an importer that reads global settings and content counts and initializes it on
// the file.
ReportImporter OpenReportImporter(KMoxObjectManager& manager, const ReportSource& source);

// Files store names as UTF-8 mostly, but older writers used the ANSI code page; showing
// those bytes as UTF-8 would garble them.
KString FileTextAsUtf8(const KString& fileText);

} // namespace moxsdk_2012_0
