#pragma once
// The facts of the scene file behind a stream the shell handed a handler: the header road
// only, read-only, as the property page gathers them for a path.

#include "facts/FileFacts.h"

#include <windows.h>

#include <objidl.h>
#include <optional>

namespace shellext
{

// None when the stream does not hold a readable scene file, when its reads fail, or when
// memory runs out: the handlers then show nothing rather than an error.
std::optional<moxsdk_2012_0::FileFacts> GatherStreamFacts(IStream& stream) noexcept;

// What the stream handlers check before reading, in IInitializeWithStream::Initialize: a
// stream, a first initialisation, read access only (the shell asks for write access only to
// change a file, which no handler here does). S_OK marks the handler initialised.
HRESULT AcceptStreamInitialization(IStream* stream, DWORD mode, bool& initialized) noexcept;

} // namespace shellext
