#pragma once
// Splitting a file path into its folder and its last component. Scene files name other files
// with either separator whatever the platform, so both '/' and '\' separate.

#include <string_view>

namespace moxsdk_2012_0
{

struct KMoxPathParts
{
    std::string_view folder; // without the last separator; empty when the path has none
    std::string_view name;   // the last component
};

KMoxPathParts SplitPath(std::string_view path) noexcept;

} // namespace moxsdk_2012_0
