// moxthumb: the picture a scene file carries of its scene, as a PNG file, for desktops that
// show thumbnails (a freedesktop thumbnailer runs it) and for scripts. The picture comes from
// the header only, so a large scene costs what a small one does.

#include "ToolArguments.h"
#include "ToolDestination.h"
#include "ToolInput.h"
#include "ToolOutput.h"
#include "facts/GatherFileFacts.h"
#include "facts/ScaleThumbnail.h"
#include "io/KMoxIOStatus.h"
#include "io/KMoxObjectManager.h"
#include "platform/Platform.h"

#include <png.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

// The help text; its promise that nothing is left at OUT rests on the temporary file that main
// writes first.
constexpr const char* kUsage =
    "Usage: moxthumb [-s SIZE] [--] IN OUT\n"
    "\n"
    "Writes the picture that the scene file IN carries of its scene (the thumbnail of its\n"
    "scene information) as the PNG file OUT, scaled down to fit SIZE x SIZE pixels with its\n"
    "aspect ratio and its transparency kept; a picture that fits keeps its size. Only the\n"
    "file's header is read. IN (- for standard input) is only read, never changed; OUT - writes\n"
    "to standard output.\n"
    "\n"
    "  -s, --size SIZE   the largest side of OUT in pixels, 1 to 4096 (default 256)\n"
    "  --help            show this text\n"
    "  --version         show the version\n"
    "\n"
    "OUT is written to a temporary file beside it and renamed into place only on success, so\n"
    "it is never left half-written.\n"
    "Exit status: 0 on success, 1 when IN has no thumbnail or cannot be read or OUT cannot be\n"
    "written (message on stderr; nothing is left at OUT), 2 for a usage error.\n";

constexpr int kDefaultSize = 256;
// A larger square would never change the picture: no scene picture has a longer side.
constexpr int kLargestSize = 4096;

// in and out are the two operands in that order; size stays 256 unless -s gives another value.
struct Options
{
    std::string in, out;
    int size = kDefaultSize;
};

// Empty text when the arguments are sound.
std::string ParseArguments(const std::vector<std::string>& args, Options& options, bool& help,
                           bool& version)
{
    // Only -s and --size take a value; when one is given more than once, the last value wins.
    const moxtools::SplitArguments split = moxtools::Split(args, {"-s", "--size"});
    help = split.help;
    version = split.version;
    for (const moxtools::ToolOption& option : split.options)
    {
        if (option.name != "-s" && option.name != "--size")
            return "unrecognized option '" + option.name + "'";
        if (!option.hasValue)
            return option.name + " needs a size in pixels";
        const std::string& text = option.value;
        int size = 0;
        // from_chars refuses "+5" and an empty text, the end check refuses "256px", and the range
        // check refuses "-5", "0" and "5000".
        const auto result = std::from_chars(text.data(), text.data() + text.size(), size);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size() || size < 1 ||
            size > kLargestSize)
            return option.name + " " + text + ": the size is a whole number from 1 to " +
                   std::to_string(kLargestSize);
        options.size = size;
    }
    // Help and version skip the operand count, so "moxthumb --help" needs no IN or OUT.
    if (help || version)
        return {};
    // Too few and too many operands get different messages.
    if (split.operands.size() != 2)
        return split.operands.size() < 2 ? "expected IN and OUT"
                                         : "too many operands: expected IN and OUT";
    options.in = split.operands[0];
    options.out = split.operands[1];
    return {};
}

// Prefixes the tool name and returns 1, so main can return its result directly as the exit status.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "moxthumb: %s\n", message.c_str());
    return 1;
}

// The picture of IN, or the reason there is none.
bool ReadPicture(const std::string& in, SceneThumbnail& picture, std::string& reason)
{
    KMoxObjectManagerPtr manager(KMoxObjectManager::Create());
    if (!manager)
    {
        reason = "Out of memory";
        return false;
    }
    FileFactsSource source{in, true, nullptr, true};
    moxtools::ToolInput input;
    // When input is read into memory, source.bytes points into it, and input lives until this
    // function returns, past GatherFileFacts.
    if (moxtools::IsReadIntoMemory(in))
    {
        if (!input.Open(in))
        {
            reason = input.Failure();
            return false;
        }
        source.bytes = &input.Bytes();
    }
    FileFacts facts = GatherFileFacts(*manager, source, true);
    // An unreadable file and a file without a thumbnail give different reasons, and both end with
    // exit status 1.
    if (!facts.opened)
    {
        reason = facts.failureText.Str();
        return false;
    }
    if (!facts.thumbnail)
    {
        reason = "the file carries no thumbnail";
        return false;
    }
    // The thumbnail is moved out, since facts goes away when the function returns.
    picture = std::move(*facts.thumbnail);
    return true;
}

