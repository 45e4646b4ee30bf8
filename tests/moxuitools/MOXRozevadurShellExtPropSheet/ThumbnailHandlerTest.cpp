// This file defines IID_IThumbnailProvider, which mingw-w64's libuuid lacks.
#include <objbase.h>

#include <initguid.h>

#include <thumbcache.h>

#include "BenchFiles.h"
#include "MoxThumbnailScenes.h"
#include "ShellExtModule.h"
#include "ShellExtTestSupport.h"
#include "WatchedStream.h"

#include "facts/GatherFileFacts.h"
#include "facts/ScaleThumbnail.h"
#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>

namespace shellext::test
{
namespace
{

using moxsdk_2012_0::SceneThumbnail;

// Owns the bitmap that GetThumbnail hands out, so every test case deletes it, even when an
// assertion leaves early.
struct Bitmap
{
    HBITMAP handle = nullptr;
    // Stays WTSAT_UNKNOWN until a successful GetThumbnail sets it.
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
    ~Bitmap()
    {
        if (handle)
            DeleteObject(handle);
    }
};

// Every test here starts with no live object in the DLL and must end that way. Each handler,
// provider and stream must therefore be released by the end of the test.
class ThumbnailHandler : public DllObjectTest
{
protected:
    static ComPtr<IInitializeWithStream> NewHandler()
    {
        // kThumbnailHandlerClassId comes from ShellExtModule.h, the same class the DLL registers.
        return NewStreamHandler(kThumbnailHandlerClassId);
    }

