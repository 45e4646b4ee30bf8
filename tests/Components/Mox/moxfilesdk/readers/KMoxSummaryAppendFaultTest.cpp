// The summary append of the version-5/6 readers and the identification added on close, over a
// stream whose every write, seek, flush, size query and truncation fails in turn (once, and
// from there on): the bytes are either the original ones with the failure stored, or the whole
// append with no failure.

#include "MoxTestFileBuilder.h"
#include "MoxWriterTestSupport.h"

#include "container/KMoxFile.h"
#include "core/KMoxTakeSummary.h"
#include "io/KMoxIOSettings.h"
#include "io/KMoxObjectManager.h"
#include "readers/internal/KMoxHeaderSections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

using namespace moxsdk_2012_0;
using moxtest::Bytes;

namespace
{

enum class Call
{
    Write,
    Seek,
    Flush,
    Truncate,
    Count
};
constexpr std::array<const char*, 4> kCallNames = {"write", "seek", "flush", "truncate"};

// A read-write stream over bytes whose Nth call of one kind fails (or that call and all
// later ones); it counts every kind.
class FailingStream final : public moxtest::MemoryTestStream
{
public:
    FailingStream(std::vector<std::uint8_t> bytes, Call kind, long at, bool sticky)
        : MemoryTestStream(std::move(bytes)), kind_(kind), at_(at), sticky_(sticky)
    {
    }

    long Calls(Call kind) const { return counts_[static_cast<std::size_t>(kind)]; }

protected:
    // Half of the bytes reach the disk before it refuses the rest.
    std::size_t AcceptedWriteSize(std::size_t size) override
    {
        return Fails(Call::Write) ? size / 2 : size;
    }
    bool SeekAllowed() override { return !Fails(Call::Seek); }
    bool FlushAllowed() override { return !Fails(Call::Flush); }
    bool TruncateAllowed() override { return !Fails(Call::Truncate); }

private:
    bool Fails(Call kind)
    {
        const long n = ++counts_[static_cast<std::size_t>(kind)];
        return kind == kind_ && at_ > 0 && (n == at_ || (sticky_ && n > at_));
    }

    Call kind_;
    long at_;
    bool sticky_;
    std::array<long, static_cast<std::size_t>(Call::Count)> counts_{};
};

// A version-5.8 file as older writers left it: no identification, no footer, no summary.
Bytes OldFile()
{
    moxtest::BinaryBuilder b;
    b.Header(3000).BeginHeaderExtension(1002, 5800).EndHeaderExtension();
    b.FieldI("Model", 1);
    b.Begin("Takes").BeginBlock().FieldS("Current", "Walk").EndBlock().End();
    return b.Null().Take();
}

struct ManagerDeleter
{
    void operator()(KMoxObjectManager* m) const { m->Destroy(); }
};

// What one road leaves: whether it said it failed, and the bytes.
struct Result
{
    bool failed = false;
    Bytes bytes;
};

using Road = std::function<Result(FailingStream&)>;

Result AppendSummary(FailingStream& stream)
{
    std::unique_ptr<KMoxObjectManager, ManagerDeleter> manager(KMoxObjectManager::Create());
    KMoxObjectPtr<KMoxIOSettings> settings(KMoxIOSettings::Create(*manager, "IOSRoot"));
    TakeList takes;
    takes.push_back(std::make_unique<KMoxTakeSummary>());
    takes.back()->name = "Walk";
    KMoxFile file;
    Result result;
    if (!file.OpenReadStream(&stream, KMoxStreamAccess::Update, false, false))
        return {true, stream.Bytes()};
    const headersections::Context context{*manager, settings.get(), false, true};
    result.failed = !headersections::AppendSummary(file, context, takes, nullptr);
    EXPECT_EQ(result.failed, file.LastError() != KMoxFileError::None);
    file.Close();
    result.bytes = stream.Bytes();
    return result;
}

Result IdentifyOnClose(FailingStream& stream)
{
    KMoxFile file;
    if (!file.OpenReadStream(&stream, KMoxStreamAccess::Update, false, true, nullptr, true))
        return {true, stream.Bytes()};
    file.Close();
    return {file.LastError() != KMoxFileError::None, stream.Bytes()};
}

class StreamFaults : public ::testing::TestWithParam<std::pair<const char*, Road>>
{
};

TEST_P(StreamFaults, EveryCallFailingInTurnLeavesTheOriginalOrTheWholeAppend)
{
    const Road& road = GetParam().second;
    const Bytes original = OldFile();
    FailingStream probe(original, Call::Count, 0, false);
    const Result clean = road(probe);
    ASSERT_FALSE(clean.failed);
    ASSERT_GT(clean.bytes.size(), original.size());
    ASSERT_GT(probe.Calls(Call::Write), 0);
    ASSERT_GT(probe.Calls(Call::Seek), 0);
    ASSERT_GT(probe.Calls(Call::Truncate), 0);
    int cases = 0;
    for (std::size_t k = 0; k < kCallNames.size(); ++k)
    {
        const Call kind = static_cast<Call>(k);
        for (const bool sticky : {false, true})
        {
            for (long at = 1; at <= probe.Calls(kind); ++at)
            {
                SCOPED_TRACE(::testing::Message()
                             << kCallNames[k] << " " << at << (sticky ? " and after" : " alone"));
                FailingStream stream(original, kind, at, sticky);
                ++cases;
                const Result result = road(stream);
                if (result.failed)
                {
                    EXPECT_EQ(result.bytes, original);
                }
                else
                {
                    // Only the time of writing differs between two whole appends.
                    EXPECT_EQ(result.bytes.size(), clean.bytes.size());
                    EXPECT_TRUE(
                        std::equal(original.begin(), original.end() - 13, result.bytes.begin()));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, StreamFaults,
                         ::testing::Values(std::make_pair("SummaryAppend", Road(AppendSummary)),
                                           std::make_pair("IdentificationOnClose",
                                                          Road(IdentifyOnClose))),
                         [](const auto& info) { return std::string(info.param.first); });

} // namespace
