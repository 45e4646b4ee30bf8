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
    // Workers run at most a window ahead of the output. Whoever finishes the result that is
    // next delivers it and every finished one after it, while the others go on working: no
    // thread waits to be woken for each file, which cost more than reading a small file.
    const std::size_t window = std::size_t{threads} * 16;
    std::mutex mutex;
    std::condition_variable room;
    std::vector<std::optional<WorkResult>> waiting(window);
    std::size_t next = 0;
    std::size_t delivered = 0;
    bool delivering = false;
    unsigned waitingForRoom = 0;

    const auto run = [&]
    {
        const auto work = begin();
        for (;;)
        {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex);
                ++waitingForRoom;
                room.wait(lock, [&] { return next >= count || next < delivered + window; });
                --waitingForRoom;
                if (next >= count)
                    return;
                index = next++;
            }
            WorkResult result = work(index);
            std::unique_lock lock(mutex);
            waiting[index % window] = std::move(result);
            if (delivering)
                continue;
            delivering = true;
            while (waiting[delivered % window].has_value())
            {
                WorkResult ready = std::move(*waiting[delivered % window]);
                waiting[delivered % window].reset();
                ++delivered;
                const bool roomMade = waitingForRoom > 0;
                lock.unlock();
                if (roomMade)
                    room.notify_all();
                deliver(std::move(ready));
                lock.lock();
            }
            delivering = false;
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t)
        workers.emplace_back(run);
    run();
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace moxtools
