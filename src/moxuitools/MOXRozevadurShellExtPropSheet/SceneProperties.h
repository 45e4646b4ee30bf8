#pragma once
// What the property handler shows of a scene: its gathered facts as property values.

#include "PropertyValues.h"
#include "facts/FileFacts.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shellext
{

// Every fact the file has, under the keys of ScenePropertyKeys.h: scene information texts
// (author and keywords split at ';'), the creator as the application, the creation time,
// and the scene's version, format, up axis, units, frame rate, take count and current take.
// Facts the file lacks give no property. Empty when memory runs out.
PropertyValues ScenePropertyValues(const moxsdk_2012_0::FileFacts& facts);

// The pieces of a list of names separated by ';', blanks around each trimmed, empty ones left
// out.
std::vector<std::wstring> SplitNameList(std::wstring_view text);

// The file's creation time stamp, a wall-clock reading without a zone, taken as this machine's
// local time (so that Explorer shows the same reading as the report); none when it is no
// valid date.
std::optional<FILETIME> CreationFileTime(const moxsdk_2012_0::KMoxTimeStamp& stamp);

} // namespace shellext
