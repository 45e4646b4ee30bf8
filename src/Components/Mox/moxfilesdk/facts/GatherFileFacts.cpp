/*
 * Opens one scene file through an importer set up like the property page and copies what the
 * importer reports into a FileFacts value. GatherFileFacts chooses stream or path initialisation
 * from the source. On failure it records only the status, plus the header facts when the file
 * stayed locked by its password. On success it runs GatherHeader, GatherScene and GatherTakes in
 * that order. Caller streams are wrapped so that no write reaches them, and all text from the file
 * passes through FileTextAsUtf8 before it is stored.
 */
#include "facts/GatherFileFacts.h"

#include "container/KMoxMemoryStream.h"
#include "core/KMoxContentCounts.h"
#include "core/KMoxDocumentInfo.h"
#include "core/KMoxHeaderInfo.h"
#include "core/KMoxTakeSummary.h"
#include "core/KMoxThumbnail.h"
#include "facts/InformationReport.h"
#include "io/KMoxImporter.h"
#include "platform/Platform.h"

#include <algorithm>
#include <array>
#include <memory>

namespace moxsdk_2012_0
{
namespace
{
struct ImporterDeleter
{
    // Releases the importer through Destroy rather than delete, so every return path of
    // GatherFileFacts frees it.
    void operator()(KMoxImporter* importer) const
    {
        if (importer)
            importer->Destroy(false, false);
    }
};
using ImporterPtr = std::unique_ptr<KMoxImporter, ImporterDeleter>;

// The importer owns the stream it reads; this one reads the caller's stream and refuses every
// write, so gathering can never change what it was handed.
class BorrowedReadOnlyStream final : public KMoxStream
{
public:
    explicit BorrowedReadOnlyStream(KMoxStream& stream) : stream_(stream) {}

    std::size_t Read(void* buffer, std::size_t size) override { return stream_.Read(buffer, size); }
    // Reports that nothing was written and latches an error that HasError reports from then on; an
    // empty write does not count as refused.
    std::size_t Write(const void*, std::size_t size) override
    {
        if (size > 0)
            writeRefused_ = true;
        return 0;
    }
    bool Seek(std::int64_t offset, KMoxSeekOrigin origin) override
    {
        return stream_.Seek(offset, origin);
    }
    std::int64_t Tell() override { return stream_.Tell(); }
    bool HasError() const override { return writeRefused_ || stream_.HasError(); }
    bool AtEnd() const override { return stream_.AtEnd(); }
    std::int64_t Size() override { return stream_.Size(); }

private:
    KMoxStream& stream_;
    bool writeRefused_ = false;
};

// Called only when stream or bytes is set; a stream takes precedence over bytes.
std::unique_ptr<KMoxStream> SourceStream(const FileFactsSource& source)
{
    if (source.stream)
        return std::make_unique<BorrowedReadOnlyStream>(*source.stream);
    return std::make_unique<KMoxMemoryStream>(std::span<const std::uint8_t>(*source.bytes));
}

void GatherHeader(FileFacts& facts, KMoxImporter& importer)
{
    importer.QueryFileVersion(facts.version[0], facts.version[1], facts.version[2]);
    if (const KMoxHeaderInfo* header = importer.QueryHeaderInfo())
    {
        facts.creator = FileTextAsUtf8(header->creator);
        facts.customWriter = header->customWriter;
        facts.encrypted = header->encrypted;
        // A year of zero or less counts as no creation time.
        if (header->creationTime.year > 0)
            facts.creationTime = header->creationTime;
    }
}

void GatherScene(FileFacts& facts, KMoxImporter& importer)
{
    // These starting values are stored only when the query succeeds, so they never reach the facts
    // on their own.
    FileFactsAxisAndUnit axisAndUnit{KMoxAxisConvention::AxisZUpRightHanded,
                                     KMoxLengthUnit(1.0, 1.0)};
    if (importer.QueryAxisAndUnit(&axisAndUnit.axis, &axisAndUnit.unit))
        facts.axisAndUnit = axisAndUnit;
    TimeMode mode = 0;
    if (importer.QueryTimeMode(&mode))
        facts.timeMode = mode;
    const KMoxContentCounts& counts = importer.GetContentCounts();
    // The list is always created, so an empty list means there are no items. An item that ItemAt
    // cannot give is skipped, so the list can be shorter than ItemCount.
    facts.content.emplace();
    facts.content->reserve(static_cast<std::size_t>(counts.ItemCount()));
    std::string_view name;
    for (int i = 0; i < counts.ItemCount(); ++i)
    {
        int count = 0;
        if (counts.ItemAt(i, name, count))
            facts.content->push_back({FileTextAsUtf8(name), count});
    }
}

// The reader has already cut or zero-filled "ImageData" to the buffer's size, so the buffer
// is always the whole picture.
std::optional<SceneThumbnail> PictureOf(const KMoxThumbnail* thumbnail, bool withPixels)
{
    if (!thumbnail || thumbnail->GetSizeInBytes() == 0)
        return std::nullopt;
    SceneThumbnail picture;
    picture.width = thumbnail->GetWidth();
    picture.height = thumbnail->GetHeight();
    picture.channels = thumbnail->GetBytesPerPixel();
    // The sizes are multiplied as size_t. A 64x48 picture with 3 bytes per pixel must report
    // exactly 9216 bytes; any other size gives no thumbnail.
    if (static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) *
            static_cast<std::size_t>(picture.channels) !=
        thumbnail->GetSizeInBytes())
        return std::nullopt;
    if (withPixels)
    {
        const std::span<const std::uint8_t> image = thumbnail->GetImage();
        picture.pixels.assign(image.begin(), image.end());
    }
    return picture;
}

void GatherTakes(FileFacts& facts, KMoxImporter& importer, bool withPixels)
{
    facts.takeCount = importer.GetTakeCount();
    // The max keeps a negative count from reaching reserve; the loop then does not run.
    facts.takes.reserve(static_cast<std::size_t>(std::max(facts.takeCount, 0)));
    for (int i = 0; i < facts.takeCount; ++i)
    {
        const KMoxTakeSummary* take = importer.GetTakeSummary(i);
        if (!take)
        {
            // An empty entry keeps each vector index equal to its take number.
            facts.takes.emplace_back();
            continue;
        }
        facts.takes.push_back(FileFactsTake{FileTextAsUtf8(take->name),
                                            FileTextAsUtf8(take->description), take->localTimeSpan,
                                            take->referenceTimeSpan});
    }
    const KString current = importer.GetCurrentTakeName();
    // An empty name leaves currentTake unset.
    if (!current.IsEmpty())
        facts.currentTake = FileTextAsUtf8(current);
    if (const KMoxDocumentInfo* info = importer.GetSceneInfo())
    {
        facts.sceneInfo =
            FileFactsSceneInfo{FileTextAsUtf8(info->title),    FileTextAsUtf8(info->subject),
                               FileTextAsUtf8(info->author),   FileTextAsUtf8(info->keywords),
                               FileTextAsUtf8(info->revision), FileTextAsUtf8(info->comment)};
        // The thumbnail is only looked for inside scene information, so a file without scene
        // information has neither.
        facts.thumbnail = PictureOf(info->GetThumbnail(), withPixels);
    }
}
// The page's binary test on the first bytes of the file the importer holds open (or of the
// bytes it was given; an importer that reads by path has its file tested by path). Every read
// of the file positions itself, so reading here is harmless.
bool StartsAsBinary(KMoxImporter& importer, const FileFactsSource& source)
{
    constexpr std::size_t kTestedChars = 30;
    // Text mode may turn two bytes into one character.
    std::array<std::uint8_t, 2 * kTestedChars> raw{};
    std::span<const std::uint8_t> start;
    if (source.bytes)
        start = std::span(*source.bytes).first(std::min(raw.size(), source.bytes->size()));
    else if (KMoxStream* stream = importer.GetSourceStream(); !stream)
        return IsBinaryFile(source.utf8Path);
    else
    {
        const std::int64_t size = stream->Size();
        // A negative size reads nothing. A failed read leaves start empty, so an empty start is
        // what gets tested.
        const std::size_t n =
            size < 0 ? 0 : std::min<std::size_t>(raw.size(), static_cast<std::size_t>(size));
        if (n > 0 && stream->ReadExactAt(0, std::span(raw).first(n)))
            start = std::span(raw).first(n);
    }
    return IsBinaryFileStart(platform::TextModeStart(start, kTestedChars).c_str());
}
} // namespace

