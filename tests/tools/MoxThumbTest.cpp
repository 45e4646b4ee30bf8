// Runs moxthumb as a desktop and a script would: the PNG it writes decoded and compared with
// the picture the scene carries, its exit codes, what it leaves on disk, and the installed
// MIME type and thumbnailer at work with the real freedesktop programs.

#include "MoxThumbnailScenes.h"
#include "ToolTestSupport.h"

#include "facts/ScaleThumbnail.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;
using namespace moxtest;
using tooltest::fs::path;

namespace
{

// The PNG file's picture in its own format (RGB or RGBA, 8 bits); none when it is no PNG.
std::optional<SceneThumbnail> DecodePng(const std::string& file)
{
    // libpng's simplified API requires the version field to be set before the read begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return std::nullopt;
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Asks for 8-bit RGB or RGBA according to the file's alpha flag, so the channel count matches
    // the source picture being compared.
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    SceneThumbnail picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.channels = alpha ? 4 : 3;
    // A row stride of 0 means tightly packed rows, which matches PNG_IMAGE_SIZE: width × height ×
    // channels bytes.
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr))
    {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

bool HasProgram(const std::string& name)
{
    // command -v exits with 0 only when the name resolves to something that can be run.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Format 0 means 3 channels and any other format means 4. sizeCode -1 stores a custom width and
// height; any other sizeCode is used by PictureOf as both sides, so callers pass matching width
// and height.
ThumbnailBlock Picture(int format, int sizeCode, int width, int height)
{
    ThumbnailBlock block;
    block.format = format;
    block.sizeCode = sizeCode;
    if (sizeCode == -1)
    {
        block.customWidth = width;
        block.customHeight = height;
    }
    block.data = PatternPicture(width, height, format == 0 ? 3 : 4);
    return block;
}

// Reverses the rule Picture uses, so the expected picture always agrees with what was written.
SceneThumbnail PictureOf(const ThumbnailBlock& block)
{
    const int channels = block.format == 0 ? 3 : 4;
    const int width = block.sizeCode == -1 ? block.customWidth : block.sizeCode;
    const int height = block.sizeCode == -1 ? block.customHeight : block.sizeCode;
    return SceneThumbnail{width, height, channels, block.data};
}

class MoxThumb : public tooltest::ToolTest
{
protected:
    // A scene carrying the picture (none: a scene without one).
    std::string Scene(const std::string& name, const ThumbnailBlock* block,
                      Encoding encoding = Encoding::Binary) const
    {
        const std::string scene = File(name);
        WriteThumbnailScene(scene, encoding, block);
        return scene;
    }

    // The installed tree of this build (tools, MIME type, thumbnailer) in the scratch folder.
    path Install() const
    {
        // Runs cmake --install for this build into the scratch folder; a failure is recorded but
        // the test goes on.
        const path prefix = dir_ / "prefix";
        const std::string command = tooltest::Quote(MOX_CMAKE_COMMAND) + " --install " +
                                    tooltest::Quote(MOX_BUILD_DIR) + " --prefix " +
                                    tooltest::Quote(prefix.string()) + " >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return prefix;
    }
};

TEST_F(MoxThumb, PngIsThePictureFittedIntoTheSquare)
{
    // With -s, the picture is fitted into the square while keeping its aspect: 200 × 150 at 100
    // gives 100 × 75 (150 × 100 / 200), and 150 × 200 at 64 gives 48 × 64. Without -s, the size is
    // kept.
    const struct
    {
        const char* name;
        ThumbnailBlock block;
        Encoding encoding;
        std::vector<std::string> size; // the -s option, if any
        int width, height;
    } cases[] = {
        {"64 RGB at the default size", Picture(0, 64, 64, 64), Encoding::Binary, {}, 64, 64},
        {"128 RGBA at the default size", Picture(1, 128, 128, 128), Encoding::Binary, {}, 128, 128},
        {"custom 200 x 150 RGB", Picture(0, -1, 200, 150), Encoding::Binary, {}, 200, 150},
        {"custom 16 x 9 RGBA from ASCII", Picture(1, -1, 16, 9), Encoding::Ascii, {}, 16, 9},
        {"128 RGBA downscaled", Picture(1, 128, 128, 128), Encoding::Binary, {"-s", "48"}, 48, 48},
        {"64 RGB downscaled", Picture(0, 64, 64, 64), Encoding::Binary, {"--size", "32"}, 32, 32},
        {"custom 200 x 150 downscaled",
         Picture(0, -1, 200, 150),
         Encoding::Binary,
         {"-s", "100"},
         100,
         75},
        {"custom 150 x 200 RGBA downscaled",
         Picture(1, -1, 150, 200),
         Encoding::Binary,
         {"-s", "64"},
         48,
         64},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string scene = Scene("scene.mox", &c.block, c.encoding);
        const std::string png = File("scene.png");
        std::vector<std::string> args = c.size;
        args.insert(args.end(), {scene, png});
        const tooltest::ToolRun run = Tool("moxthumb", args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");
        const std::optional<SceneThumbnail> decoded = DecodePng(png);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, c.width);
        EXPECT_EQ(decoded->height, c.height);
        const SceneThumbnail picture = PictureOf(c.block);
        EXPECT_EQ(decoded->channels, picture.channels);
        // An unchanged width means no scaling and exact pixels; otherwise the expectation is
        // ScaleThumbnail at the longer side.
        if (c.width == picture.width)
            EXPECT_EQ(decoded->pixels, picture.pixels) << "kept byte for byte";
        else
            EXPECT_EQ(decoded->pixels, ScaleThumbnail(picture, std::max(c.width, c.height)).pixels);
        // Only the scene and the PNG may remain, so no temporary file is left.
        EXPECT_EQ(Listing(), (std::vector<std::string>{"scene.mox", "scene.png"}));
    }
}

TEST_F(MoxThumb, DownscalingAveragesTheCoveredPixels)
{
    // Left half opaque red, right half transparent green: each side averages to itself.
    ThumbnailBlock block;
    block.format = 1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const bool left = x < 32;
            block.data.insert(block.data.end(),
                              {std::uint8_t(left ? 200 : 0), std::uint8_t(left ? 0 : 180), 0,
                               std::uint8_t(left ? 255 : 0)});
        }
    const std::string scene = Scene("halves.mox", &block);
    ASSERT_EQ(Tool("moxthumb", {"-s", "2", scene, File("halves.png")}).exitCode, 0);
    const std::optional<SceneThumbnail> decoded = DecodePng(File("halves.png"));
    ASSERT_TRUE(decoded);
    // The right pixels are expected as all zeros even though the source holds green 180 there, so
    // the colour of fully transparent pixels is not carried into the average.
    EXPECT_EQ(decoded->pixels,
              (std::vector<std::uint8_t>{200, 0, 0, 255, 0, 0, 0, 0, 200, 0, 0, 255, 0, 0, 0, 0}));
}

TEST_F(MoxThumb, FileWithoutAPictureOrUnreadableExitsWith1AndLeavesOutAlone)
{
    const std::string none = Scene("none.mox", nullptr);
    ThumbnailBlock encoded = Picture(0, 64, 64, 64);
    // A thumbnail with encoding 1 counts as no thumbnail at all.
    encoded.encoding = 1;
    const std::string otherEncoding = Scene("encoded.mox", &encoded);
    const ThumbnailBlock block = Picture(0, 64, 64, 64);
    const std::string cut = Scene("cut.mox", &block);
    std::vector<std::uint8_t> bytes = ReadFileBytes(cut);
    // Cutting the file in half must give the corrupted-file message.
    bytes.resize(bytes.size() / 2);
    WriteFileBytes(cut, bytes);
    const std::string text = File("text.mox");
    std::ofstream(text) << "not a scene\n";
    const std::string previous = File("previous.png");
    std::ofstream(previous) << "earlier picture";

    // Each input is tried against an existing PNG and against a new path; neither may be created
    // or changed.
    const struct
    {
        std::string in;
        std::string reason;
    } cases[] = {
        {none, "the file carries no thumbnail"},
        {otherEncoding, "the file carries no thumbnail"},
        {cut, "Corrupted or invalid file."},
        {text, "the file carries no thumbnail"}, // read leniently as ASCII
        {File("missing.mox"), "No such file or directory"},
        {dir_.string(), "Is a directory"},
    };
    const std::vector<std::string> before = Listing();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.in);
        for (const std::string& out : {previous, File("new.png")})
        {
            const tooltest::ToolRun run = Tool("moxthumb", {c.in, out});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "moxthumb: " + c.in + ": " + c.reason + "\n");
            // The listing is taken once before all the runs, so any file created by a failing run
            // would show up here.
            EXPECT_EQ(Listing(), before) << "nothing new, nothing left behind";
            EXPECT_EQ(tooltest::ReadText(previous), "earlier picture");
        }
    }
}