    // The thumbnail as Explorer asks for it: the handler initialized with the stream, then
    // GetThumbnail(maxSide).
    static HRESULT ThumbnailOf(IStream* stream, UINT maxSide, Bitmap& bitmap)
    {
        ComPtr<IInitializeWithStream> handler = NewHandler();
        ComPtr<IThumbnailProvider> provider;
        // A null stream or a handler that could not be made gives E_FAIL. This keeps that case
        // apart from the handler's own failure code.
        if (!handler || !stream)
            return E_FAIL;
        // EXPECT rather than ASSERT: a failed Initialize is recorded, and the caller still checks
        // the code that GetThumbnail returns.
        EXPECT_EQ(handler->Initialize(stream, STGM_READ), S_OK);
        EXPECT_EQ(handler->QueryInterface(IID_IThumbnailProvider, provider.PutVoid()), S_OK);
        return provider->GetThumbnail(maxSide, &bitmap.handle, &bitmap.alpha);
    }
};

// The bitmap's pixels, B, G, R, A in memory, checked to be a 32-bit DIB section whose first
// row in memory is the top row drawn.
std::vector<std::uint8_t> DibPixels(HBITMAP bitmap, int& width, int& height)
{
    DIBSECTION section{};
    // GetObjectW fills the whole DIBSECTION only for a DIB section. A device-dependent bitmap
    // reports a smaller size and fails here.
    if (GetObjectW(bitmap, sizeof section, &section) != sizeof section)
    {
        ADD_FAILURE() << "not a DIB section";
        return {};
    }
    EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
    width = section.dsBm.bmWidth;
    height = section.dsBm.bmHeight;
    const auto* bits = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
    // At 32 bits a pixel, rows are already DWORD-aligned, so rows have no padding. A 64-pixel row
    // is 256 bytes.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    // The start of the last row in memory. For 64 rows of 256 bytes, it lies 256 * 63 = 16128
    // bytes in.
    const std::uint8_t* last = bits + rowBytes * (height - 1);
    // GetPixel returns RGB, while memory holds B, G, R. If the first bytes in memory match the
    // top-left pixel and the last row matches the bottom-left pixel, the bitmap is top-down.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(bits[2], bits[1], bits[0])) << "rows bottom to top";
    EXPECT_EQ(GetPixel(dc, 0, height - 1), RGB(last[2], last[1], last[0])) << "rows bottom to top";
    SelectObject(dc, previous);
    DeleteDC(dc);
    return std::vector<std::uint8_t>(bits, bits + rowBytes * height);
}

// What the bitmap must hold for the picture: B, G, R and opaque alpha for RGB; for RGBA the
// colours premultiplied by alpha.
std::vector<std::uint8_t> ExpectedDib(const SceneThumbnail& picture)
{
    std::vector<std::uint8_t> dib;
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    for (size_t i = 0; i < count; ++i)
    {
        const std::uint8_t* p = &picture.pixels[i * picture.channels];
        // RGB pictures count as fully opaque, so their colours pass unchanged and alpha is 255.
        const int a = picture.channels == 4 ? p[3] : 255;
        auto colour = [&](std::uint8_t c)
        { return static_cast<std::uint8_t>(picture.channels == 4 ? (c * a + 127) / 255 : c); };
        dib.insert(dib.end(),
                   {colour(p[2]), colour(p[1]), colour(p[0]), static_cast<std::uint8_t>(a)});
    }
    return dib;
}

void ExpectBitmapShows(const Bitmap& bitmap, const SceneThumbnail& picture)
{
    ASSERT_NE(bitmap.handle, nullptr);
    // The alpha type must follow the channel count: ARGB for 4 channels, RGB for 3.
    EXPECT_EQ(bitmap.alpha, picture.channels == 4 ? WTSAT_ARGB : WTSAT_RGB);
    int width = 0, height = 0;
    const std::vector<std::uint8_t> pixels = DibPixels(bitmap.handle, width, height);
    // ASSERT in this helper only returns from it, which avoids comparing pixels of different
    // sizes.
    ASSERT_EQ(width, picture.width);
    ASSERT_EQ(height, picture.height);
    EXPECT_TRUE(pixels == ExpectedDib(picture)) << "the bitmap's pixels differ from the picture";
}

std::wstring WriteScene(const std::wstring& name, const moxtest::ThumbnailBlock* block)
{
    const std::wstring path = WorkDir() + L"\\" + name + L".mox";
    // With a null block, the file is the one the failure test uses for its "no scene information"
    // case.
    moxtest::WriteThumbnailScene(Narrow(path), moxtest::Encoding::Binary, block);
    return path;
}

SceneThumbnail Picture(int width, int height, int channels)
{
    return SceneThumbnail{width, height, channels,
                          moxtest::PatternPicture(width, height, channels)};
}

struct PictureCase
{
    const char* name;
    int format;   // 0 RGB, 1 RGBA
    // For a negative sizeCode, the custom size is taken from width and height.
    int sizeCode; // 64, 128, -1 custom
    int width, height;
    UINT maxSide;
};

const PictureCase kPictureCases[] = {
    {"rgb_64", 0, 64, 64, 64, 256},
    {"rgba_128", 1, 128, 128, 128, 256},
    {"rgb_custom_200x150", 0, -1, 200, 150, 256},
    {"rgba_128_exactly_fitting", 1, 128, 128, 128, 128},
    {"rgb_64_downscaled", 0, 64, 64, 64, 48},
    {"rgba_128_downscaled", 1, 128, 128, 128, 32},
    {"rgb_custom_200x150_downscaled", 0, -1, 200, 150, 96},
    {"rgba_custom_30x90_downscaled", 1, -1, 30, 90, 40},
};

// Each case writes a scene with the picture, asks for a thumbnail at maxSide, and compares the
// result with the picture. A picture is unchanged when it fits, and otherwise scaled by the same
// ScaleThumbnail the library uses.
TEST_F(ThumbnailHandler, TheBitmapShowsThePictureFittedIntoTheSizeAsked)
{
    for (const PictureCase& c : kPictureCases)
    {
        SCOPED_TRACE(c.name);
        const int channels = c.format == 0 ? 3 : 4;
        const SceneThumbnail picture = Picture(c.width, c.height, channels);
        moxtest::ThumbnailBlock block;
        block.format = c.format;
        block.sizeCode = c.sizeCode;
        if (c.sizeCode < 0)
        {
            block.customWidth = c.width;
            block.customHeight = c.height;
        }
        block.data = picture.pixels;
        const std::wstring path = WriteScene(Widen(c.name), &block);
        auto counts = std::make_shared<StreamCounts>();
        Bitmap bitmap;
        ASSERT_EQ(ThumbnailOf(WatchedFileStream(path, counts).Get(), c.maxSide, bitmap), S_OK);
        // Both sides are compared with <=. So 128x128 at maxSide 128 stays unchanged, while
        // 200x150 at 96, or 30x90 at 40 (only the height is too large), is scaled.
        const bool fits =
            static_cast<UINT>(c.width) <= c.maxSide && static_cast<UINT>(c.height) <= c.maxSide;
        const SceneThumbnail expected =
            fits ? picture : moxsdk_2012_0::ScaleThumbnail(picture, static_cast<int>(c.maxSide));
        // Checks the expected size itself, so a ScaleThumbnail that overshoots maxSide fails here
        // rather than passing by matching the handler.
        EXPECT_LE(static_cast<UINT>(expected.width), c.maxSide);
        EXPECT_LE(static_cast<UINT>(expected.height), c.maxSide);
        ExpectBitmapShows(bitmap, expected);
        // Making a thumbnail must never write to the file's stream.
        EXPECT_EQ(counts->writeCalls, 0u);
    }
}

TEST_F(ThumbnailHandler, ShortImageDataIsCompletedWithZeroBytes)
{
    SceneThumbnail picture = Picture(64, 64, 3);
    moxtest::ThumbnailBlock block;
    // Keeps a third of the 12288 bytes, 4096. The block keeps its default format and size, which
    // the expectation treats as 64x64 RGB, so the remaining pixels must come out as zero.
    block.data.assign(picture.pixels.begin(), picture.pixels.begin() + picture.pixels.size() / 3);
    std::fill(picture.pixels.begin() + static_cast<std::ptrdiff_t>(block.data.size()),
              picture.pixels.end(), 0);
    Bitmap bitmap;
    ASSERT_EQ(ThumbnailOf(WatchedFileStream(WriteScene(L"short", &block)).Get(), 256, bitmap),
              S_OK);
    ExpectBitmapShows(bitmap, picture);
}

TEST_F(ThumbnailHandler, TheSamplesShowThePictureTheirFactsHold)
{
    moxsdk_2012_0::KMoxObjectManagerPtr manager{moxsdk_2012_0::KMoxObjectManager::Create()};
    for (const wchar_t* name :
         {L"scene-v7-binary.mox", L"scene-v7-ascii.mox", L"scene-v6-summary.mox"})
    {
        SCOPED_TRACE(Narrow(name));
        const std::wstring path = ExamplePath(name);
        // The facts are gathered from the file by the library directly. The handler's bitmap must
        // then show the same picture for binary and ASCII version 7 files and for a version 6 file
        // with a summary.
        moxsdk_2012_0::FileFactsSource source{Narrow(path), true, nullptr, true};
        const auto facts = moxsdk_2012_0::GatherFileFacts(*manager, source, true);
        ASSERT_TRUE(facts.thumbnail);
        Bitmap bitmap;
        ASSERT_EQ(ThumbnailOf(WatchedFileStream(path).Get(), 256, bitmap), S_OK);
        ExpectBitmapShows(bitmap, *facts.thumbnail);
    }
}

TEST_F(ThumbnailHandler, FilesWithoutAPictureAndFailingStreamsGiveTheFailureCode)
{
    moxtest::ThumbnailBlock block;
    block.data = moxtest::PatternPicture(64, 64, 3);
    // A scene that does have a picture. The failing streams below serve its bytes, so only the
    // forced read failure keeps the thumbnail from being made.
    const std::string withPicture = ReadFileBytes(WriteScene(L"failing", &block));
    ASSERT_FALSE(withPicture.empty());
    struct Case
    {
        const char* name;
        ComPtr<IStream> stream;
    };
    // Read failures are placed at the first byte, at byte 100, half way and at the last byte. Each
    // must give WTS_E_FAILEDEXTRACTION and hand out no bitmap.
    Case cases[] = {
        {"no scene information", WatchedFileStream(WriteScene(L"no-picture", nullptr))},
        {"no picture", WatchedFileStream(FixturePath(L"scene-v71.mox"))},
        {"damaged file", WatchedFileStream(ExamplePath(L"damaged.mox"))},
        {"empty stream", WatchedBytesStream("")},
        {"reads fail at once", WatchedBytesStream(withPicture, nullptr, {0})},
        {"reads fail in the header", WatchedBytesStream(withPicture, nullptr, {100})},
        {"reads fail half way", WatchedBytesStream(withPicture, nullptr, {withPicture.size() / 2})},
        {"reads fail at the end",
         WatchedBytesStream(withPicture, nullptr, {withPicture.size() - 1})},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bitmap bitmap;
        EXPECT_EQ(ThumbnailOf(c.stream.Get(), 256, bitmap), WTS_E_FAILEDEXTRACTION);
        EXPECT_EQ(bitmap.handle, nullptr);
    }
}

TEST_F(ThumbnailHandler, RefusesWritingCallsOutOfOrderAndBadArguments)
{
    ComPtr<IInitializeWithStream> handler = NewHandler();
    ASSERT_TRUE(handler);
    ComPtr<IThumbnailProvider> provider;
    ASSERT_EQ(handler->QueryInterface(IID_IThumbnailProvider, provider.PutVoid()), S_OK);
    HBITMAP bitmap = nullptr;
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
    // GetThumbnail before Initialize is refused.
    EXPECT_EQ(provider->GetThumbnail(256, &bitmap, &alpha), E_UNEXPECTED);
    const std::wstring sample = ExamplePath(L"scene-v7-binary.mox");
    // A stream opened for writing is refused. This refusal and the null stream below do not count
    // as initialization, so the later STGM_READ call succeeds.
    EXPECT_EQ(handler->Initialize(WatchedFileStream(sample).Get(), STGM_READWRITE),
              STG_E_ACCESSDENIED);
    EXPECT_EQ(handler->Initialize(nullptr, STGM_READ), E_INVALIDARG);
    EXPECT_EQ(handler->Initialize(WatchedFileStream(sample).Get(), STGM_READ), S_OK);
    // A second Initialize is refused even with a valid stream.
    EXPECT_EQ(handler->Initialize(WatchedFileStream(sample).Get(), STGM_READ),
              HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED));
    EXPECT_EQ(provider->GetThumbnail(0, &bitmap, &alpha), E_INVALIDARG);
    EXPECT_EQ(provider->GetThumbnail(256, nullptr, &alpha), E_POINTER);
    EXPECT_EQ(provider->GetThumbnail(256, &bitmap, nullptr), E_POINTER);
    // None of the refused calls set the output bitmap.
    EXPECT_EQ(bitmap, nullptr);
    Bitmap one;
    // A limit of 1 still gives a 1x1 bitmap, since each side is kept at one pixel at least.
    EXPECT_EQ(provider->GetThumbnail(1, &one.handle, &one.alpha), S_OK);
    int width = 0, height = 0;
    DibPixels(one.handle, width, height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
}

// Explorer asks for every file of a folder: a scene of 1 GB must cost what one of 1 MB does.
// Both handlers read the same header road; what they ask of the stream is counted.
TEST_F(ThumbnailHandler, ALargeSceneCostsWhatASmallOneCosts)
{
    const std::vector<std::uint8_t> sample = []
    {
        const std::string bytes = ReadFileBytes(ExamplePath(L"scene-v7-binary.mox"));
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }();
    ASSERT_FALSE(sample.empty());
    // 1 MiB and 1 GiB, so the large file is 1024 times the small one.
    const std::uint64_t sizes[] = {std::uint64_t{1} << 20, std::uint64_t{1} << 30};
    StreamCounts counted[2];
    for (int i = 0; i < 2; ++i)
    {
        const std::filesystem::path path =
            std::filesystem::path(WorkDir()) / (i == 0 ? "grown-1MB.mox" : "grown-1GB.mox");
        ASSERT_TRUE(moxbench::WriteWithBulkObjects(sample, sizes[i], path)) << path.string();
        // One counter for both streams, so the counts cover the thumbnail handler and the property
        // handler together.
        auto counts = std::make_shared<StreamCounts>();
        Bitmap bitmap;
        EXPECT_EQ(ThumbnailOf(WatchedFileStream(path.wstring(), counts).Get(), 256, bitmap), S_OK);
        ComPtr<IStream> stream = WatchedFileStream(path.wstring(), counts);
        ComPtr<IInitializeWithStream> properties;
        ComPtr<IClassFactory> factory;
        // The property handler is made through the DLL's class factory and initialized on a second
        // stream over the same file.
        ASSERT_EQ(
            Dll().getClassObject(kPropertyHandlerClassId, IID_IClassFactory, factory.PutVoid()),
            S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IInitializeWithStream, properties.PutVoid()),
                  S_OK);
        EXPECT_EQ(properties->Initialize(stream.Get(), STGM_READ), S_OK);
        // The counts are copied before the file is removed. Passing an error_code keeps a failed
        // removal from throwing.
        counted[i] = *counts;
        stream.Reset();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    // The bytes read must be equal for both sizes. The number of read calls may grow by half, so
    // 40 calls for 1 MiB would allow 60 for 1 GiB.
    EXPECT_EQ(counted[1].bytesRead, counted[0].bytesRead);
    EXPECT_LE(counted[1].readCalls, counted[0].readCalls + counted[0].readCalls / 2);
    // Both handlers together must read less than 4u << 20 = 4194304 bytes of the 1 GiB file.
    EXPECT_LT(counted[1].bytesRead, 4u << 20);
    // RecordProperty adds the counts to the test's XML report, and the printf shows them in the
    // console.
    RecordProperty("bytes_read_1MB", std::to_string(counted[0].bytesRead));
    RecordProperty("bytes_read_1GB", std::to_string(counted[1].bytesRead));
    std::printf("stream bytes read, both handlers: 1 MB scene %llu in %llu reads, 1 GB scene %llu "
                "in %llu reads\n",
                static_cast<unsigned long long>(counted[0].bytesRead),
                static_cast<unsigned long long>(counted[0].readCalls),
                static_cast<unsigned long long>(counted[1].bytesRead),
                static_cast<unsigned long long>(counted[1].readCalls));
}

} // namespace
} // namespace shellext::test
