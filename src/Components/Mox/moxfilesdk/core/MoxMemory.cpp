/*
 * Every allocation first asks an optional process-wide test hook through MoxAllocationAllowed.
 * When the hook refuses, MoxAlloc and MoxRealloc return null. Otherwise they call malloc or
 * realloc, and MoxFree releases the block with free.
 */
#include "core/MoxMemory.h"

#include <atomic>
#include <cstdlib>

namespace moxsdk_2012_0
{

namespace
{
std::atomic<MoxAllocationHook> allocationHook{nullptr};
} // namespace

void SetMoxAllocationHook(MoxAllocationHook hook) noexcept
{
    allocationHook.store(hook);
}

bool MoxAllocationAllowed(std::size_t bytes) noexcept
{
    const MoxAllocationHook hook = allocationHook.load(std::memory_order_relaxed);
    return !hook || hook(bytes);
}

void* MoxAlloc(std::size_t bytes) noexcept
{
    if (!MoxAllocationAllowed(bytes))
        return nullptr;
    // A zero size is raised to one byte so that the caller gets a real block rather than whatever
    // malloc(0) gives.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* MoxRealloc(void* block, std::size_t bytes) noexcept
{
    if (!MoxAllocationAllowed(bytes))
        return nullptr;
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void MoxFree(void* block) noexcept
{
    std::free(block);
}

} // namespace moxsdk_2012_0
