#pragma once
// The information report of one scene file, as the Explorer property page shows it and
// moxinfo prints it: a rendering of the file's gathered facts.

#include "core/KString.h"
#include "facts/FileFacts.h"
#include "facts/FileFactsSource.h"

#include <string>

namespace moxsdk_2012_0
{
class KMoxObjectManager;

struct InformationReport
{
    bool opened = false; // false: the importer could not open the file; text is empty
    KString text;        // UTF-8, CR LF line breaks, tabs, exactly as the page shows it
    KString failureText; // the importer's status text when the file did not open
    bool binary = false; // the format test's answer, for a file that opened
};

// The binary/ASCII test on the first bytes of a file as the C runtime's text mode read
// them (at most 30, NUL-terminated): binary when they contain "Binary" before any NUL.
bool IsBinaryFileStart(const char* firstBytes);
// Reads the first 30 bytes of the file; a file that cannot be opened counts as binary.
bool IsBinaryFile(const std::string& utf8Path);

// The report text of facts of a file that opened.
KString InformationReportText(const FileFacts& facts);
// The same report with LF line breaks, as moxinfo prints it on a terminal.
KString InformationReportLines(const FileFacts& facts);

// Gathers the facts of the file as the page does and renders them. isBinary is the result
// of the test above (it decides the Format line).
InformationReport BuildInformationReportText(KMoxObjectManager& manager,
                                             const std::string& utf8Path, bool isBinary);
InformationReport BuildInformationReportText(KMoxObjectManager& manager,
                                             const FileFactsSource& source, bool isBinary);

// "X-up", "Y-up" or "Z-up", as the report names the up axis.
const char* UpAxisText(const KMoxAxisConvention& axis);

// Frames per second in the locale's number format, trimmed to one decimal at least.
KString FormatFrameRate(double fps);

} // namespace moxsdk_2012_0
