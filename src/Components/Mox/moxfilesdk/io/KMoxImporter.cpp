/*
 * Opens a file or a caller's stream through a reader picked by format id and reads only its
 * header. The axis, unit, time mode, content counts, version and camera resolution it finds are
 * kept in the import state and the header info. Initialize and InitializeFromStream reset
 * everything, choose settings and call OpenFile. Native formats read their takes and scene info
 * once, on first request. BlockingImport reads the document on the calling thread, and Import can
 * run it on a worker whose end IsImporting collects. Failures land in status_ in the importer's
 * codes.
 */
#include "io/KMoxImporter.h"

#include "container/KMoxFileStream.h"
#include "container/KMoxStream.h"
#include "core/KMoxDocumentInfo.h"
#include "core/KMoxTakeSummary.h"
#include "core/MoxMemory.h"
#include "io/KMoxFormatRegistry.h"
#include "io/KMoxIOSettings.h"
#include "io/KMoxLibraryClasses.h"
#include "io/KMoxNativeReaderOptions.h"
#include "io/KMoxObjectManager.h"

#include <mutex>

namespace moxsdk_2012_0
{
namespace
{
// Indexed by KMoxImporterStatus: SetCode looks up texts_[code], so the order must follow the
// enum's values 0 to 10.
constexpr const char* kImporterTexts[] = {
    "File is corrupted",
    "File version is not supported yet",
    "File version is not supported anymore",
    "File not opened",
    "File not created",
    "Out of disk space",
    "Uninitialized filename, use method Initialize(char* pFilename) first",
    "Unidentified error",
    "Index out of range",
    "Password error",
    "Out of memory resources for embedding textures",
};

// A reader's failure in the importer's words: the first four codes mean the same in both.
KMoxImporterStatus ImporterStatusOf(KMoxReaderStatus reader)
{
    // Reader codes 0 to 3 keep their number, and WrongPassword (5) becomes PasswordError (9).
    // Every other code, FileNotCreated included, becomes Unidentified: for example NotAScene (8)
    // gives 7, not the importer's 8, IndexOutOfRange.
    switch (reader)
    {
    case KMoxReaderStatus::Corrupted:
        return KMoxImporterStatus::Corrupted;
    case KMoxReaderStatus::VersionNotSupportedYet:
        return KMoxImporterStatus::VersionNotSupportedYet;
    case KMoxReaderStatus::VersionNotSupportedAnymore:
        return KMoxImporterStatus::VersionNotSupportedAnymore;
    case KMoxReaderStatus::FileNotOpened:
        return KMoxImporterStatus::FileNotOpened;
    case KMoxReaderStatus::WrongPassword:
        return KMoxImporterStatus::PasswordError;
    default:
        return KMoxImporterStatus::Unidentified;
    }
}

} // namespace

KMoxImporter::KMoxImporter(KMoxObjectManager& manager, std::string_view name)
    : KMoxIO(manager, name, kImporterTexts), state_(std::make_unique<KMoxImportState>()),
      headerInfo_(std::make_unique<KMoxHeaderInfo>())
{
    // state_ and headerInfo_ must already exist here, because Reset dereferences state_ through
    // ClearStateAndStream.
    Reset();
}

KMoxImporter::~KMoxImporter() = default;

KMoxObject* KMoxImporter::Construct(KMoxObjectManager& manager, const char* name, const KMoxObject*)
{
    // When the allocation check refuses, or the nothrow new fails, this returns null instead of
    // throwing.
    if (!MoxAllocationAllowed(sizeof(KMoxImporter)))
        return nullptr;
    return new (std::nothrow) KMoxImporter(manager, name ? name : "");
}

namespace
{
// The importer lives above the object layer; it hooks itself in the first time an importer
// is asked for, once per process whatever the threads. The native readers are installed where
// the library is assembled.
void InstallImporterClass()
{
    // std::call_once runs the registration exactly once, even when several threads create
    // importers at the same moment.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       // The constructor and both class ids must be bound before
                       // manager->Create<KMoxImporter> can build one.
                       SetLibraryClassConstructor(KMoxLibraryClass::KMoxImporter,
                                                  &KMoxImporter::Construct);
                       BindLibraryClassId(KMoxLibraryClass::KMoxIO, &KMoxIO::ClassId);
                       BindLibraryClassId(KMoxLibraryClass::KMoxImporter, &KMoxImporter::ClassId);
                   });
}
} // namespace

