#pragma once
// The kinds of the library's log messages and the tag each is printed with. Registered with
// the classes by the first object manager, forgotten with them by the last one.

#include "core/KString.h"

#include <cstddef>
#include <string_view>

namespace moxsdk_2012_0
{

inline constexpr const char* KMoxLogMsgError = "KMoxLogMsg:Error";
inline constexpr const char* KMoxLogMsgProgress = "KMoxLogMsg:Progress";
inline constexpr const char* KMoxLogMsgBeginOp = "KMoxLogMsg:BeginOp";
inline constexpr const char* KMoxLogMsgEndOp = "KMoxLogMsg:EndOp";
inline constexpr const char* KMoxLogMsgJournal = "KMoxLogMsg:Journal";

// A kind registered again keeps its first tag.
void RegisterLogMessageKind(std::string_view kind, std::string_view tag);
// The tag of a kind; false (tag untouched) for an unknown kind.
bool FindLogMessageTag(std::string_view kind, KString& tag);
std::size_t GetLogMessageKindCount();
void ClearLogMessageKinds();

} // namespace moxsdk_2012_0
