// Managers and importers on many threads at once, as Explorer opens two Properties dialogs on
// two threads and as a survey reads many files in parallel. Under ThreadSanitizer (preset
// "tsan") any unguarded process-wide state shows up here as a report.

#include "facts/InformationReport.h"
#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

using ManagerPtr = KMoxObjectManagerPtr;

std::string ReportOf(const std::string& path)
{
    ManagerPtr manager(KMoxObjectManager::Create());
    if (!manager)
        return "no manager";
    const InformationReport report = BuildInformationReportText(
        *manager, FileFactsSource{path, true, nullptr}, IsBinaryFile(path));
    return report.opened ? report.text.Str() : "not opened: " + report.failureText.Str();
}

TEST(Concurrency, ManagersOnManyThreadsEachReportTheirOwnFile)
{
    std::vector<std::string> paths;
    for (const char* name : {"scene-v71.mox", "scene-v71-ascii.mox", "scene-v70.mox",
                             "scene-v61-summary.mox", "scene-v71-be.mox", "timemode-custom.mox"})
        paths.push_back(std::string(MOX_TEST_FIXTURE_DIR) + "/" + name);
    std::vector<std::string> expected;
    for (const std::string& path : paths)
        expected.push_back(ReportOf(path));

    const std::int32_t managersBefore = KMoxObjectManager::GetLiveManagerCount();
    constexpr int kWorkers = 4;
    constexpr int kRounds = 12;
    std::atomic<int> mismatches{0};
    std::atomic<bool> working{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < kWorkers; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    const std::size_t file = static_cast<std::size_t>(t + round) % paths.size();
                    if (ReportOf(paths[file]) != expected[file])
                        ++mismatches;
                }
            });
    }
    // Managers that come and go while the others work: the first and last of the process
    // register and remove the shared classes.
    std::thread churn(
        [&]
        {
            while (working)
                ManagerPtr manager(KMoxObjectManager::Create());
        });
    for (std::thread& thread : threads)
        thread.join();
    working = false;
    churn.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(KMoxObjectManager::GetLiveManagerCount(), managersBefore);
}

} // namespace