KMoxImporter* KMoxImporter::Create(KMoxObjectManager* manager, const char* name)
{
    if (!manager)
        return nullptr;
    InstallImporterClass();
    // A null name is passed on as an empty one.
    return manager->Create<KMoxImporter>(name ? name : "");
}

KMoxImporter* KMoxImporter::Create(KMoxObject* container, const char* name)
{
    if (!container || !container->GetManager())
        return nullptr;
    InstallImporterClass();
    // Null when the container has no manager, since the manager is what creates the importer.
    return container->GetManager()->Create<KMoxImporter>(name ? name : "", container);
}

void KMoxImporter::Destroy(bool recursive, bool dependents)
{
    // Clear joins any running import worker before the base class tears the object down.
    if (state_)
        state_->Clear();
    KMoxIO::Destroy(recursive, dependents);
}

void KMoxImporter::Destruct(bool recursive, bool dependents)
{
    // Reset runs first, while state_ and headerInfo_ still exist; it dereferences state_, so
    // reordering these lines would crash.
    Reset();
    headerInfo_.reset();
    ownedSettings_.reset();
    settings_ = nullptr;
    state_.reset();
    stream_.reset();
    KMoxIO::Destruct(recursive, dependents);
}

void KMoxImporter::ClearStateAndStream()
{
    // Clearing the state joins the worker and drops the reader before the stream it may be reading
    // goes away.
    state_->Clear();
    stream_.reset();
}

void KMoxImporter::Reset()
{
    ClearStateAndStream();
    // The settings, and the format id, password and read-only flag held in the state, survive a
    // reset.
    takesRead_ = false;
    takes_.clear();
    currentTakeName_.Clear();
    sceneInfo_.reset();
    major_ = minor_ = revision_ = 0;
    fileName_.Clear();
    closingMessage_.Clear();
    if (headerInfo_)
        headerInfo_->Reset();
}

bool KMoxImporter::IsNativeFormat() const
{
    // Without a registry no format counts as native.
    const KMoxFormatRegistry* registry = manager_.GetFormatRegistry();
    return registry && registry->IsNativeReader(state_->formatId);
}

void KMoxImporter::UseSettings(KMoxIOSettings* settings)
{
    // Caller's settings are only borrowed. With null, fresh root settings are created and owned
    // here, and settings_ stays null if that creation fails.
    ownedSettings_.reset();
    if (!settings)
        ownedSettings_.reset(KMoxIOSettings::Create(manager_, "IOSRoot"));
    settings_ = settings ? settings : ownedSettings_.get();
}

