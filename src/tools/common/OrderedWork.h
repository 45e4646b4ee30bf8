#pragma once
// Work on many files at once with the results handed over in the files' order, so that the
// output is the same whatever the number of threads.

#include <cstddef>
#include <functional>
#include <string>

namespace moxtools
{

struct WorkResult
{
    std::string out; // for standard output
    std::string err; // for standard error
    bool ok = true;
};

// Runs work(index) for every index below count on `threads` threads (this one among them) and
// calls deliver(result) in index order, one call at a time, on whichever of them finished the
// result that was next. At most a few results per thread wait for their turn, so memory does
// not grow with count. Each thread calls begin once before its first piece of work (to make
// what it keeps for itself, such as an object manager).
void RunInOrder(std::size_t count, unsigned threads,
                const std::function<std::function<WorkResult(std::size_t)>()>& begin,
                const std::function<void(WorkResult&&)>& deliver);

} // namespace moxtools
