/*
 * Turns a stream the shell hands a handler into scene-file facts, and screens the handlers'
 * Initialize call. GatherStreamFacts builds a fresh object manager and wraps the IStream in a
 * read-only ShellStream before it gathers facts. AcceptStreamInitialization sets the handler's
 * flag only once all its checks pass.
 */
#include "StreamFacts.h"

#include "PageObjectManager.h"
#include "ShellStream.h"
#include "facts/GatherFileFacts.h"

namespace shellext
{

std::optional<moxsdk_2012_0::FileFacts> GatherStreamFacts(IStream& stream) noexcept
{
    // The process that hosts a handler must survive anything a file holds, memory exhaustion
    // included.
    try
    {
        const ObjectManagerPtr manager = CreatePageObjectManager();
        if (!manager)
            return std::nullopt;
        ShellStream source(stream);
        moxsdk_2012_0::FileFactsSource where;
        where.stream = &source;
        where.readOnly = true;
        where.detectFormat = true;
        moxsdk_2012_0::FileFacts facts = moxsdk_2012_0::GatherFileFacts(*manager, where, false);
        // A failed read on the shell stream means no facts, even when the gatherer reports the
        // file opened.
        if (!facts.opened || source.HasError())
            return std::nullopt;
        return facts;
    }
    catch (...)
    {
        return std::nullopt;
    }
}

HRESULT AcceptStreamInitialization(IStream* stream, DWORD mode, bool& initialized) noexcept
{
    // The checks decide the code in this order: null stream, then a repeated call, then a write
    // mode. STGM_READ is zero, so a plain read mode passes; STGM_READWRITE is refused and leaves
    // initialized false.
    if (!stream)
        return E_INVALIDARG;
    if (initialized)
        return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    if ((mode & (STGM_WRITE | STGM_READWRITE)) != 0)
        return STG_E_ACCESSDENIED;
    initialized = true;
    return S_OK;
}

} // namespace shellext
