/*
 * Tests appending a section to an existing binary file with AppendSection, where a callback writes
 * the section's fields. A good append must leave two sections, with the old bytes kept unchanged
 * as a prefix. Every failed or refused append must leave the bytes exactly as they were, one
 * section, and a set error code. The causes tested are a write budget running out at each byte, a
 * failing callback, read-only access, an open section, a stream that cannot be truncated, an ASCII
 * file and a process file-size limit. Further tests check that identification fields are added on
 * close only when OpenRead's last argument asks, and that a failed attempt restores the original
 * bytes.
 */
#include "MoxTestFileBuilder.h"
#include "MoxWriterTestSupport.h"

#include "container/KMoxFile.h"
#include "core/KMoxHeaderInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace moxsdk_2012_0;
using moxtest::Bytes;
using moxtest::FaultyMemoryStream;
using moxtest::ReadFileBytes;
using moxtest::ScratchDir;

namespace
{

// A version-5.8 file as older writers left it: no identification fields, no footer.
Bytes OldFile(bool bigEndian = false)
{
    moxtest::BinaryBuilder b(bigEndian);
    b.Header(3000).BeginHeaderExtension(1002, 5800).EndHeaderExtension();
    // Two Model instances let the identification test confirm that FieldInstanceCount still
    // reports 2 after the file is rewritten.
    b.FieldI("Model", 1).FieldI("Model", 2);
    b.Begin("Takes").BeginBlock().FieldS("Current", "Take 001").EndBlock().End();
    // The file ends with a null record; the identification test keeps all but the last 13 original
    // bytes as a prefix.
    return b.Null().Take();
}

// A file written by this library: identification fields and a footer.
Bytes WrittenFile(const ScratchDir& dir)
{
    const std::string path = dir.File("written.mox");
    KMoxHeaderInfo header;
    header.fileVersionToWrite = 6100;
    KMoxFile file;
    EXPECT_TRUE(file.CreateWithHeader(KString(path), nullptr, true, false, &header));
    file.WriteIntField("Model", 1);
    file.Close();
    return ReadFileBytes(path);
}

// The summary the version-5/6 readers append.
bool WriteSummary(KMoxFile& f)
{
    // The Begin/End calls must nest in matching pairs, and the last EndFieldWrite result is
    // returned so AppendSection can tell a successful callback from a failed one.
    f.BeginFieldWrite("Summary");
    f.BeginBlockWrite();
    f.WriteIntField("Version", 101);
    f.WriteBoolField("Template", false);
    f.BeginFieldWrite("Takes");
    f.BeginBlockWrite();
    f.WriteStringField("Current", "Take 001");
    f.WriteStringField("Take", "Take 001");
    f.EndBlockWrite();
    f.EndFieldWrite();
    f.EndBlockWrite();
    return f.EndFieldWrite();
}

void ExpectSummaryAppended(KMoxFile& file)
{
    // Section 0 must still hold the old Model value 1, and section 1 the new summary; each
    // EnterBlock is paired with a LeaveBlock before the section is closed.
    ASSERT_EQ(file.SectionCount(), 2);
    ASSERT_TRUE(file.OpenSection(0)) << file.LastErrorText();
    EXPECT_EQ(file.ReadIntField("Model", 0), 1);
    file.CloseSection();
    ASSERT_TRUE(file.OpenSection(1)) << file.LastErrorText();
    ASSERT_TRUE(file.BeginField("Summary"));
    ASSERT_TRUE(file.EnterBlock());
    EXPECT_EQ(file.ReadIntField("Version", 0), 101);
    ASSERT_TRUE(file.BeginField("Takes") && file.EnterBlock());
    EXPECT_EQ(file.ReadStringField("Current"), "Take 001");
    file.LeaveBlock();
    file.LeaveBlock();
    file.CloseSection();
}

} // namespace