// The PNG bytes of the picture; empty with the reason when libpng refuses it.
std::vector<std::uint8_t> EncodePng(const SceneThumbnail& picture, std::string& reason)
{
    // libpng's simplified API reads only the fields set here, and the rest must start at zero,
    // which the value-initialization ensures.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    // Four channels are written as RGBA and keep their transparency; any other count is taken as
    // RGB.
    image.format = picture.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    std::vector<std::uint8_t> png;
    // With a null buffer, png_image_write_to_memory only reports in size how many bytes the PNG
    // needs; a row stride of 0 means the pixel rows are packed one after another.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr))
    {
        png.resize(size);
        if (!png_image_write_to_memory(&image, png.data(), &size, 0, picture.pixels.data(), 0,
                                       nullptr))
            png.clear();
        png.resize(size);
    }
    // The message libpng left in image is used first; the fallback covers a refusal that left
    // none.
    if (png.empty())
        reason = image.message[0] ? image.message : "the picture cannot be encoded";
    // Releases what libpng kept in image, on success and on failure alike.
    png_image_free(&image);
    return png;
}

// Empty text when the bytes are in the file.
std::string WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Empty text means success, so every failure below must produce a nonempty reason.
    platform::FilePtr file = platform::OpenFile(path, "wb");
    if (!file)
        return platform::ErrorText(errno);
    // fflush before the close makes a write error show up here instead of staying hidden in a
    // buffer.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fflush(file.get()) != 0)
        return platform::ErrorText(errno ? errno : EIO);
    // The pointer is taken out of FilePtr first, so fclose runs once and its result can be
    // checked; errno can be 0 after a failed write or close, and EIO is then used so the text is
    // never empty.
    std::FILE* raw = file.release();
    if (std::fclose(raw) != 0)
        return platform::ErrorText(errno ? errno : EIO);
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    bool version = false;
    if (const std::string problem =
            ParseArguments(moxtools::Arguments(argc, argv), options, help, version);
        !problem.empty())
        return moxtools::UsageError("moxthumb", problem);
    moxtools::BeginOutput();
    if (help || version)
        return moxtools::AnswerHelpOrVersion("moxthumb", kUsage, help);

    SceneThumbnail picture;
    std::string reason;
    // IN is read before OUT is touched, so a file without a thumbnail leaves nothing at OUT.
    if (!ReadPicture(options.in, picture, reason))
        return Fail(options.in + ": " + reason);
    // The picture is scaled to fit size by size and then encoded; an encoding failure also ends
    // the run before OUT is touched.
    const std::vector<std::uint8_t> png = EncodePng(ScaleThumbnail(picture, options.size), reason);
    if (png.empty())
        return Fail(options.in + ": " + reason);

    // The name that messages use for OUT.
    const std::string outName = options.out == "-" ? "standard output" : options.out;
    moxtools::Destination where;
    if (const std::string problem =
            moxtools::PlanDestination(options.out, false, "moxthumb", where);
        !problem.empty())
        return Fail("cannot write " + outName + ": " + problem);
    // The bytes go to a temporary file, and only after they are fully written does
    // CompleteDestination put them in place.
    if (!moxtools::CreateTemporary(where, reason))
        return Fail("cannot write " + outName + ": " + reason);
    std::string problem = WriteBytes(where.temporary, png);
    if (problem.empty())
        problem = moxtools::CompleteDestination(where);
    // ReleaseTemporary is told whether both the write and the completion succeeded.
    moxtools::ReleaseTemporary(where, problem.empty());
    // Output is finished before the failure message is printed; a failure there gives 1 even when
    // OUT was written.
    const bool written = moxtools::FinishOutput("moxthumb");
    if (!problem.empty())
        return Fail("cannot write " + outName + ": " + problem);
    return written ? 0 : 1;
}
