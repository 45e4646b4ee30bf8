/*
 * Splits a path at its last '/' or '\' into folder and name, both views into the input.
 */
#include "core/KMoxPath.h"

namespace moxsdk_2012_0
{

KMoxPathParts SplitPath(std::string_view path) noexcept
{
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string_view::npos)
        return {{}, path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

} // namespace moxsdk_2012_0
