/*
 * Reads and writes the header-level parts of a scene file: the document information with its
 * thumbnail, the list of takes, the per-kind content counts, and the summary section that gathers
 * them. ReadSummary scans the file's sections from the last one back for a "Summary" field, then
 * hands off to ReadSceneInfo and ReadTakes. ReadFileOptions collects similar facts by scanning the
 * level's own fields instead. The counts and flags go into the Context's settings under
 * KMoxNativeReaderOptions keys, and AppendSummary reads them back to write a new summary section.
 * kSummaryCounts fixes the counted kinds and their order for both directions.
 */
#include "readers/internal/KMoxHeaderSections.h"

#include "container/KMoxFile.h"
#include "core/KMoxContentCounts.h"
#include "core/KMoxDocumentInfo.h"
#include "core/KMoxTakeSummary.h"
#include "core/KMoxThumbnail.h"
#include "io/KMoxIOSettings.h"
#include "io/KMoxNativeReaderOptions.h"
#include "io/KMoxObjectManager.h"
#include "platform/Platform.h"
#include "readers/KMoxPropertyBlock.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace moxsdk_2012_0
{

namespace headersections
{
namespace
{
PropertyBlockDialect Dialect(const Context& context)
{
    // Version6 lets ReadPropertyBlock fall back to "Properties60" blocks and honour their 'N' skip
    // flag; Version7 reads only "Properties70".
    return context.version6Properties ? PropertyBlockDialect::Version6
                                      : PropertyBlockDialect::Version7;
}

TimeSpan ReadTimeSpanField(KMoxFile& file, const char* name)
{
    // An absent field leaves the span default-constructed. The two times are read start first, the
    // order WriteTimeSpanField writes them.
    TimeSpan span;
    if (file.BeginField(name))
    {
        span.start = file.NextTime();
        span.stop = file.NextTime();
        file.EndField();
    }
    return span;
}

// Windows opens its devices under these names in any folder and with any extension; "CON"
// would wait for console input.
bool IsWindowsDeviceName(std::string_view part)
{
    // Only the text before the first dot counts, with trailing blanks trimmed: "com1.txt" gives
    // "COM1" and "CON  .log" gives "CON". An all-blank stem becomes empty and matches nothing.
    const std::string_view stem = part.substr(0, part.find('.'));
    const size_t end = stem.find_last_not_of(' ');
    std::string upper(stem.substr(0, end == std::string_view::npos ? 0 : end + 1));
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
        upper == "CONOUT$")
        return true;
    // COM and LPT match only with exactly one digit after them: "LPT1" matches, while "COM10" and
    // "COM" do not.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '0' && upper[3] <= '9';
}

// A take file must stay inside the main file's folder: a scene from a stranger must not make
// the reader open files elsewhere on the machine.
bool ResolveTakeFile(const KString& mainFolder, const KString& name, std::string& path)
{
    // Rejects an empty name, an empty main folder and embedded zero bytes. On success, path holds
    // the main folder, one separator if the folder lacks one, then the name unchanged.
    const std::string_view text = name.View();
    if (text.empty() || mainFolder.IsEmpty() || text.find('\0') != std::string_view::npos)
        return false;
    // A colon anywhere is a drive letter or, on Windows, a stream of another file.
    if (text[0] == '/' || text[0] == '\\' || text.find(':') != std::string_view::npos)
        return false;
    // Splits the name at every '/' or '\\' and checks each part. The bound start <= size lets a
    // trailing separator yield one last empty part, and start = size + 1 ends the loop. Example:
    // "takes/a.mox" checks "takes", then "a.mox".
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t end = std::min(text.find_first_of("/\\", start), text.size());
        // Windows drops trailing dots and blanks from names: ".. " is ".." there.
        const std::string_view part = text.substr(start, end - start);
        // A part made only of dots and blanks with at least two dots is refused: "..", ".. " and
        // "..." fail. A single "." and an empty part (from "a//b") pass.
        if (part.find_first_not_of(". ") == std::string_view::npos &&
            std::count(part.begin(), part.end(), '.') >= 2)
            return false;
        if (IsWindowsDeviceName(part))
            return false;
        start = end + 1;
    }
    path = std::string(mainFolder.View());
    // mainFolder was checked to be non-empty above, so path is not empty and back() is valid.
    if (path.back() != '/' && path.back() != '\\')
        path.push_back(platform::PathSeparator());
    path += text;
    return true;
}

// Reads from whichever file is given: a separate take file or the main scene's Take block. Absent
// fields give an empty description and default spans.
void ReadTakeDetails(KMoxFile& file, KMoxTakeSummary& take)
{
    take.description = file.ReadStringField("Comments", "");
    take.localTimeSpan = ReadTimeSpanField(file, "LocalTime");
    take.referenceTimeSpan = ReadTimeSpanField(file, "ReferenceTime");
}
} // namespace

