/*
 * Keeps a process-wide list of log-message kinds with their tags, searched linearly in
 * registration order.
 */
#include "io/KMoxLogMessageKinds.h"

#include <utility>
#include <vector>

namespace moxsdk_2012_0
{

namespace
{

std::vector<std::pair<KString, KString>>& Kinds()
{
    // A function-local static, built on first use.
    static std::vector<std::pair<KString, KString>> kinds;
    return kinds;
}

} // namespace

void RegisterLogMessageKind(std::string_view kind, std::string_view tag)
{
    KString existing;
    // Empty kinds are refused, and a kind that is already known keeps its first tag.
    if (kind.empty() || FindLogMessageTag(kind, existing))
        return;
    Kinds().emplace_back(KString(kind), KString(tag));
}

bool FindLogMessageTag(std::string_view kind, KString& tag)
{
    for (const auto& [name, value] : Kinds())
        if (name.View() == kind)
        {
            tag = value;
            return true;
        }
    return false;
}

std::size_t GetLogMessageKindCount()
{
    return Kinds().size();
}

void ClearLogMessageKinds()
{
    // Swapping with an empty vector also releases the list's storage, which clear alone would
    // keep.
    std::vector<std::pair<KString, KString>>().swap(Kinds());
}

} // namespace moxsdk_2012_0
