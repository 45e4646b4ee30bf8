#pragma once
// The library's allocation pair: blocks handed across the library's boundary (converted text,
// growable arrays) come from MoxAlloc and go back through MoxFree, whoever releases them.

#include <cstddef>

namespace moxsdk_2012_0
{

// Null when the block cannot be had; a zero size still gives a distinct block.
void* MoxAlloc(std::size_t bytes) noexcept;
// Null when the block cannot be grown; the old block then stays valid.
void* MoxRealloc(void* block, std::size_t bytes) noexcept;
// Null is accepted.
void MoxFree(void* block) noexcept;

// Allocation-failure injection for tests. While a hook is set, every allocation point of the
// library (the pair above, the container's level and array buffers, the library objects made
// with new (std::nothrow)) asks it first, and an allocation it refuses fails as if memory had run
// out. Set it only while no other thread uses the library.
using MoxAllocationHook = bool (*)(std::size_t bytes);
void SetMoxAllocationHook(MoxAllocationHook hook) noexcept;
// True when no hook is set or the hook allows an allocation of that size.
bool MoxAllocationAllowed(std::size_t bytes) noexcept;

} // namespace moxsdk_2012_0
