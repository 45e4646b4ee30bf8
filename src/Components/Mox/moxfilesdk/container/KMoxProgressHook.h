#pragma once
// Lets a caller follow a long file operation and cancel it.

#include <cstdint>

namespace moxsdk_2012_0
{

class KMoxProgressHook
{
public:
    virtual ~KMoxProgressHook() = default;
    // position and size in bytes of the file; returning false cancels the operation.
    virtual bool OnProgress(std::int64_t position, std::int64_t size) = 0;
};

} // namespace moxsdk_2012_0