// Returns the raw pointer either way, and null for a null thumbnail. With a thumbnails list, the
// list takes ownership; otherwise release() keeps the ThumbnailPtr from destroying the object.
KMoxThumbnail* KeepThumbnail(const Context& context, ThumbnailPtr thumbnail)
{
    KMoxThumbnail* kept = thumbnail.get();
    if (thumbnail && context.thumbnails)
        context.thumbnails->push_back(std::move(thumbnail));
    else
        static_cast<void>(thumbnail.release());
    return kept;
}

ThumbnailPtr ReadThumbnail(KMoxFile& file, const Context& context)
{
    if (!file.BeginField("Thumbnail"))
        return nullptr;
    // If creation fails, the field is still ended below and null is returned.
    ThumbnailPtr thumbnail(context.manager.Create<KMoxThumbnail>(""));
    bool read = false;
    if (thumbnail && file.EnterBlock())
    {
        // The block's version is read and not used; a missing field yields the default 100.
        file.ReadIntField("Version", 100);
        thumbnail->SetDataFormat(file.ReadIntField("Format", 0));
        const std::int32_t sizeCode = file.ReadIntField("Size", 0);
        // A custom size is the block's own "CustomWidth" x "CustomHeight": its properties are
        // read before the buffer is sized, or every custom picture would be 100 x 100. Fields
        // are found by name, so reading the block first changes nothing else.
        ReadPropertyBlock(file, *thumbnail, context.keepSkippable, Dialect(context));
        // Only an unencoded picture (ImageEncoding 0) with a nonzero size code counts as read. In
        // any other case the function returns null, and the ThumbnailPtr destroys the object.
        if (file.ReadIntField("ImageEncoding", 0) == 0 && sizeCode != 0)
        {
            read = true;
            // The bytes stay the level's until the field ends.
            if (!context.thumbnailPixels)
                thumbnail->SetSizeWithoutImage(sizeCode);
            else if (file.BeginField("ImageData"))
            {
                thumbnail->SetSizeAndImage(sizeCode, file.NextRaw());
                file.EndField();
            }
            else
                thumbnail->SetSize(sizeCode);
        }
        file.LeaveBlock();
    }
    file.EndField();
    if (!read)
        return nullptr;
    return thumbnail;
}

DocumentInfoPtr ReadSceneInfo(KMoxFile& file, const Context& context)
{
    if (!file.BeginField("SceneInfo"))
        return nullptr;
    if (!file.EnterBlock())
    {
        file.EndField();
        return nullptr;
    }
    DocumentInfoPtr info;
    // Only a block whose Type is "UserData" yields an info object. Any other type still leaves the
    // block and ends the field, and null is returned.
    if (file.ReadStringField("Type", "") == "UserData")
    {
        info.reset(context.manager.Create<KMoxDocumentInfo>(""));
        if (info)
        {
            file.ReadIntField("Version", 0);
            // Reads follow the block's order: version, optional thumbnail, the MetaData sub-block,
            // then the property block. Absent pieces keep their defaults.
            info->SetThumbnail(KeepThumbnail(context, ReadThumbnail(file, context)));
            if (file.BeginField("MetaData"))
            {
                if (file.EnterBlock())
                {
                    file.ReadIntField("Version", 0);
                    info->title = file.ReadStringField("Title", "");
                    info->subject = file.ReadStringField("Subject", "");
                    info->author = file.ReadStringField("Author", "");
                    info->keywords = file.ReadStringField("Keywords", "");
                    info->revision = file.ReadStringField("Revision", "");
                    info->comment = file.ReadStringField("Comment", "");
                    file.LeaveBlock();
                }
                file.EndField();
            }
            // The info's own properties come after MetaData and use the dialect chosen by the
            // context.
            ReadPropertyBlock(file, *info, context.keepSkippable, Dialect(context));
        }
    }
    file.LeaveBlock();
    file.EndField();
    return info;
}