bool KMoxImporter::Initialize(const char* path, int formatId, KMoxIOSettings* settings)
{
    Reset();
    const KString fileName(path ? path : "");
    UseSettings(settings);
    KMoxFormatRegistry* registry = manager_.GetFormatRegistry();
    // Only a negative id is guessed. For "scene.mox" the dot is at 5 and "mox" is looked up. A
    // name with no dot, or an unknown extension, falls back to the native reader.
    if (formatId < 0 && registry)
    {
        const std::uint64_t dot = fileName.FindLastChar('.');
        formatId = dot == KString::npos
                       ? -1
                       : registry->FindReaderByExtension(fileName.Mid(dot + 1).Data());
        if (formatId < 0)
            formatId = registry->GetNativeReaderId();
    }
    state_->formatId = formatId;
    fileName_ = fileName;
    sourceUpdatable_ = false;
    // Read-only opening goes through the platform API, so a failure reports FileNotOpened together
    // with the platform's reason text and errno.
    if (state_->readOnly && !fileName.IsEmpty())
    {
        std::string reason;
        int errorNumber = 0;
        std::int64_t size = -1;
        platform::FilePtr file =
            platform::OpenFileForReading(fileName.Str(), reason, errorNumber, size);
        if (!file)
        {
            status_.SetCodeAndText(KMoxImporterStatus::FileNotOpened, KString(reason));
            status_.SetSystemError(errorNumber);
            return false;
        }
        stream_ = std::make_unique<KMoxFileStream>(std::move(file), size);
    }
    else if (!fileName.IsEmpty() && IsNativeFormat())
    {
        // One open serves the version probes, the reader and a summary append: for update
        // when the file allows it, as the reader would open it. A file that does not open
        // is left to the reader, which says so in its own words.
        auto stream = std::make_unique<KMoxFileStream>(fileName.Str(), "r+b");
        // Success in update mode marks the source as updatable; otherwise read-only is tried, and
        // the flag stays false.
        bool update = stream->IsOpen();
        if (!update)
            stream = std::make_unique<KMoxFileStream>(fileName.Str(), "rb");
        if (stream->IsOpen())
        {
            stream_ = std::move(stream);
            sourceUpdatable_ = update;
        }
    }
    return OpenFile();
}

bool KMoxImporter::InitializeFromStream(std::unique_ptr<KMoxStream> stream,
                                        KMoxIOSettings* settings)
{
    // Reset clears fileName_, so it is saved and restored: a stream import keeps the previous
    // file's name.
    const KString keptName = fileName_;
    Reset();
    fileName_ = keptName;
    UseSettings(settings);
    state_->formatId = 0;
    stream_ = std::move(stream);
    sourceUpdatable_ = false;
    return OpenFile();
}

// The state's header-reading choices become the reader's open flags.
int KMoxImporter::HeaderReadFlags() const
{
    return (state_->readGlobalSettings ? ReadGlobalSettingsFlag : 0) |
           (state_->readContentCounts ? ReadContentCountsFlag : 0);
}

bool KMoxImporter::OpenFile()
{
    const int flags = HeaderReadFlags();
    // Without a file name and without a stream there is nothing to open.
    if (fileName_.IsEmpty() && !stream_)
    {
        status_.SetCode(KMoxImporterStatus::NoFileName);
        return false;
    }
    // The import worker comes here when it has to open the file itself.
    state_->ClearReader();
    KMoxFormatRegistry* registry = manager_.GetFormatRegistry();
    // Reader options are added to the settings before the reader is created, so the reader finds
    // them there.
    if (registry && settings_)
        registry->FillReaderOptions(*settings_);
    state_->reader.reset(registry ? registry->CreateReader(manager_, *this, state_->formatId)
                                  : nullptr);
    // A missing registry, or an id no reader answers to, is reported as a corrupted file.
    if (!state_->reader)
    {
        status_.SetCodeAndText(KMoxImporterStatus::Corrupted, "Corrupted or invalid file.");
        return false;
    }
    KMoxFileReader& reader = *state_->reader;
    reader.SetIOSettings(settings_);
    reader.SetPassword(state_->password);
    // A native reader reads the importer's own stream when there is one, with the flags.
    const bool opened = !stream_ || IsNativeFormat() ? reader.OpenForHeader(fileName_, flags)
                                                     : reader.OpenStream(stream_.get());
    if (!opened)
    {
        // Dropping the stream on failure means a later OpenFile call opens by file name.
        const KMoxReaderStatus code = reader.GetStatus().GetCodeAs<KMoxReaderStatus>();
        status_.SetCodeAndText(ImporterStatusOf(code), reader.GetStatus().GetText());
        // A locked file's version lies before its enciphered part, like its other header facts.
        if (code == KMoxReaderStatus::WrongPassword)
            reader.QueryVersion(major_, minor_, revision_);
        state_->ClearReader();
        stream_.reset();
        return false;
    }

    // Stored in the state so the importer's query methods can answer after the reader is gone.
    reader.QueryAxisAndUnit(&state_->axis, &state_->unit);
    reader.QueryTimeMode(&state_->timeMode);
    reader.QueryContentCounts(&state_->counts);
    reader.QueryVersion(major_, minor_, revision_);

    // Non-native readers stop here: no version limit, no camera resolution and no progress total.
    if (!registry->IsNativeReader(state_->formatId))
        return true;
    // For example, major 8 gives "MOX File version 8 is not supported in this product". The reader
    // is dropped, but the stream is kept.
    if (major_ > 7)
    {
        KString text("MOX File version ");
        text += major_;
        text += " is not supported in this product";
        status_.SetCodeAndText(KMoxImporterStatus::VersionNotSupportedYet, text);
        state_->ClearReader();
        return false;
    }
    KMoxCameraResolution& camera = headerInfo_->cameraResolution;
    // Stored as 1 or 0; QueryCameraResolution tests it.
    camera.valid = reader.QueryCameraResolution(camera.cameraName, camera.resolutionMode,
                                                camera.width, camera.height)
                       ? 1
                       : 0;

    float total = 0.0f;
    KString name;
    // The progress total sums the counts of every item; items with counts 3 and 5 give 8.0. Items
    // that ItemAt refuses are skipped.
    for (int i = 0; i < state_->counts.ItemCount(); ++i)
    {
        int count = 0;
        if (state_->counts.ItemAt(i, name, count))
            total += static_cast<float>(count);
    }
    state_->progressTotal = total;
    return true;
}

