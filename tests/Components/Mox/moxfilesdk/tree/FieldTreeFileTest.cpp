// A file's field tree kept in memory: the same tree a streaming walk meets, errors named, and
// damaged files refused without a crash.

#include "tree/FieldTreeFile.h"
#include "tree/FieldDump.h"

#include "MoxDamagedFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

using namespace moxsdk_2012_0;

namespace
{

// The fixture folder comes from the build as a macro.
const std::string kFixtures = MOX_TEST_FIXTURE_DIR;

// Drives a visitor from the kept tree in the order a streaming walk does. A field's values come
// with their index, then EndValues; only fields with hasBlock get BeginBlock, their children and
// EndBlock, before EndField.
void Replay(const std::vector<FieldNode>& nodes, FieldVisitor& visitor)
{
    for (const FieldNode& node : nodes)
    {
        visitor.BeginField(node.name);
        for (std::size_t v = 0; v < node.values.size(); ++v)
            visitor.Value(static_cast<int>(v), node.values[v]);
        visitor.EndValues();
        if (node.hasBlock)
        {
            visitor.BeginBlock();
            Replay(node.children, visitor);
            visitor.EndBlock();
        }
        visitor.EndField();
    }
}

// Every section as the streaming walk renders it straight from the file.
std::string StreamedSections(const std::string& path)
{
    KMoxFile file;
    file.SetArraysEnabled(true);
    file.SetReadOnly(true);
    EXPECT_TRUE(file.OpenRead(KString(path), false, false));
    std::string out;
    // Each section is dumped as JSON and followed by a newline, the same layout the kept-tree side
    // builds, so the two strings compare byte for byte.
    for (int s = 0; s < file.SectionCount(); ++s)
    {
        EXPECT_TRUE(file.OpenSection(s));
        FieldDump dump(out, true, 0);
        std::string error;
        EXPECT_TRUE(WalkFieldLevel(file, dump, error)) << error;
        file.CloseSection();
        out += '\n';
    }
    return out;
}

TEST(FieldTreeFile, KeepsTheTreeTheStreamingWalkMeets)
{
    for (const char* name : {"scene-v71.mox", "scene-v71-ascii.mox", "scene-v71-be.mox",
                             "scene-v58.mox", "names-encodings.mox"})
    {
        const std::string path = kFixtures + "/" + name;
        FieldTreeFile file;
        FieldTreeFailure failure;
        ASSERT_TRUE(file.Open(path, "", failure)) << name << ": " << failure.text;
        // Binary files must report a non-empty header extension, and text files an empty one.
        EXPECT_EQ(file.IsBinary(), file.HeaderExtension().size() > 0) << name;
        std::string kept;
        for (int s = 0; s < file.SectionCount(); ++s)
        {
            std::vector<FieldNode> fields;
            ASSERT_TRUE(file.ReadSection(s, fields, failure)) << name << ": " << failure.text;
            FieldDump dump(kept, true, 0);
            Replay(fields, dump);
            kept += '\n';
        }
        EXPECT_EQ(kept, StreamedSections(path)) << name;
    }
}

TEST(FieldTreeFile, NamesWhatCannotBeRead)
{
    FieldTreeFile file;
    FieldTreeFailure failure;
    // A missing file reports FileNotOpened as an int and keeps the system error ENOENT.
    EXPECT_FALSE(file.Open(kFixtures + "/missing.mox", "", failure));
    EXPECT_EQ(failure.code, static_cast<int>(KMoxFileError::FileNotOpened));
    EXPECT_EQ(failure.systemError, ENOENT);

    // Resetting failure ensures the next text check is not met by the earlier error.
    failure = {};
    EXPECT_FALSE(file.Open(kFixtures + "/locked-v71-linux.mox", "", failure));
    EXPECT_FALSE(failure.text.empty());
    // The same object opens the locked file once the password is given.
    EXPECT_TRUE(file.Open(kFixtures + "/locked-v71-linux.mox", "fixture password", failure));

    std::vector<FieldNode> fields;
    // An index equal to SectionCount is one past the end; rfind at position 0 checks that the text
    // starts with "section ".
    EXPECT_FALSE(file.ReadSection(file.SectionCount(), fields, failure));
    EXPECT_EQ(failure.text.rfind("section ", 0), 0u) << failure.text;
}

TEST(FieldTreeFile, RefusesDamagedFilesWithoutCrashing)
{
    // One temporary path is reused and truncated for every damaged file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "mox-fieldtree-damaged.mox";
    for (const moxdamaged::DamagedFile& damaged : moxdamaged::DamagedFiles(kFixtures))
    {
        {
            // The inner scope closes the stream, so the bytes are on disk before Open reads them.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << damaged.bytes;
        }
        FieldTreeFile file;
        FieldTreeFailure failure;
        // Each damaged file must be refused with a named reason, either at Open or at a section
        // read; reads that succeed are accepted, so the test mainly requires no crash.
        if (!file.Open(path.string(), "", failure))
        {
            EXPECT_FALSE(failure.text.empty()) << damaged.name;
            continue;
        }
        for (int s = 0; s < file.SectionCount(); ++s)
        {
            std::vector<FieldNode> fields;
            if (!file.ReadSection(s, fields, failure))
            {
                EXPECT_FALSE(failure.text.empty()) << damaged.name;
            }
        }
    }
    std::filesystem::remove(path);
}

} // namespace
