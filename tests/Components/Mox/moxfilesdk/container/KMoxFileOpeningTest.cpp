// The ways of opening a scene file: by path, project folder, caller stream; progress and cancel.

#include "MoxTestFileBuilder.h"
#include "container/KMoxFile.h"
#include "container/KMoxMemoryStream.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace moxsdk_2012_0;
using moxtest::BinaryBuilder;
using moxtest::Bytes;

namespace
{

// Builds a small binary file with a header extension. Its section 0 holds field "A" with the int 5
// and a block whose field "B" is 6, ended by a null record. Nothing follows the null record, so
// there is no footer to check.
Bytes SmallFile()
{
    BinaryBuilder b;
    b.Header(6100).BeginHeaderExtension(1003, 6100).EndHeaderExtension();
    b.Begin("A").I(5).BeginBlock().FieldI("B", 6).EndBlock().End().Null();
    return b.Take();
}

// A folder in the system temp directory. It is emptied when made, so files left by an earlier run
// cannot change a test, and it is deleted with everything in it when the object goes out of scope.
// Each test here passes a different name, so the tests do not share a folder.
class ScopedFolder
{
public:
    explicit ScopedFolder(const char* name) : path_(std::filesystem::temp_directory_path() / name)
    {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScopedFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }
    void Write(const char* name, const Bytes& bytes) const
    {
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before any open that follows.
        std::ofstream(path_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path path_;
};

// Counts progress reports and returns false once the count reaches cancelAt. With cancelAt = 6,
// the sixth call returns false, and the reader takes that as a cancel, as the progress test shows.
class CountingHook : public KMoxProgressHook
{
public:
    bool OnProgress(std::int64_t position, std::int64_t size) override
    {
        ++calls;
        EXPECT_LE(position, size);
        return calls < cancelAt;
    }
    int calls = 0;
    int cancelAt = 1000;
};

} // namespace

TEST(KMoxFileOpening, ByPathKeepsThePathAndPrefersUpdateAccess)
{
    ScopedFolder folder("mox-container-open");
    folder.Write("scene.mox", SmallFile());
    const std::string path = (folder.Path() / "scene.mox").string();
    KMoxFile file;
    ASSERT_TRUE(file.OpenRead(path.c_str())) << file.LastErrorText();
    // The temp file is writable, so opening by path takes update access even though only reading
    // was asked for.
    EXPECT_TRUE(file.IsUpdateAccess());
    EXPECT_EQ(file.FullPath(), path.c_str());
    EXPECT_EQ(file.FileName(), "scene.mox");
    EXPECT_EQ(file.Directory(), folder.Path().string().c_str());
    ASSERT_TRUE(file.BeginField("A"));
    ASSERT_TRUE(file.EnterBlock());
    EXPECT_EQ(file.ReadIntField("B", 0), 6);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    // Close puts the version back to 7200 although the file said 6100, and it empties both the
    // section list and the path.
    EXPECT_EQ(file.FileVersion(), 7200);
    EXPECT_EQ(file.SectionCount(), 0);
    EXPECT_TRUE(file.FullPath().IsEmpty());
}

TEST(KMoxFileOpening, AProjectFolderOpensItsProjectFile)
{
    ScopedFolder folder("mox-container-project");
    KMoxFile file;
    // An empty folder has no Project.bin, the file the project open looks for, so the open fails
    // with FileNotOpened.
    EXPECT_FALSE(file.OpenReadProject(folder.Path().string().c_str()));
    EXPECT_EQ(file.LastError(), KMoxFileError::FileNotOpened);
    folder.Write("Project.bin", SmallFile());
    ASSERT_TRUE(file.OpenReadProject(folder.Path().string().c_str())) << file.LastErrorText();
    EXPECT_EQ(file.FileName(), "Project.bin");
    EXPECT_EQ(file.ReadIntField("A", 0), 5);
}

TEST(KMoxFileOpening, ACallerStreamNeedsAKnownAccessMode)
{
    const Bytes bytes = SmallFile();
    KMoxMemoryStream stream(bytes);
    KMoxFile file;
    // An access value outside KMoxStreamAccess is refused, and so is a null stream.
    EXPECT_FALSE(file.OpenReadStream(&stream, 4));
    EXPECT_FALSE(file.OpenReadStream(nullptr, KMoxStreamAccess::ReadOnly));
    ASSERT_TRUE(file.OpenReadStream(&stream, KMoxStreamAccess::ReadOnly));
    EXPECT_FALSE(file.IsUpdateAccess());
    EXPECT_EQ(file.ReadIntField("A", 0), 5);
    // The same object and stream can be opened again without Close; the mode passed decides
    // IsUpdateAccess.
    ASSERT_TRUE(file.OpenReadStream(&stream, KMoxStreamAccess::Update));
    EXPECT_TRUE(file.IsUpdateAccess());
}

TEST(KMoxFileOpening, TheProgressHookSeesEveryLevelAndCanCancel)
{
    const Bytes bytes = SmallFile();
    CountingHook hook;
    KMoxFile file;
    // The hook is set before opening, so the open itself reports to it.
    file.SetProgressHook(&hook);
    ASSERT_TRUE(file.OpenReadMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(file.GetProgressHook(), &hook);
    const int afterOpen = hook.calls;
    EXPECT_GE(afterOpen, 2) << "the header extension's block and section 0";
    // Allows exactly one more call. The next report, made by EnterBlock for the block of "A",
    // returns false, and the step fails as canceled.
    hook.cancelAt = afterOpen + 1;
    ASSERT_TRUE(file.BeginField("A"));
    EXPECT_FALSE(file.EnterBlock());
    EXPECT_EQ(file.LastError(), KMoxFileError::OperationCanceled);
    EXPECT_EQ(file.LastErrorText(), "Operation canceled");
}

TEST(KMoxFileOpening, SettingsOutliveClose)
{
    KMoxFile file;
    EXPECT_FALSE(file.IsCompressingArrays());
    EXPECT_EQ(file.GetCompressMinimum(), 1024);
    EXPECT_EQ(file.GetCompressLevel(), 3);
    EXPECT_EQ(file.AsciiLineWidth(), 120);
    file.SetCompressArrays(true);
    // Compression is only reported while arrays are enabled. The request itself is kept and shows
    // once SetArraysEnabled(true) is called.
    EXPECT_FALSE(file.IsCompressingArrays()) << "only with arrays enabled";
    file.SetArraysEnabled(true);
    EXPECT_TRUE(file.IsCompressingArrays());
    // Enabling arrays also widens ASCII lines from 120 to 256 characters.
    EXPECT_EQ(file.AsciiLineWidth(), 256);
    file.SetCompressMinimum(10);
    file.SetCompressLevel(9);
    // Close resets the file's state but keeps these settings.
    file.Close();
    EXPECT_TRUE(file.IsArraysEnabled());
    EXPECT_EQ(file.GetCompressMinimum(), 10);
    EXPECT_EQ(file.GetCompressLevel(), 9);
}

TEST(KMoxMemoryStreamSeek, SeeksOutsideTheBytesAreRefusedWithoutOverflow)
{
    const Bytes bytes(10, 0);
    KMoxMemoryStream stream(bytes);
    struct Case
    {
        std::int64_t offset;
        KMoxSeekOrigin origin;
        bool accepted;
    };
    // Each case checks the target position, which is origin plus offset, over 10 bytes. From End,
    // -10 lands on 0 and is taken, while -11 would be -1. INT64_MAX from End would go past the
    // int64 range, and INT64_MIN is negative from either origin, so both are refused without
    // wrapping. INT64_MAX from Begin is a position past the end, and it is accepted.
    for (const Case& c :
         {Case{INT64_MIN, KMoxSeekOrigin::Begin, false},
          Case{INT64_MIN, KMoxSeekOrigin::End, false}, Case{-11, KMoxSeekOrigin::End, false},
          Case{-10, KMoxSeekOrigin::End, true}, Case{INT64_MAX, KMoxSeekOrigin::End, false},
          Case{INT64_MAX, KMoxSeekOrigin::Begin, true}})
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.accepted) << c.offset;
}