bool KMoxImporter::QueryFileVersion(int& major, int& minor, int& revision) const
{
    // Header majors 1 to 4 are reported as 5.0.0, so 3.2.1 reads as 5.0.0. A major of 0, when no
    // header was read, passes through unchanged.
    if (major_ >= 1 && major_ <= 4)
    {
        major = 5;
        minor = 0;
        revision = 0;
        return true;
    }
    major = major_;
    minor = minor_;
    revision = revision_;
    return true;
}

bool KMoxImporter::QueryCameraResolution(KString& cameraName, KString& resolutionMode,
                                         double& width, double& height) const
{
    if (!headerInfo_)
        return false;
    const KMoxCameraResolution& camera = headerInfo_->cameraResolution;
    // When invalid, the outputs are left untouched and the result is false.
    if (camera.valid)
    {
        cameraName = camera.cameraName;
        resolutionMode = camera.resolutionMode;
        width = camera.width;
        height = camera.height;
    }
    return camera.valid != 0;
}

bool KMoxImporter::QueryAxisAndUnit(KMoxAxisConvention* axis, KMoxLengthUnit* unit) const
{
    // Once a reader has been cleared, this reports Y-up right-handed and unit (1, 1).
    if (!axis || !unit)
        return false;
    *axis = state_->axis;
    *unit = state_->unit;
    return true;
}

bool KMoxImporter::QueryTimeMode(TimeMode* mode) const
{
    // A time mode of 0 counts as unknown and returns false.
    if (!mode || state_->timeMode == 0)
        return false;
    *mode = state_->timeMode;
    return true;
}

bool KMoxImporter::QueryContentCounts(KMoxContentCounts* counts) const
{
    if (!counts)
        return false;
    *counts = state_->counts;
    return true;
}

bool KMoxImporter::EnsureTakesRead()
{
    // The reader is gone after a failed open or a rejected version, so it is opened again here.
    if (!state_->reader)
    {
        if (!OpenFile())
            return false;
    }
    KMoxFileReader& reader = *state_->reader;
    // A failed take list is reported only as Unidentified; the reader's own status is not copied.
    if (!reader.ReadTakeList(true))
    {
        status_.SetCode(KMoxImporterStatus::Unidentified);
        return false;
    }
    // Takes are copied, so they outlive the reader; null entries are skipped.
    takes_.clear();
    takes_.reserve(reader.GetTakeList().size());
    for (const KMoxTakeSummary* take : reader.GetTakeList())
    {
        if (take)
            takes_.push_back(std::make_unique<KMoxTakeSummary>(*take));
    }
    sceneInfo_.reset();
    if (const KMoxDocumentInfo* info = reader.GetSceneInfo())
    {
        // The scene info is copied into an object the manager creates; if that creation fails,
        // sceneInfo_ stays null.
        sceneInfo_.reset(manager_.Create<KMoxDocumentInfo>(""));
        if (sceneInfo_)
            sceneInfo_->Copy(*info);
    }
    // Empty without settings, or when the option is absent.
    currentTakeName_ =
        settings_ ? settings_->GetString(KMoxNativeReaderOptions::CurrentTakeName, KString())
                  : KString();
    return true;
}