void ReadTakes(KMoxFile& file, const Context& context, const KString& mainFolder, TakeList& takes)
{
    // The list and the CurrentTakeName setting are reset first, so a file without "Takes" leaves
    // no stale takes or current name behind.
    takes.clear();
    if (context.settings)
        context.settings->SetString(KMoxNativeReaderOptions::CurrentTakeName, "");
    if (!file.BeginField("Takes"))
        return;
    KString current;
    bool currentFound = false;
    if (file.EnterBlock())
    {
        current = file.ReadStringField("Current", "");
        if (context.settings)
            context.settings->SetString(KMoxNativeReaderOptions::CurrentTakeName, current.View());
        // With FileVersion 2000 or more, a take whose separate file cannot be opened falls back to
        // the details stored inline in the main file.
        const bool newFormat = file.FileVersion() >= 2000;
        // FieldInstanceCount only sizes the reservation; the loop runs until BeginField finds no
        // further "Take".
        takes.reserve(static_cast<std::size_t>(file.FieldInstanceCount("Take")));
        while (file.BeginField("Take"))
        {
            auto take = std::make_unique<KMoxTakeSummary>();
            take->name = file.NextString();
            if (file.EnterBlock())
            {
                // A "FileName" entry points to a separate take file. It is opened with the main
                // file's arrays and read-only settings, and it is read only if ResolveTakeFile
                // keeps it inside mainFolder.
                if (file.BeginField("FileName"))
                {
                    const KString fileName = file.NextString();
                    file.EndField();
                    std::string takePath;
                    KMoxFile takeFile;
                    // A version-7 reader opens the take files of its scene as version-7
                    // files too; without arrays the container refuses every 7.x file.
                    takeFile.SetArraysEnabled(file.IsArraysEnabled());
                    takeFile.SetReadOnly(file.IsReadOnly());
                    // A take read from its own file gets no thumbnail. If the open fails, a
                    // FileVersion of 2000 or more reads the inline details and thumbnail; an older
                    // version leaves the take with only its name.
                    if (ResolveTakeFile(mainFolder, fileName, takePath) &&
                        takeFile.OpenRead(KString(takePath), false, true, nullptr))
                    {
                        ReadTakeDetails(takeFile, *take);
                        takeFile.Close();
                    }
                    else if (newFormat)
                    {
                        ReadTakeDetails(file, *take);
                        take->SetThumbnail(KeepThumbnail(context, ReadThumbnail(file, context)));
                    }
                }
                else
                {
                    // Without a FileName, the details and thumbnail sit inline in the Take block.
                    ReadTakeDetails(file, *take);
                    take->SetThumbnail(KeepThumbnail(context, ReadThumbnail(file, context)));
                }
                file.LeaveBlock();
            }
            // importName starts out as the name read from the file.
            take->importName = take->name;
            if (take->name == current)
                currentFound = true;
            takes.push_back(std::move(take));
            file.EndField();
        }
        file.LeaveBlock();
    }
    file.EndField();
    // When no take carries the stated current name, the first take's name becomes current, or an
    // empty name if the list is empty. Example: Current "Take 003" with takes "Take 001" and "Take
    // 002" sets "Take 001".
    if (!currentFound && context.settings)
        context.settings->SetString(KMoxNativeReaderOptions::CurrentTakeName,
                                    takes.empty() ? std::string_view() : takes[0]->name.View());
}

void ReadFileOptions(KMoxFile& file, const Context& context, const KString& mainFolder,
                     TakeList& takes)
{
    // Rewinds to the start of the level so the scans below see all its fields. The rewind at the
    // end lets the caller's next read start from the top too.
    file.RewindLevel();
    if (context.settings)
    {
        // Without a summary, the facts come from the fields themselves. PasswordEnable follows
        // HasNodeIdentifier, and the counts are the numbers of "Model" and "Device" fields.
        context.settings->SetBool(KMoxNativeReaderOptions::PasswordEnable,
                                  file.HasNodeIdentifier());
        context.settings->SetInt(KMoxNativeReaderOptions::ModelCount,
                                 file.FieldInstanceCount("Model"));
        // Stops at the first model whose name after the last ':' starts with "~moxexport~" and
        // marks the file a template. For example, "ns:~moxexport~A" matches and "~moxexport~A:B"
        // does not. Template is only set here, never cleared.
        while (file.BeginField("Model"))
        {
            const KString name = file.NextString();
            file.EndField();
            const std::uint64_t colon = name.FindLastChar(':');
            const KString shortName = colon == KString::npos ? name : name.Mid(colon + 1);
            if (shortName.Find("~moxexport~") == 0)
            {
                context.settings->SetBool(KMoxNativeReaderOptions::Template, true);
                break;
            }
        }
        context.settings->SetInt(KMoxNativeReaderOptions::DeviceCount,
                                 file.FieldInstanceCount("Device"));
    }
    ReadTakes(file, context, mainFolder, takes);
    file.RewindLevel();
}

