#include "container/internal/KMoxLevelPool.h"

#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace moxsdk_2012_0::levelpool
{

namespace
{
// A few levels per thread of a busy survey; a level that grew large for a large file is not
// kept, so what the pool holds stays small.
constexpr std::size_t kMostKept = 8;
constexpr std::size_t kLargestKept = std::size_t{64} << 10;
// Each thread keeps to a shelf of its own, as far as a hash of its id tells them apart: a
// level made on one thread and grown or freed on another makes the two threads' allocators
// wait on each other.
constexpr std::size_t kShelves = 16;

struct Shelf
{
    std::mutex mutex;
    std::vector<std::unique_ptr<KMoxLevel>> levels;
};

Shelf& ThisThreadsShelf()
{
    static Shelf shelves[kShelves];
    return shelves[std::hash<std::thread::id>{}(std::this_thread::get_id()) % kShelves];
}
} // namespace

std::unique_ptr<KMoxLevel> Take()
{
    Shelf& shelf = ThisThreadsShelf();
    std::lock_guard lock(shelf.mutex);
    if (shelf.levels.empty())
        return nullptr;
    std::unique_ptr<KMoxLevel> level = std::move(shelf.levels.back());
    shelf.levels.pop_back();
    return level;
}

void Give(std::unique_ptr<KMoxLevel> level)
{
    if (!level || level->HeldBytes() > kLargestKept)
        return;
    level->Clear();
    Shelf& shelf = ThisThreadsShelf();
    std::lock_guard lock(shelf.mutex);
    if (shelf.levels.size() >= kMostKept)
        return;
    try
    {
        if (shelf.levels.capacity() < kMostKept)
            shelf.levels.reserve(kMostKept);
        shelf.levels.push_back(std::move(level));
    }
    catch (const std::bad_alloc&)
    {
        // Not kept: the level is freed as it would have been.
    }
}

} // namespace moxsdk_2012_0::levelpool
