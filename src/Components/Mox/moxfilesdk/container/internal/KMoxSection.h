#pragma once
// One file section of a scene file: where its top level starts and the version it was written
// with.

#include <cstdint>

namespace moxsdk_2012_0
{

struct KMoxSection
{
    std::uint64_t start = 0;
    std::int32_t version = 0;

    friend bool operator==(const KMoxSection&, const KMoxSection&) = default;
};

} // namespace moxsdk_2012_0
