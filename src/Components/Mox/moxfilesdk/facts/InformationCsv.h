#pragma once
// The facts of scene files as CSV rows (RFC 4180), for spreadsheets: one header row, then one
// row per file (moxinfo --csv).

#include "core/KString.h"
#include "facts/FileFacts.h"

#include <string_view>

namespace moxsdk_2012_0
{

// path, ok, error, version, format, creator, custom writer, creation time (ISO 8601), up axis,
// unit, frame rate, take count, current take, title, author, keywords; CR LF at the end.
KString InformationCsvHeader();
// One row; a file that did not open has its error and empty facts.
KString InformationCsvRow(const FileFacts& facts, std::string_view utf8Path);

} // namespace moxsdk_2012_0