FileFacts GatherFileFacts(KMoxObjectManager& manager, const FileFactsSource& source, bool isBinary)
{
    FileFacts facts;
    ImporterPtr importer(KMoxImporter::Create(&manager, ""));
    if (!importer)
    {
        facts.failureText = "Out of memory";
        return facts;
    }
    importer->SetReadContentCounts(true);
    importer->SetReadGlobalSettings(true);
    importer->SetReadThumbnailPixels(source.picturePixels);
    // A caller's stream is always opened read-only, whatever readOnly says.
    importer->SetReadOnly(source.readOnly || source.stream);
    importer->SetPassword(source.password.c_str());
    const bool initialized = source.bytes || source.stream
                                 ? importer->InitializeFromStream(SourceStream(source))
                                 : importer->Initialize(source.utf8Path.c_str(), 0, nullptr);
    if (!initialized)
    {
        facts.failureCode = importer->GetStatus().GetCode();
        facts.failureText = importer->GetStatus().GetText();
        facts.failureSystemError = importer->GetStatus().GetSystemError();
        // Only a password failure gets the header facts; every other failure keeps status fields
        // only.
        if (importer->GetStatus().GetCodeAs<KMoxImporterStatus>() ==
            KMoxImporterStatus::PasswordError)
        {
            // Only binary files are enciphered.
            facts.binary = true;
            GatherHeader(facts, *importer);
        }
        return facts;
    }
    facts.opened = true;
    // With detectFormat set, the caller's isBinary is ignored.
    facts.binary = source.detectFormat ? StartsAsBinary(*importer, source) : isBinary;
    GatherHeader(facts, *importer);
    GatherScene(facts, *importer);
    GatherTakes(facts, *importer, source.picturePixels);
    return facts;
}

KString FileTextAsUtf8(const KString& fileText)
{
    // Valid UTF-8, plain ASCII included, is returned unchanged. Any other bytes are read as the
    // ANSI code page and converted through UTF-16.
    if (platform::IsValidUtf8(fileText.View()))
        return fileText;
    return KString(platform::Utf16ToUtf8(platform::AnsiToUtf16(fileText.View())));
}

KString FileTextAsUtf8(std::string_view fileText)
{
    if (platform::IsValidUtf8(fileText))
        return KString(fileText);
    return KString(platform::Utf16ToUtf8(platform::AnsiToUtf16(fileText)));
}

} // namespace moxsdk_2012_0
