#include "container/internal/KMoxLevelPool.h"

#include <mutex>
#include <new>
#include <vector>

namespace moxsdk_2012_0::levelpool
{

namespace
{
// A few levels per thread of a busy survey; a level that grew large for a large file is not
// kept, so what the pool holds stays small.
constexpr std::size_t kMostKept = 32;
constexpr std::size_t kLargestKept = std::size_t{64} << 10;

struct Pool
{
    std::mutex mutex;
    std::vector<std::unique_ptr<KMoxLevel>> levels;
};

Pool& Instance()
{
    static Pool pool;
    return pool;
}
} // namespace

std::unique_ptr<KMoxLevel> Take()
{
    Pool& pool = Instance();
    std::lock_guard lock(pool.mutex);
    if (pool.levels.empty())
        return nullptr;
    std::unique_ptr<KMoxLevel> level = std::move(pool.levels.back());
    pool.levels.pop_back();
    return level;
}

void Give(std::unique_ptr<KMoxLevel> level)
{
    if (!level || level->HeldBytes() > kLargestKept)
        return;
    level->Clear();
    Pool& pool = Instance();
    std::lock_guard lock(pool.mutex);
    if (pool.levels.size() >= kMostKept)
        return;
    try
    {
        if (pool.levels.capacity() < kMostKept)
            pool.levels.reserve(kMostKept);
        pool.levels.push_back(std::move(level));
    }
    catch (const std::bad_alloc&)
    {
        // Not kept: the level is freed as it would have been.
    }
}

} // namespace moxsdk_2012_0::levelpool
