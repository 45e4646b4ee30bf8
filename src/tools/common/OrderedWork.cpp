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
    // Workers run at most a window ahead of the output. The output thread is only woken when
    // the result it waits for is there, and takes every result that follows it in one turn;
    // workers are only woken when they wait for room. Waking a thread for every file cost
    // more than reading a small file.
    const std::size_t window = std::size_t{threads} * 16;
    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable room;
    std::vector<std::optional<WorkResult>> waiting(window);
    std::size_t next = 0;
    std::size_t delivered = 0;
    unsigned waitingForRoom = 0;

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
                        ++waitingForRoom;
                        room.wait(lock, [&] { return next >= count || next < delivered + window; });
                        --waitingForRoom;
                        if (next >= count)
                            return;
                        index = next++;
                    }
                    WorkResult result = work(index);
                    bool wanted = false;
                    {
                        std::lock_guard lock(mutex);
                        waiting[index % window] = std::move(result);
                        wanted = index == delivered;
                    }
                    if (wanted)
                        ready.notify_one();
                }
            });
    }
    std::vector<WorkResult> batch;
    while (delivered < count)
    {
        bool roomMade = false;
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return waiting[delivered % window].has_value(); });
            while (delivered < count && waiting[delivered % window].has_value())
            {
                batch.push_back(std::move(*waiting[delivered % window]));
                waiting[delivered % window].reset();
                ++delivered;
            }
            roomMade = waitingForRoom > 0;
        }
        if (roomMade)
            room.notify_all();
        for (WorkResult& result : batch)
            deliver(std::move(result));
        batch.clear();
    }
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace moxtools
