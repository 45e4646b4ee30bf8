#include "ToolInput.h"

#include "container/KMoxFileStream.h"
#include "container/KMoxMemoryStream.h"
#include "platform/Platform.h"

#include <cerrno>
#include <cstdio>
#include <new>

namespace moxtools
{
using namespace moxsdk_2012_0;

namespace
{
// The most read from a pipe or a device; scene files beyond it are read from a path.
constexpr std::size_t kMaxInMemoryBytes = std::size_t{2} << 30;
} // namespace

bool IsReadIntoMemory(const std::string& operand)
{
    if (operand == "-")
        return true;
    const platform::FileStat stat = platform::StatFile(operand);
    return stat.exists && !stat.isRegular && !stat.isDirectory;
}

bool ToolInput::Open(const std::string& operand, bool whole)
{
    bytes_.clear();
    stream_.reset();
    failure_.clear();
    inMemory_ = whole || IsReadIntoMemory(operand);
    platform::FilePtr owned;
    std::FILE* file = nullptr;
    if (operand == "-")
    {
        platform::SetStdinBinary();
        file = stdin;
    }
    else
    {
        owned = platform::OpenFileForReading(operand, failure_);
        if (!owned)
            return false;
        file = owned.get();
    }
    if (!inMemory_)
    {
        stream_ = std::make_unique<KMoxFileStream>(std::move(owned));
        return true;
    }
    // A pipe or a device may never end (/dev/zero): what it gives is bounded, and running out
    // of memory is a failure named like any other rather than the end of the tool.
    char chunk[1 << 16];
    std::size_t n = 0;
    try
    {
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        {
            if (bytes_.size() + n > kMaxInMemoryBytes)
            {
                failure_ = platform::ErrorText(EFBIG);
                bytes_ = {};
                return false;
            }
            bytes_.insert(bytes_.end(), chunk, chunk + n);
        }
    }
    catch (const std::bad_alloc&)
    {
        failure_ = platform::ErrorText(ENOMEM);
        bytes_ = {};
        return false;
    }
    if (std::ferror(file))
    {
        failure_ = platform::ErrorText(errno ? errno : EIO);
        return false;
    }
    stream_ = std::make_unique<KMoxMemoryStream>(std::span<const std::uint8_t>(bytes_));
    return true;
}

} // namespace moxtools
