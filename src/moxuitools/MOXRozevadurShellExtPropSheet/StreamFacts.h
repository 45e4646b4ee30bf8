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

} // namespace shellext
