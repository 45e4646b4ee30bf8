#pragma once
// The identification fields that tie a binary file section to its footer, and the footer that
// ends a section: shared by creating files, appending sections and completing older files.

#include <string_view>

namespace moxsdk_2012_0
{

class KMoxFile;
class KMoxFileImpl;

namespace identification
{

inline constexpr std::string_view kCreator = "MOX SDK/MOX Plugins version 2012.0";
inline constexpr std::string_view kCreatorWithBuild =
    "MOX SDK/MOX Plugins version 2012.0 build=20100929";

// "FileId", "CreationTime" and "Creator" from the file's creation time stamp.
void WriteFields(KMoxFile& file);
// Closes the open binary section: open blocks, the null record of its top level, the footer.
void FinishSection(KMoxFileImpl& impl);
// On closing a binary file opened for update whose caller asked for it: adds the
// identification fields and a footer to a single-section file that has none.
void AppendOnClose(KMoxFile& file, KMoxFileImpl& impl);

} // namespace identification

} // namespace moxsdk_2012_0
