#include "core/MoxMemory.h"

#include <cstdlib>

namespace moxsdk_2012_0
{

void* MoxAlloc(std::size_t bytes) noexcept
{
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* MoxRealloc(void* block, std::size_t bytes) noexcept
{
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void MoxFree(void* block) noexcept
{
    std::free(block);
}

} // namespace moxsdk_2012_0