bool KMoxImporter::TakesReady()
{
    // Non-native formats have no takes, so every take getter returns empty or null.
    if (!IsNativeFormat())
        return false;
    // takesRead_ is set only on success, so a failed read is tried again on the next call.
    if (!takesRead_)
    {
        if (!EnsureTakesRead())
            return false;
        takesRead_ = true;
    }
    return true;
}

int KMoxImporter::GetTakeCount()
{
    return TakesReady() ? static_cast<int>(takes_.size()) : 0;
}

KMoxTakeSummary* KMoxImporter::GetTakeSummary(int index)
{
    if (!TakesReady() || index < 0 || index >= static_cast<int>(takes_.size()))
        return nullptr;
    return takes_[static_cast<size_t>(index)].get();
}

KString KMoxImporter::GetCurrentTakeName()
{
    return TakesReady() ? currentTakeName_ : KString();
}

KMoxDocumentInfo* KMoxImporter::GetSceneInfo()
{
    return TakesReady() ? sceneInfo_.get() : nullptr;
}

bool KMoxImporter::BlockingImport(KMoxDocument* document)
{
    if (!state_->reader)
    {
        if (!OpenFile())
            return false;
    }
    KMoxFileReader& reader = *state_->reader;
    if (!state_->password.IsEmpty())
        reader.SetPassword(state_->password);
    // A native file reads its takes before the document. If that fails, takesRead_ stays false and
    // the import goes on.
    if (IsNativeFormat() && !takesRead_)
        takesRead_ = EnsureTakesRead();
    if (!state_->reader)
        return false;
    const bool ok = state_->reader->Read(document);
    closingMessage_ = state_->reader->GetClosingMessage();
    // On failure the reader's code and text are copied as they are, without ImporterStatusOf, so
    // the code follows the reader's numbering.
    if (!ok)
        status_.SetCodeAndText(state_->reader->GetStatus().GetCode(),
                               state_->reader->GetStatus().GetText());
    return ok;
}

bool KMoxImporter::Import(KMoxDocument* document, bool nonBlocking)
{
    if (!nonBlocking)
        return BlockingImport(document);
    // A previous worker is joined first, so this call waits until any earlier import has finished.
    if (state_->importThread)
    {
        state_->importThread->Join();
        state_->importThread.reset();
    }
    auto worker = std::make_unique<platform::Thread>();
    state_->importDocument = document;
    state_->importResult = false;
    // Set before Start, so IsImporting called right after Import already sees the import running.
    state_->importBusy = true;
    KMoxImportState* state = state_.get();
    // The worker writes the result before clearing the busy flag; IsImporting relies on that
    // order.
    if (!worker->Start(
            [this, state, document]
            {
                state->importResult = BlockingImport(document);
                state->importBusy = false;
            }))
    {
        // When the worker fails to start, no thread is kept and the busy flag is cleared again.
        state_->importBusy = false;
        state_->importDocument = nullptr;
        return false;
    }
    state_->importThread = std::move(worker);
    return true;
}

bool KMoxImporter::IsImporting(bool& result)
{
    // While the worker runs, result is left untouched. The first call after it ends joins it and
    // delivers the result; later calls return false and leave result unchanged.
    if (state_->importBusy)
        return true;
    if (state_->importThread)
    {
        state_->importThread->Join();
        state_->importThread.reset();
        state_->importDocument = nullptr;
        result = state_->importResult;
    }
    return false;
}

} // namespace moxsdk_2012_0