void ReadDefinitionCounts(KMoxFile& file, KMoxContentCounts& counts)
{
    if (!file.BeginField("Definitions"))
        return;
    if (file.EnterBlock())
    {
        file.ReadIntField("Version", 0);
        // Each "ObjectType" field names a kind and holds its "Count", appended in file order. A
        // field without a block adds nothing.
        while (file.BeginField("ObjectType"))
        {
            const KString name = file.NextString();
            if (file.EnterBlock())
            {
                counts.AppendItem(name.View(), file.ReadIntField("Count", 0));
                file.LeaveBlock();
            }
            file.EndField();
        }
        file.LeaveBlock();
    }
    file.EndField();
}

namespace
{
// Pairs the field name used in a ContentCount block with the settings key that holds that count.
struct SummaryCount
{
    const char* kind;
    const char* option;
};
// ReadSummary reads these kinds, AppendSummary writes them in this order, and AppendSummaryCounts
// merges them into a KMoxContentCounts.
constexpr SummaryCount kSummaryCounts[] = {
    {"Model", KMoxNativeReaderOptions::ModelCount},
    {"Device", KMoxNativeReaderOptions::DeviceCount},
    {"Character", KMoxNativeReaderOptions::CharacterCount},
    {"Actor", KMoxNativeReaderOptions::ActorCount},
    {"Constraint", KMoxNativeReaderOptions::ConstraintCount},
    {"Media", KMoxNativeReaderOptions::MediaCount},
};

// True when counts has an item named exactly name with a count above zero; a zero or negative item
// counts as absent.
bool HasPositiveItem(const KMoxContentCounts& counts, const char* name)
{
    KString itemName;
    for (int i = 0; i < counts.ItemCount(); ++i)
    {
        int count = 0;
        if (counts.ItemAt(i, itemName, count) && count > 0 && itemName == name)
            return true;
    }
    return false;
}
} // namespace

bool ReadSummary(KMoxFile& file, const Context& context, const KString& mainFolder, TakeList& takes,
                 DocumentInfoPtr& sceneInfo)
{
    // Searches from the last section back to the first and stops at the first one holding a
    // "Summary" field, so the most recently appended summary wins. That section stays open until
    // the end.
    int section = file.SectionCount() - 1;
    for (; section >= 0; --section)
    {
        if (!file.OpenSection(section))
            continue;
        if (file.BeginField("Summary"))
            break;
        file.CloseSection();
    }
    if (section < 0)
        return false;
    // A Summary without a block still counts as found: true is returned with nothing read and no
    // setting changed.
    if (!file.EnterBlock())
    {
        file.EndField();
        file.CloseSection();
        return true;
    }
    // A missing Version defaults to 100, which skips the scene information; AppendSummary writes
    // 101.
    const int version = file.ReadIntField("Version", 100);
    const bool isTemplate = file.ReadBoolField("Template", false);
    const bool password = file.ReadBoolField("PasswordProtection", false);
    if (context.settings)
    {
        context.settings->SetBool(KMoxNativeReaderOptions::Template, isTemplate);
        context.settings->SetBool(KMoxNativeReaderOptions::PasswordEnable, password);
    }
    if (file.BeginField("ContentCount"))
    {
        if (file.EnterBlock())
        {
            for (const auto& count : kSummaryCounts)
            {
                const int value = file.ReadIntField(count.kind, 0);
                if (context.settings)
                    context.settings->SetInt(count.option, value);
            }
            file.LeaveBlock();
        }
        file.EndField();
    }
    // Scene information exists only from version 101. ReadTakes always runs and resets the take
    // list, even when the block has no "Takes".
    if (version >= 101)
        sceneInfo = ReadSceneInfo(file, context);
    ReadTakes(file, context, mainFolder, takes);
    file.LeaveBlock();
    file.EndField();
    file.CloseSection();
    return true;
}

namespace
{
// Writes start, then stop, the order ReadTimeSpanField reads them. The callers shown ignore the
// returned result.
bool WriteTimeSpanField(KMoxFile& file, const char* name, const TimeSpan& span)
{
    file.BeginFieldWrite(name);
    file.WriteTime(span.start);
    file.WriteTime(span.stop);
    return file.EndFieldWrite();
}

// Writes the layout ReadSceneInfo expects: a "SceneInfo" field with two string values, then a
// block whose Type is "UserData", then a MetaData block with the six texts in the reader's order.
// No thumbnail or property block is written, so reading it back gives an info without them.
void WriteSceneInfo(KMoxFile& file, const KMoxDocumentInfo& info)
{
    file.BeginFieldWrite("SceneInfo");
    file.WriteString("SceneInfo::GlobalInfo");
    file.WriteString("UserData");
    file.BeginBlockWrite();
    file.WriteStringField("Type", "UserData");
    file.WriteIntField("Version", 100);
    file.BeginFieldWrite("MetaData");
    file.BeginBlockWrite();
    file.WriteIntField("Version", 100);
    file.WriteStringField("Title", info.title.View());
    file.WriteStringField("Subject", info.subject.View());
    file.WriteStringField("Author", info.author.View());
    file.WriteStringField("Keywords", info.keywords.View());
    file.WriteStringField("Revision", info.revision.View());
    file.WriteStringField("Comment", info.comment.View());
    file.EndBlockWrite();
    file.EndFieldWrite();
    file.EndBlockWrite();
    file.EndFieldWrite();
}
} // namespace

