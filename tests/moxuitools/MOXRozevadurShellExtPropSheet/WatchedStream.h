#pragma once
// A stream as the shell hands one to a handler, over a file or bytes, that keeps count of what
// the handler asks of it and fails its reads from a chosen byte on, as the stream of a process
// that went away does. Every write is refused and counted.

#include "ComSupport.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <objidl.h>
#include <string>

namespace shellext::test
{

struct StreamCounts
{
    std::uint64_t bytesRead = 0;
    std::uint64_t readCalls = 0;
    std::uint64_t writeCalls = 0; // Write, SetSize, CopyTo, Commit, Revert, LockRegion
};

struct StreamBehaviour
{
    // Reads that would reach past this byte fail with STG_E_READFAULT.
    std::uint64_t failReadsFrom = UINT64_MAX;
    bool failStat = false;
};

// Null when the file cannot be opened.
ComPtr<IStream> WatchedFileStream(const std::wstring& path,
                                  std::shared_ptr<StreamCounts> counts = nullptr,
                                  StreamBehaviour behaviour = {});
ComPtr<IStream> WatchedBytesStream(const std::string& bytes,
                                   std::shared_ptr<StreamCounts> counts = nullptr,
                                   StreamBehaviour behaviour = {});

} // namespace shellext::test
