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

} // namespace moxsdk_2012_0