TEST_F(MoxThumb, UsageErrorsExitWith2AndHelpAndVersionWith0)
{
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string outStart;
    } cases[] = {
        {"no operands", {}, 2, ""},
        {"only IN", {"a.mox"}, 2, ""},
        {"three operands", {"a.mox", "b.png", "c.png"}, 2, ""},
        {"size without a value", {"a.mox", "b.png", "-s"}, 2, ""},
        {"size 0", {"-s", "0", "a.mox", "b.png"}, 2, ""},
        {"size beyond 4096", {"-s", "4097", "a.mox", "b.png"}, 2, ""},
        {"size that is no number", {"--size", "12px", "a.mox", "b.png"}, 2, ""},
        {"unknown option", {"--quality", "a.mox", "b.png"}, 2, ""},
        {"help", {"--help"}, 0, "Usage: moxthumb"},
        {"version", {"--version"}, 0, "moxthumb (MOX tools) "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const tooltest::ToolRun run = Tool("moxthumb", c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << run.out;
        if (c.exitCode == 2)
        {
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(run.err.starts_with("moxthumb: ")) << run.err;
            EXPECT_TRUE(run.err.ends_with("\nTry 'moxthumb --help' for more information.\n"))
                << run.err;
        }
        else
            EXPECT_EQ(run.err, "");
    }
    // No usage error may create anything, so the scratch folder stays empty.
    EXPECT_EQ(Listing(), std::vector<std::string>{});
}

TEST_F(MoxThumb, OutIsReplacedWholeOrWrittenToStandardOutput)
{
    const ThumbnailBlock block = Picture(1, 128, 128, 128);
    const std::string scene = Scene("scene.mox", &block);
    const std::string png = File("scene.png");
    std::ofstream(png) << "old";
    ASSERT_EQ(Tool("moxthumb", {scene, png}).exitCode, 0);
    const std::optional<SceneThumbnail> replaced = DecodePng(png);
    ASSERT_TRUE(replaced);
    // A 128 RGBA picture at the default size is written unscaled, so its pixels equal the block
    // data.
    EXPECT_EQ(replaced->pixels, block.data);

    const std::string piped = File("piped.png");
    // "-" for both operands reads the scene from standard input and writes the PNG to standard
    // output, which is redirected into piped.png.
    const tooltest::ToolRun run =
        Tool("moxthumb", {"-", "-"}, tooltest::Redirect{scene, piped, {}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(tooltest::ReadText(piped), tooltest::ReadText(png))
        << "standard input and output give the same PNG";

    const tooltest::ToolRun missingFolder = Tool("moxthumb", {scene, File("no/such/folder.png")});
    EXPECT_EQ(missingFolder.exitCode, 1);
    // Only the prefix is checked, because the system's error text follows it.
    EXPECT_EQ(
        missingFolder.err.rfind("moxthumb: cannot write " + File("no/such/folder.png") + ": ", 0),
        0u)
        << missingFolder.err;
    // The failed write must not leave a partial file or a temporary file behind.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"piped.png", "scene.mox", "scene.png"}));
}

TEST_F(MoxThumb, InstalledThumbnailerRunsAsADesktopRunsIt)
{
    const path prefix = Install();
    std::ifstream entry(prefix / "share" / "thumbnailers" / "moxthumb.thumbnailer");
    ASSERT_TRUE(entry) << "installed thumbnailer";
    std::map<std::string, std::string> keys;
    // Each line holding '=' is split at its first '='; section headers and other lines are
    // skipped.
    for (std::string line; std::getline(entry, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    // The value keeps the trailing ';' that ends a key-file list.
    EXPECT_EQ(keys["MimeType"], "model/x-mox;");
    ASSERT_TRUE(tooltest::fs::exists(prefix / "bin" / keys["TryExec"]));

    // As the desktop does: the Exec line split into words, each field code replaced by one
    // argument (so a name with blanks or quotes stays one argument), no shell in between.
    const ThumbnailBlock block = Picture(1, 128, 128, 128);
    // An apostrophe, blanks and $HOME in the names would break if anything split them or expanded
    // them through a shell.
    const std::string scene = Scene("it's a scene.mox", &block);
    const std::string out = File("thumbnail $HOME.png");
    std::istringstream words(keys["Exec"]);
    // The installed bin folder comes first in PATH, so the program named by Exec resolves to this
    // build's tool.
    std::string command = "PATH=" + tooltest::Quote((prefix / "bin").string()) + ":\"$PATH\"";
    for (std::string word; words >> word;)
    {
        const std::map<std::string, std::string> fields = {
            {"%s", "64"}, {"%i", scene}, {"%o", out}, {"%u", "file://" + scene}};
        const auto field = fields.find(word);
        // Every word, substituted or not, is quoted on its own, so each stays one argument.
        command += " " + tooltest::Quote(field != fields.end() ? field->second : word);
    }
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::optional<SceneThumbnail> decoded = DecodePng(out);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 64);
    EXPECT_EQ(decoded->channels, 4);
    // The 128 picture must come out as ScaleThumbnail's 64-pixel version of it.
    EXPECT_EQ(decoded->pixels, ScaleThumbnail(PictureOf(block), 64).pixels);
}

TEST_F(MoxThumb, InstalledMimeTypeIsFoundByContent)
{
    // Without these programs there is nothing to query, so the test is skipped rather than failed.
    if (!HasProgram("update-mime-database") || !HasProgram("gio"))
        GTEST_SKIP() << "update-mime-database or gio is not installed";
    const path prefix = Install();
    // A private data folder holding only this MIME package: nothing else can decide.
    const path data = dir_ / "data";
    tooltest::fs::create_directories(data / "mime" / "packages");
    tooltest::fs::copy_file(prefix / "share" / "mime" / "packages" / "mox.xml",
                            data / "mime" / "packages" / "mox.xml");
    // XDG_DATA_HOME points at a folder that does not exist, so no user MIME database can take
    // part.
    const std::string environment = "XDG_DATA_DIRS=" + tooltest::Quote(data.string()) +
                                    " XDG_DATA_HOME=" + tooltest::Quote((dir_ / "home").string());
    ASSERT_EQ(std::system(("update-mime-database " + tooltest::Quote((data / "mime").string()) +
                           " >/dev/null 2>&1")
                              .c_str()),
              0);

    // No extension, so only the content can tell (the writer adds one; it is taken away).
    const auto withoutExtension = [&](const std::string& name, Encoding encoding)
    {
        const ThumbnailBlock block = Picture(0, 64, 64, 64);
        // The ASCII scene is written without a picture; only the content type is being tested.
        const std::string scene =
            Scene(name + ".mox", encoding == Encoding::Binary ? &block : nullptr, encoding);
        // Renaming drops the .mox suffix.
        tooltest::fs::rename(scene, File(name));
        return File(name);
    };
    const std::string binary = withoutExtension("binary-scene", Encoding::Binary);
    const std::string ascii = withoutExtension("ascii-scene", Encoding::Ascii);
    const std::string other = File("other");
    // A text file that starts with a comment but is no scene must not be matched.
    std::ofstream(other) << "; a comment, but no scene\n";
    const auto typeOf = [&](const std::string& command, const std::string& file)
    {
        const std::string output = File("type.txt");
        // The command's exit status is ignored; only the text it writes to the output file is
        // compared.
        std::system((environment + " " + command + " " + tooltest::Quote(file) + " >" +
                     tooltest::Quote(output) + " 2>/dev/null")
                        .c_str());
        return tooltest::ReadText(output);
    };
    for (const std::string& scene : {binary, ascii})
    {
        SCOPED_TRACE(scene);
        EXPECT_NE(typeOf("gio info -a standard::content-type", scene)
                      .find("standard::content-type: model/x-mox\n"),
                  std::string::npos);
        if (HasProgram("xdg-mime"))
        {
            // XDG_CURRENT_DESKTOP=GNOME makes xdg-mime take its GNOME route, so it answers from
            // the same private database.
            EXPECT_EQ(typeOf("XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype", scene),
                      "model/x-mox\n");
        }
    }
    // The non-scene file must not be given the scene's MIME type.
    EXPECT_EQ(typeOf("gio info -a standard::content-type", other).find("model/x-mox"),
              std::string::npos);
}

} // namespace
