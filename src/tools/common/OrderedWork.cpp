#include "OrderedWork.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace moxtools
{

void RunInOrder(std::size_t count, unsigned threads,
                const std::function<std::function<WorkResult(std::size_t)>()>& begin,
                const std::function<void(WorkResult&&)>& deliver)
{
    if (threads <= 1 || count <= 1)
    {
        const auto work = begin();
        for (std::size_t i = 0; i < count; ++i)
            deliver(work(i));
        return;
    }
    const std::size_t window = std::size_t{threads} * 4;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<WorkResult>> waiting(window);
    std::size_t next = 0;
    std::size_t delivered = 0;

    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
    {
        workers.emplace_back(
            [&]
            {
                const auto work = begin();
                for (;;)
                {
                    std::size_t index = 0;
                    {
                        std::unique_lock lock(mutex);
                        changed.wait(lock,
                                     [&] { return next >= count || next < delivered + window; });
                        if (next >= count)
                            return;
                        index = next++;
                    }
                    WorkResult result = work(index);
                    {
                        std::lock_guard lock(mutex);
                        waiting[index % window] = std::move(result);
                    }
                    changed.notify_all();
                }
            });
    }
    for (; delivered < count;)
    {
        WorkResult result;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return waiting[delivered % window].has_value(); });
            result = std::move(*waiting[delivered % window]);
            waiting[delivered % window].reset();
            ++delivered;
        }
        changed.notify_all();
        deliver(std::move(result));
    }
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace moxtools