TEST(KMoxSectionAppend, AddsAReadableSectionAndKeepsTheOldBytes)
{
    ScratchDir dir;
    // The three cases cover little- and big-endian files without a footer and a footered file
    // written by this library.
    const struct
    {
        const char* name;
        Bytes original;
    } cases[] = {{"older file without footer", OldFile()},
                 {"big-endian older file", OldFile(true)},
                 {"file with identification and footer", WrittenFile(dir)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("append.mox");
        moxtest::WriteFileBytes(path, c.original);
        {
            KMoxFile file;
            ASSERT_TRUE(file.OpenRead(KString(path), false, false)) << file.LastErrorText();
            ASSERT_EQ(file.SectionCount(), 1);
            ASSERT_TRUE(file.AppendSection(WriteSummary)) << file.LastErrorText();
            EXPECT_EQ(file.LastError(), KMoxFileError::None);
            ExpectSummaryAppended(file);
        }
        const Bytes after = ReadFileBytes(path);
        // This check also lets std::equal read original.size() bytes from after without running
        // past its end.
        ASSERT_GT(after.size(), c.original.size());
        EXPECT_TRUE(std::equal(c.original.begin(), c.original.end(), after.begin()));
        KMoxFile reopened;
        ASSERT_TRUE(reopened.OpenRead(KString(path), false, false)) << reopened.LastErrorText();
        ExpectSummaryAppended(reopened);
    }
}

TEST(KMoxSectionAppend, AWriteFailingAtAnyByteLeavesTheFileAsItWas)
{
    const Bytes original = OldFile();
    // This unlimited run only measures how many bytes a successful append writes; the loop below
    // then makes the write fail at every byte from 0 to that count minus one.
    FaultyMemoryStream probe(original);
    {
        KMoxFile file;
        ASSERT_TRUE(file.OpenReadStream(&probe, KMoxStreamAccess::Update, false, false));
        ASSERT_TRUE(file.AppendSection(WriteSummary));
    }
    const std::size_t appended = probe.Bytes().size() - original.size();
    // Requiring more than 200 appended bytes ensures the loop tries many failure points.
    ASSERT_GT(appended, 200u);
    for (std::size_t budget = 0; budget < appended; ++budget)
    {
        FaultyMemoryStream stream(original);
        stream.SetWriteBudget(budget);
        KMoxFile file;
        ASSERT_TRUE(file.OpenReadStream(&stream, KMoxStreamAccess::Update, false, false));
        ASSERT_FALSE(file.AppendSection(WriteSummary)) << budget;
        EXPECT_EQ(file.LastError(), KMoxFileError::NoSpaceLeft) << budget;
        EXPECT_EQ(file.SectionCount(), 1) << budget;
        // ASSERT stops at the first budget that leaves the stream damaged, so the failing budget
        // is reported once.
        ASSERT_EQ(stream.Bytes(), original) << budget;
    }
}

TEST(KMoxSectionAppend, RefusedOrFailedAppendsChangeNothing)
{
    ScratchDir dir;
    const Bytes original = OldFile();
    const struct
    {
        const char* name;
        int access;
        bool truncatable;
        bool openSection;
        // A callback that returns false, or one that writes a bare value outside any field, must
        // make AppendSection fail with InvalidData.
        std::function<bool(KMoxFile&)> fields;
        KMoxFileError code;
    } cases[] = {
        {"fields that fail", KMoxStreamAccess::Update, true, false, [](KMoxFile&) { return false; },
         KMoxFileError::InvalidData},
        {"fields that misuse the writer", KMoxStreamAccess::Update, true, false,
         [](KMoxFile& f) { return f.WriteInt(1); }, KMoxFileError::InvalidData},
        {"read-only access", KMoxStreamAccess::ReadOnly, true, false, WriteSummary,
         KMoxFileError::FileNotOpened},
        {"a section is open", KMoxStreamAccess::Update, true, true, WriteSummary,
         KMoxFileError::InvalidData},
        {"a stream that cannot be cut back", KMoxStreamAccess::Update, false, false, WriteSummary,
         KMoxFileError::InvalidData},
    };
    for (const auto& c : cases)
    {
        FaultyMemoryStream stream(original);
        // When the stream cannot be truncated, the expected result is a refusal with InvalidData
        // and the original bytes untouched.
        stream.SetTruncatable(c.truncatable);
        KMoxFile file;
        ASSERT_TRUE(file.OpenReadStream(&stream, c.access, false, c.openSection)) << c.name;
        EXPECT_FALSE(file.AppendSection(c.fields)) << c.name;
        EXPECT_EQ(file.LastError(), c.code) << c.name;
        EXPECT_EQ(file.SectionCount(), 1) << c.name;
        EXPECT_EQ(stream.Bytes(), original) << c.name;
    }

    const std::string path = dir.File("ascii.mox");
    {
        KMoxFile ascii;
        // The last argument false makes Create write a file that AppendSection rejects as not
        // binary.
        ASSERT_TRUE(ascii.Create(KString(path), nullptr, 6100, false));
        ascii.WriteIntField("Model", 1);
    }
    const Bytes asciiBytes = ReadFileBytes(path);
    KMoxFile file;
    ASSERT_TRUE(file.OpenRead(KString(path), false, false));
    EXPECT_FALSE(file.AppendSection(WriteSummary));
    // The message is compared verbatim, so any change to its wording breaks this test.
    EXPECT_EQ(file.LastErrorText(), "Unable to append to the file: it is not a binary file");
    file.Close();
    EXPECT_EQ(ReadFileBytes(path), asciiBytes);
}

#if !defined(_WIN32)
// A real file on a disk that fills up: the child process may grow the file by only a few bytes.
TEST(KMoxSectionAppend, AFileSizeLimitInTheMiddleOfTheSectionLeavesTheFileAsItWas)
{
    ScratchDir dir;
    const std::string path = dir.File("limited.mox");
    const Bytes original = OldFile();
    moxtest::WriteFileBytes(path, original);
    // Only the payload's size, 65536, is used, as the length of the string written below.
    const std::vector<double> payload(1 << 16, 0.25);
    // Forking keeps setrlimit from limiting the test runner itself.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // 4000 bytes is enough for the 200 Counter fields, but the 65536-byte string goes past the
        // limit.
        const rlimit limit{static_cast<rlim_t>(original.size() + 4000),
                           static_cast<rlim_t>(original.size() + 4000)};
        setrlimit(RLIMIT_FSIZE, &limit);
        KMoxFile file;
        file.SetArraysEnabled(true);
        bool appended = true;
        KMoxFileError code = KMoxFileError::None;
        if (file.OpenRead(KString(path), false, false))
        {
            appended = file.AppendSection(
                [&](KMoxFile& f)
                {
                    // Many small fields, then one large one: the limit strikes in between.
                    for (int i = 0; i < 200; ++i)
                        f.WriteIntField("Counter", i);
                    f.BeginFieldWrite("Summary");
                    f.WriteString(std::string(payload.size(), 'x'));
                    return f.EndFieldWrite();
                });
            code = file.LastError();
        }
        // _exit skips the test framework's exit handlers in the child. The exit status is 0 only
        // when the append failed with NoSpaceLeft, which the parent checks before comparing the
        // bytes.
        _exit(!appended && code == KMoxFileError::NoSpaceLeft ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileBytes(path), original);
}
#endif

TEST(KMoxSectionAppend, IdentificationIsAddedOnCloseOnlyWhenAsked)
{
    ScratchDir dir;
    const Bytes original = OldFile();
    const std::string path = dir.File("old.mox");
    for (const bool asked : {false, true})
    {
        moxtest::WriteFileBytes(path, original);
        {
            KMoxFile file;
            // The last argument asks for identification fields, which are written when the file is
            // closed at the end of this scope.
            ASSERT_TRUE(file.OpenRead(KString(path), false, true, nullptr, asked));
            EXPECT_EQ(file.ReadIntField("Model", 0), 1);
        }
        const Bytes after = ReadFileBytes(path);
        if (!asked)
        {
            EXPECT_EQ(after, original);
            continue;
        }
        ASSERT_GT(after.size(), original.size());
        // Only the last 13 original bytes may change; the rest must remain the prefix of the new
        // file.
        EXPECT_TRUE(std::equal(original.begin(), original.end() - 13, after.begin()));
        EXPECT_EQ(after.size() % 16, 0u);
        KMoxFile file;
        ASSERT_TRUE(file.OpenRead(KString(path))) << file.LastErrorText();
        EXPECT_EQ(file.SectionCount(), 1);
        // The section must keep version 5800 from the original header extension.
        EXPECT_EQ(file.SectionVersion(0), 5800);
        EXPECT_EQ(file.FieldInstanceCount("Model"), 2);
        // The creator text is compared verbatim.
        EXPECT_EQ(file.ReadStringField("Creator"),
                  "MOX SDK/MOX Plugins version 2012.0 build=20100929");
        EXPECT_NE(file.CreationTimeStamp().year, 0);
        file.Close();
        // A file that has them already is left alone.
        const Bytes complete = ReadFileBytes(path);
        {
            KMoxFile again;
            // The file already has identification fields, so asking again must leave its bytes as
            // they were.
            ASSERT_TRUE(again.OpenRead(KString(path), false, true, nullptr, true));
        }
        EXPECT_EQ(ReadFileBytes(path), complete);
    }
}

TEST(KMoxSectionAppend, FailedIdentificationPutsTheNullRecordBack)
{
    const Bytes original = OldFile();
    // These budgets make the write fail at different points while the identification is being
    // written.
    for (const std::size_t budget :
         {std::size_t{0}, std::size_t{5}, std::size_t{14}, std::size_t{60}})
    {
        FaultyMemoryStream stream(original);
        stream.SetWriteBudget(budget);
        KMoxFile file;
        ASSERT_TRUE(
            file.OpenReadStream(&stream, KMoxStreamAccess::Update, false, true, nullptr, true));
        file.Close();
        // The failure is reported by Close; the stream must still equal the original, including
        // the tail that was overwritten.
        EXPECT_EQ(file.LastError(), KMoxFileError::NoSpaceLeft) << budget;
        EXPECT_EQ(stream.Bytes(), original) << budget;
    }
}
