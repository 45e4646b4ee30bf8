// The conversion moxconvert and Python share: the version written and the failures named.

#include "convert/SceneConversion.h"
#include "container/KMoxFileStream.h"
#include "tree/FieldTreeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

// Fixture folder taken from `MOX_TEST_FIXTURE_DIR`. It prefixes every input path and the expected
// failure texts.
const std::string kFixtures = MOX_TEST_FIXTURE_DIR;

TEST(SceneConversion, WritesAKeptVersionOrTheNearestOneAndSaysSo)
{
    // `in` is the input version and `asked` the requested one, with 0 meaning none asked. `out` is
    // the version expected to be written, and `noted` says whether a note must be produced.
    struct Case
    {
        int in, asked, out;
        bool noted;
    };
    // Example: 7000 is not kept, so it becomes 7100 with a note. 7400 drops to the highest kept,
    // 7200, and 5000 rises to the lowest, 5800. An explicit 7200 request is used as given, with no
    // note.
    for (const Case c :
         {Case{5800, 0, 5800, false}, Case{7100, 0, 7100, false}, Case{7000, 0, 7100, true},
          Case{6000, 0, 6100, true}, Case{7400, 0, 7200, true}, Case{5000, 0, 5800, true},
          Case{7000, 7200, 7200, false}})
    {
        std::string note;
        EXPECT_EQ(ConversionVersion(c.in, c.asked, note), c.out) << c.in << " " << c.asked;
        EXPECT_EQ(!note.empty(), c.noted) << c.in << ": " << note;
    }
    // Every version listed as writable must pass the check, while the unkept 7000 must fail it.
    for (const int version : WritableVersions())
        EXPECT_TRUE(IsWritableVersion(version));
    EXPECT_FALSE(IsWritableVersion(7000));
    EXPECT_EQ(WritableVersionsRefusal(),
              "the writer keeps only the versions 5800, 6100, 7100 and 7200");
}

// The top fields of the first section, without those every writing makes afresh.
std::vector<std::string> Names(FieldTreeFile& file)
{
    // If section 0 cannot be read, the expectation records the failure text and the function still
    // returns whatever names `fields` holds.
    std::vector<FieldNode> fields;
    FieldTreeFailure failure;
    EXPECT_TRUE(file.ReadSection(0, fields, failure)) << failure.text;
    std::vector<std::string> names;
    for (const FieldNode& field : fields)
        if (field.name != "FileId" && field.name != "CreationTime" && field.name != "Creator")
            names.push_back(field.name);
    return names;
}

bool Convert(const std::string& in, const std::string& out, ConversionEncoding encoding,
             std::string& failure)
{
    KMoxFileStream stream(in, "rb");
    // Opens the input as a binary stream, with an empty third argument, and stops with `failure`
    // filled if opening fails. It then picks the version with nothing asked (0), so an unkept
    // input version becomes the nearest kept one. The note from that choice is dropped, and `out`
    // is passed to `Write` twice.
    SceneConversion conversion;
    if (!conversion.Open(stream, in, "", failure))
        return false;
    std::string note;
    const int version = ConversionVersion(conversion.InputVersion(), 0, note);
    ConversionOptions options;
    options.encoding = encoding;
    return conversion.Write(out, out, options, version, failure);
}

// Converts the fixture to ASCII, then converts that result to binary. It then compares the binary
// file's section count and top-level names of the first section with the original.
TEST(SceneConversion, ARoundTripKeepsEverySection)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string ascii = (folder / "mox-conversion-a.mox").string();
    const std::string binary = (folder / "mox-conversion-b.mox").string();
    std::string failure;
    ASSERT_TRUE(Convert(kFixtures + "/scene-v71.mox", ascii, ConversionEncoding::Ascii, failure))
        << failure;
    ASSERT_TRUE(Convert(ascii, binary, ConversionEncoding::Binary, failure)) << failure;
    {
        // Closed before the files are removed, which Windows refuses for open files.
        FieldTreeFile original, back;
        FieldTreeFailure why;
        ASSERT_TRUE(original.Open(kFixtures + "/scene-v71.mox", "", why));
        ASSERT_TRUE(back.Open(binary, "", why)) << why.text;
        // Confirms that the second conversion's encoding request took effect.
        EXPECT_TRUE(back.IsBinary());
        ASSERT_EQ(back.SectionCount(), original.SectionCount());
        EXPECT_EQ(Names(original), Names(back));
    }
    std::filesystem::remove(ascii);
    std::filesystem::remove(binary);
}

TEST(SceneConversion, NamesTheFileThatFailed)
{
    const std::string written =
        (std::filesystem::temp_directory_path() / "mox-conversion-damaged.mox").string();
    std::string failure;
    EXPECT_FALSE(Convert(kFixtures + "/damaged-truncated.mox", written, ConversionEncoding::AsInput,
                         failure));
    // `rfind` with start 0 finds only a match at position 0, so this is a prefix test. The message
    // must begin with the failing input's path.
    EXPECT_EQ(failure.rfind("cannot read " + kFixtures + "/damaged-truncated.mox: ", 0), 0u)
        << failure;
    // The output path is removed in case the failed conversion left a partial file.
    std::filesystem::remove(written);
    // The folder is never created, so writing must fail. The failure text names the output path
    // this time, and `failure` is reused for it.
    const std::string out =
        (std::filesystem::temp_directory_path() / "mox-missing-folder" / "out.mox").string();
    EXPECT_FALSE(Convert(kFixtures + "/scene-v71.mox", out, ConversionEncoding::AsInput, failure));
    EXPECT_EQ(failure.rfind("cannot write " + out + ": ", 0), 0u) << failure;
}

} // namespace
