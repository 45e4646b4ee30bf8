#pragma once
// The FILE operands of the tools. A regular file is read where it lies, opened read-only once;
// standard input ("-"), pipes and devices cannot seek, so their bytes are read whole first.

#include "container/KMoxStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxtools
{

// True for "-" and for anything that exists but is neither a regular file nor a folder.
bool IsReadIntoMemory(const std::string& operand);

class ToolInput
{
public:
    // False with Failure() set to the system's reason when the operand cannot be read.
    // whole reads even a regular file into memory.
    [[nodiscard]] bool Open(const std::string& operand, bool whole = false);

    moxsdk_2012_0::KMoxStream& Stream() { return *stream_; }
    bool InMemory() const { return inMemory_; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    const std::string& Failure() const { return failure_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::unique_ptr<moxsdk_2012_0::KMoxStream> stream_;
    bool inMemory_ = false;
    std::string failure_;
};

} // namespace moxtools
