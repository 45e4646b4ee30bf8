#include "ToolInput.h"

#include "container/KMoxFileStream.h"
#include "container/KMoxMemoryStream.h"
#include "platform/Platform.h"

#include <cerrno>
#include <cstdio>

namespace moxtools
{
using namespace moxsdk_2012_0;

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
    char chunk[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes_.insert(bytes_.end(), chunk, chunk + n);
    if (std::ferror(file))
    {
        failure_ = platform::ErrorText(errno ? errno : EIO);
        return false;
    }
    stream_ = std::make_unique<KMoxMemoryStream>(std::span<const std::uint8_t>(bytes_));
    return true;
}

} // namespace moxtools