bool AppendSummary(KMoxFile& file, const Context& context, const TakeList& takes,
                   const KMoxDocumentInfo* sceneInfo)
{
    // Only a binary, unencrypted file opened for update with no section open (index below zero)
    // can take a new section. Otherwise nothing is written and false is returned.
    if (!file.IsBinary() || file.IsEncrypted() || !file.IsUpdateAccess() ||
        file.CurrentSectionIndex() >= 0)
        return false;
    // Without the settings (out of memory) the current take, the counts and the flags are
    // unknown, and a summary that says otherwise would stay in the file for good.
    if (!context.settings)
        return false;
    // A read that failed on the way (a damaged level, a disk that refused a seek) leaves the
    // take list short; written down, the loss would outlive the failure.
    if (file.LastError() != KMoxFileError::None)
        return false;
    const auto option = [&](const char* path, bool fallback)
    { return context.settings ? context.settings->GetBool(path, fallback) : fallback; };
    // The current take name is captured before AppendSection, so the lambda writes the value
    // ReadTakes stored or its fallback.
    const KString current =
        context.settings
            ? context.settings->GetString(KMoxNativeReaderOptions::CurrentTakeName, KString())
            : KString();
    // The lambda writes the section body at version 101, the layout ReadSummary reads including
    // scene info; AppendSection's result is returned.
    return file.AppendSection(
        [&](KMoxFile& out)
        {
            out.BeginFieldWrite("Summary");
            out.BeginBlockWrite();
            out.WriteIntField("Version", 101);
            out.WriteBoolField("Template", option(KMoxNativeReaderOptions::Template, false));
            out.WriteBoolField("PasswordProtection",
                               option(KMoxNativeReaderOptions::PasswordEnable, false));
            out.BeginFieldWrite("ContentCount");
            out.BeginBlockWrite();
            out.WriteIntField("Version", 100);
            for (const auto& count : kSummaryCounts)
                out.WriteIntField(count.kind,
                                  context.settings ? context.settings->GetInt(count.option, 0) : 0);
            out.EndBlockWrite();
            out.EndFieldWrite();
            if (sceneInfo)
                WriteSceneInfo(out, *sceneInfo);
            out.BeginFieldWrite("Takes");
            out.BeginBlockWrite();
            out.WriteIntField("Version", 101);
            out.WriteStringField("Current", current.View());
            // Each take is written with its name, both time spans and its comment when not empty.
            // Thumbnails and take file names are not written, so a reader of this summary finds
            // each take's details inline.
            for (const auto& take : takes)
            {
                out.BeginFieldWrite("Take");
                out.WriteString(take->name);
                out.BeginBlockWrite();
                WriteTimeSpanField(out, "LocalTime", take->localTimeSpan);
                WriteTimeSpanField(out, "ReferenceTime", take->referenceTimeSpan);
                // An empty description is left out; ReadTakeDetails' default of "" restores it on
                // reading.
                if (!take->description.IsEmpty())
                    out.WriteStringField("Comments", take->description.View());
                out.EndBlockWrite();
                out.EndFieldWrite();
            }
            out.EndBlockWrite();
            out.EndFieldWrite();
            out.EndBlockWrite();
            return out.EndFieldWrite();
        });
}

// Adds a settings count only when it is at least 1 and counts has no positive item of that kind.
// "Media" is also held back when a positive "Video" item exists. Example: ModelCount 3 with no
// "Model" item appends ("Model", 3); with a "Model" item of 2, it adds nothing.
void AppendSummaryCounts(const KMoxIOSettings& settings, KMoxContentCounts& counts)
{
    for (const auto& count : kSummaryCounts)
    {
        const int value = settings.GetInt(count.option, 0);
        if (value < 1 || HasPositiveItem(counts, count.kind))
            continue;
        if (std::strcmp(count.kind, "Media") == 0 && HasPositiveItem(counts, "Video"))
            continue;
        counts.AppendItem(count.kind, value);
    }
}

} // namespace headersections
} // namespace moxsdk_2012_0
