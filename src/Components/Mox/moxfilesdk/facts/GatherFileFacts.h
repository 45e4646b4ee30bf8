#pragma once
// Opens a file through an importer exactly as the property page does (header mode, global
// settings and content counts) and gathers everything the header road knows about it.

#include "facts/FileFacts.h"
#include "facts/FileFactsSource.h"

namespace moxsdk_2012_0
{
class KMoxObjectManager;

// isBinary is the page's binary test of the file's first bytes (IsBinaryFile); it decides
// the format fact.
FileFacts GatherFileFacts(KMoxObjectManager& manager, const FileFactsSource& source, bool isBinary);

// Files store names as UTF-8 mostly, but older writers used the ANSI code page; showing
// those bytes as UTF-8 would garble them.
KString FileTextAsUtf8(const KString& fileText);
KString FileTextAsUtf8(std::string_view fileText);

} // namespace moxsdk_2012_0
