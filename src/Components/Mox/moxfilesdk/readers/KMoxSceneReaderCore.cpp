/*
 * Shared core behind the scene readers of file families 5, 6 and 7. It opens a file or stream,
 * checks that the main section is readable, and reads the header into a family-specific record. On
 * request it also reads global settings, content counts and the take list. Open and AdoptAhead
 * both end in FinishOpen, which takes over camera and header facts and then reads what the open
 * flags asked for. OpenAhead remembers its path, flags and result, so a following OpenForHeader
 * with the same arguments reuses them. The Query methods only report what earlier reads stored.
 */
#include "readers/internal/KMoxSceneReaderCore.h"

#include "container/KMoxFile.h"
#include "core/KMoxContentCounts.h"
#include "core/KMoxDocumentInfo.h"
#include "core/KMoxGlobalSettings.h"
#include "core/KMoxHeaderInfo.h"
#include "core/KMoxPath.h"
#include "core/KMoxTakeSummary.h"
#include "core/KMoxThumbnail.h"
#include "io/KMoxFileReader.h"
#include "io/KMoxIOSettings.h"
#include "io/KMoxImporter.h"
#include "io/KMoxObjectManager.h"
#include "platform/Platform.h"
#include "readers/KMoxPropertyBlock.h"

namespace moxsdk_2012_0
{
namespace
{
// The version-7 reader's header record: reading the header extension also reads the scene
// information that version-7 writers keep there.
class KMoxHeaderInfoWithSceneInfo : public KMoxHeaderInfo
{
public:
    explicit KMoxHeaderInfoWithSceneInfo(const headersections::Context& context) : context_(context)
    {
    }
    void Reset() override
    {
        KMoxHeaderInfo::Reset();
        // Dropping the scene information keeps a reused record from carrying the previous file's
        // information.
        sceneInfo_.reset();
    }
    bool ReadMore(KMoxFile& file) override
    {
        // Each header pass replaces sceneInfo_ with what that pass found, and the pass is always
        // reported as a success.
        sceneInfo_ = headersections::ReadSceneInfo(file, context_);
        return true;
    }
    const KMoxDocumentInfo* SceneInfo() const { return sceneInfo_.get(); }
    // The reader takes the scene information over rather than copy it.
    DocumentInfoPtr TakeSceneInfo() { return std::move(sceneInfo_); }

private:
    headersections::Context context_;
    DocumentInfoPtr sceneInfo_;
};

// Example: 7300 gives major 7, minor (7300-7000)/100 = 3 and revision 0; 6120 gives 6, 1 and 20.
// The revision is the last two digits.
void SplitVersion(int v, int& major, int& minor, int& revision)
{
    major = v / 1000;
    minor = (v - 1000 * major) / 100;
    revision = v - 100 * (v / 100);
}

// A container failure in the reader's words: the first five codes mean the same in both.
KMoxReaderStatus ReaderStatusOf(KMoxFileError error)
{
    switch (error)
    {
    case KMoxFileError::Corrupted:
        return KMoxReaderStatus::Corrupted;
    case KMoxFileError::VersionNotSupportedYet:
        return KMoxReaderStatus::VersionNotSupportedYet;
    case KMoxFileError::VersionNotSupportedAnymore:
        return KMoxReaderStatus::VersionNotSupportedAnymore;
    case KMoxFileError::FileNotOpened:
        return KMoxReaderStatus::FileNotOpened;
    case KMoxFileError::FileNotCreated:
        return KMoxReaderStatus::FileNotCreated;
    case KMoxFileError::WrongPassword:
        return KMoxReaderStatus::WrongPassword;
    // Any other container error becomes Unidentified.
    default:
        return KMoxReaderStatus::Unidentified;
    }
}
} // namespace

KMoxSceneReaderCore::KMoxSceneReaderCore(int family, KMoxObjectManager& manager,
                                         KMoxImporter* importer, KMoxFileReader& front)
    : family_(family), manager_(manager), importer_(importer), front_(front),
      axis_(KMoxAxisConvention::AxisYUpRightHanded), unit_(1.0, 1.0)
{
    // Only family 7 keeps a settings object for the reader's lifetime; the other families create a
    // temporary one in each ReadGlobalSettings.
    if (family_ == 7)
        globalSettings_.reset(manager_.Create<KMoxGlobalSettings>("TempGlobalSettings"));
}

KMoxSceneReaderCore::~KMoxSceneReaderCore()
{
    // Closing here releases the file even when the owner never called CloseFile.
    CloseFile();
}

headersections::Context KMoxSceneReaderCore::MakeContext() const
{
    // The fourth member is true only for families 5 and 6. Thumbnail pixels are read when there is
    // no importer or when the importer asks for them.
    return headersections::Context{manager_,     front_.GetIOSettings(),
                                   false,        family_ < 7,
                                   &thumbnails_, !importer_ || importer_->ReadsThumbnailPixels()};
}

void KMoxSceneReaderCore::QueryVersion(int& major, int& minor, int& revision) const
{
    // With no file open, the version kept from a wrong-password failure is used. After any other
    // failed open it is 0, which gives 0.0.0.
    const int version = file_ ? file_->SectionVersion(0) : lockedVersion_;
    SplitVersion(version, major, minor, revision);
}

bool KMoxSceneReaderCore::OpenAhead(const KString& path, int flags)
{
    const bool opened = OpenForHeader(path, flags);
    // OpenForHeader clears openedAhead_, so it is set after the call to record this attempt for
    // the next OpenForHeader.
    openedAhead_ = true;
    aheadOpened_ = opened;
    aheadPath_ = path;
    aheadFlags_ = flags;
    return opened;
}

bool KMoxSceneReaderCore::OpenForHeader(const KString& path, int flags)
{
    // A failed open ahead keeps its status and, for a locked file, its version.
    const bool ready = openedAhead_ && flags == aheadFlags_ && path == aheadPath_ &&
                       (file_ != nullptr) == aheadOpened_;
    // A remembered attempt serves only one call.
    openedAhead_ = false;
    if (ready)
        return aheadOpened_;
    // Family 5 never reads settings or counts, so its flags are ignored.
    if (family_ != 5)
    {
        readGlobalSettings_ = (flags & ReadGlobalSettingsFlag) != 0;
        readContentCounts_ = (flags & ReadContentCountsFlag) != 0;
    }
    return OpenPath(path);
}

bool KMoxSceneReaderCore::OpenPath(const KString& path)
{
    return Open(path, nullptr);
}

bool KMoxSceneReaderCore::OpenStream(KMoxStream* stream)
{
    return Open(KString(), stream);
}

KMoxHeaderInfo* KMoxSceneReaderCore::HeaderTarget()
{
    if (family_ == 7)
    {
        // Family 7 always gets a fresh record of its own, even when there is an importer. Its
        // header pass collects scene information that FinishOpen takes from this local record.
        localHeader_ = std::make_unique<KMoxHeaderInfoWithSceneInfo>(MakeContext());
        return localHeader_.get();
    }
    // The other families write into the importer's header record when there is one, so the
    // importer sees the header facts directly.
    if (importer_ && importer_->QueryHeaderInfo())
        return importer_->QueryHeaderInfo();
    localHeader_ = std::make_unique<KMoxHeaderInfo>();
    return localHeader_.get();
}

bool KMoxSceneReaderCore::Open(const KString& path, KMoxStream* stream)
{
    openedAhead_ = false;
    if (!file_)
        file_ = std::make_unique<KMoxFile>();
    // The importer's open file serves every probe and the reader: one open per file.
    if (!stream && importer_)
        stream = importer_->GetSourceStream();
    KString fullPath = path;
    // A relative path is made absolute against the current directory so folder_ names a real
    // folder; "scene.mox" opened in "/work" becomes "/work", the separator, then "scene.mox".
    if (!path.IsEmpty() && !platform::IsAbsolutePath(std::string(path.View())))
    {
        fullPath = KString(platform::CurrentDirectory());
        fullPath += platform::PathSeparator();
        fullPath += path;
    }
    folder_ = KString(SplitPath(fullPath.View()).folder);

    KMoxHeaderInfo* target = HeaderTarget();
    file_->SetArraysEnabled(family_ == 7);
    file_->SetReadOnly(importer_ && importer_->IsReadOnly());
    file_->SetPassword(front_.GetPassword().View());
    // Cleared before each attempt so that only a wrong-password failure on this file leaves a
    // version behind.
    lockedVersion_ = 0;
    bool opened = false;
    // There are three ways in: a path alone, a stream with a path, or a bare stream. With a stream
    // and a path, the stream counts as updatable only when it is the importer's own source stream
    // and the importer allows updates.
    if (!stream)
        opened = file_->OpenRead(fullPath, false, false, target);
    else if (!path.IsEmpty())
        opened = file_->OpenReadOpened(stream, fullPath,
                                       importer_ && importer_->IsSourceUpdatable() &&
                                           stream == importer_->GetSourceStream(),
                                       false, false, target);
    else
        opened = file_->OpenReadStream(stream, KMoxStreamAccess::ReadOnly, false, false, target);
    // A main section that cannot be read means a damaged file; saying so here keeps the
    // header facts of a truncated file from passing for a file without content.
    bool readable = opened && file_->OpenSection(0);
    // Section 0 is only probed here; the later reads open it themselves.
    if (readable)
        file_->CloseSection();
    if (!readable)
    {
        front_.GetStatus().SetCodeAndText(ReaderStatusOf(file_->LastError()),
                                          file_->LastErrorText());
        if (file_->LastError() == KMoxFileError::WrongPassword)
            lockedVersion_ = file_->FileVersion();
        // A failed open leaves file_ null, which is what OpenForHeader checks when it reuses a
        // failed attempt made ahead.
        file_.reset();
        return false;
    }
    FinishOpen(*target);
    return true;
}

bool KMoxSceneReaderCore::AdoptAhead(KMoxSceneReaderCore& probe, int flags)
{
    // Versions 5 and 6 open a file alike; version 7 reads arrays and its header differently.
    if (family_ == 7 || probe.family_ == 7 || !probe.openedAhead_ || !probe.aheadOpened_ ||
        !probe.file_ || probe.aheadFlags_ != flags || probe.importer_ != importer_)
        return false;
    // Takes the header record the probe filled: its local record if it has one, otherwise the
    // importer's. Without either, adoption is refused before anything is moved.
    KMoxHeaderInfo* target = probe.localHeader_ ? probe.localHeader_.get()
                             : importer_        ? importer_->QueryHeaderInfo()
                                                : nullptr;
    if (!target)
        return false;
    // The open file and the local header move to this reader. probe.CloseFile then finds no file
    // to close and only clears the probe's ahead and summary state.
    file_ = std::move(probe.file_);
    folder_ = probe.folder_;
    localHeader_ = std::move(probe.localHeader_);
    lockedVersion_ = 0;
    probe.CloseFile();
    if (family_ != 5)
    {
        readGlobalSettings_ = (flags & ReadGlobalSettingsFlag) != 0;
        readContentCounts_ = (flags & ReadContentCountsFlag) != 0;
    }
    FinishOpen(*target);
    // Marking the adopted open as done ahead lets the next OpenForHeader with these flags and the
    // probe's path return true without reopening.
    openedAhead_ = true;
    aheadOpened_ = true;
    aheadPath_ = probe.aheadPath_;
    aheadFlags_ = flags;
    return true;
}

// What a family reads once its file is open: the camera, the settings and the counts.
void KMoxSceneReaderCore::FinishOpen(const KMoxHeaderInfo& header)
{
    const KMoxCameraResolution& camera = header.cameraResolution;
    // A camera counts only when both sizes are nonzero and a resolution mode is set. Family 7
    // keeps it; the other families pass it to the front reader.
    if (camera.width != 0.0 && camera.height != 0.0 && !camera.resolutionMode.IsEmpty())
    {
        if (family_ == 7)
        {
            camera_ = camera;
            camera_.valid = 1;
        }
        else
        {
            front_.SetCameraResolution(camera.cameraName, camera.resolutionMode, camera.width,
                                       camera.height);
        }
    }

    if (family_ == 7)
    {
        // The cast relies on HeaderTarget having made this record type for family 7; AdoptAhead
        // refuses family 7, so only Open reaches this path.
        auto* local = static_cast<KMoxHeaderInfoWithSceneInfo*>(localHeader_.get());
        sceneInfo_ = local->TakeSceneInfo();
        // Only the listed header facts are copied into the importer's record; its other fields
        // keep their values.
        if (importer_ && importer_->QueryHeaderInfo())
        {
            KMoxHeaderInfo& header = *importer_->QueryHeaderInfo();
            header.cameraResolution = local->cameraResolution;
            header.timeStampValid = local->timeStampValid;
            header.creationTime = local->creationTime;
            header.creator = local->creator;
            header.fileVersionToWrite = local->fileVersionToWrite;
            header.encrypted = local->encrypted;
            // The older readers' try, which read these too, is skipped for most such files.
            header.customWriter = local->customWriter;
            header.pleFlag = local->pleFlag;
        }
    }

    // Both flags are reset on every open so that they reflect reads of this file only.
    globalSettingsRead_ = false;
    summaryRead_ = false;
    if (family_ != 5)
    {
        if (readGlobalSettings_)
            ReadGlobalSettings();
        if (readContentCounts_)
            ReadContentCounts();
    }
}

void KMoxSceneReaderCore::CloseFile()
{
    openedAhead_ = false;
    summaryRead_ = false;
    if (file_)
    {
        file_->Close();
        file_.reset();
    }
}

void KMoxSceneReaderCore::ReadGlobalSettings()
{
    // If section 0 cannot be opened, nothing is read and the stored values stay as they were.
    if (!file_->OpenSection(0))
        return;
    int major = 0, minor = 0, revision = 0;
    SplitVersion(file_->CurrentSectionVersion(), major, minor, revision);

    if (family_ == 7)
    {
        // For family 7, minor version 0 (for example 7000) nests "GlobalSettings" inside
        // "Objects"; later minors (for example 7100) keep it at the section's top level.
        const bool insideObjects = minor == 0;
        bool entered = true;
        if (insideObjects)
        {
            entered = file_->BeginField("Objects");
            if (entered && !file_->EnterBlock())
            {
                file_->EndField();
                entered = false;
            }
        }
        if (entered)
        {
            if (file_->BeginField("GlobalSettings"))
            {
                // A field without its block defines nothing, the time mode included.
                if (file_->EnterBlock())
                {
                    // Set as soon as the block is entered, before the property block is read, so
                    // QueryTimeMode accepts the file even if the properties fail to read.
                    globalSettingsRead_ = true;
                    file_->ReadIntField("Version", 1000);
                    if (globalSettings_)
                        ReadPropertyBlock(*file_, *globalSettings_, false,
                                          PropertyBlockDialect::Version7);
                    file_->ReadIntField("ObjectFlags", 0);
                    file_->LeaveBlock();
                }
                file_->EndField();
            }
            if (insideObjects)
            {
                file_->LeaveBlock();
                file_->EndField();
            }
        }
    }
    else if (file_->BeginField("Objects"))
    {
        if (file_->EnterBlock())
        {
            // Families 5 and 6 read into a temporary object and keep only the axis, unit and time
            // mode taken from it.
            KMoxObjectPtr<KMoxGlobalSettings> temporary(
                manager_.Create<KMoxGlobalSettings>("TempGlobalSettings"));
            if (temporary && file_->BeginField("GlobalSettings"))
            {
                if (file_->EnterBlock())
                {
                    file_->ReadIntField("Version", 1000);
                    ReadPropertyBlock(*file_, *temporary, false, PropertyBlockDialect::Version6);
                    axis_ = temporary->AxisConventionOf();
                    unit_ = temporary->LengthUnitOf();
                    timeMode_ = temporary->TimeModeOf();
                    file_->LeaveBlock();
                }
                file_->EndField();
            }
            file_->LeaveBlock();
        }
        file_->EndField();
    }
    file_->RewindLevel();
    file_->CloseSection();
}

void KMoxSceneReaderCore::ReadContentCounts()
{
    // Created once and reused by later opens.
    if (!counts_)
        counts_ = std::make_unique<KMoxContentCounts>();
    if (file_->OpenSection(0))
    {
        headersections::ReadDefinitionCounts(*file_, *counts_);
        file_->RewindLevel();
        file_->CloseSection();
    }
    // Only family 6 reads the summary here. A successful read sets summaryRead_, which lets
    // ReadTakeList skip a second pass, and adds the summary counts when settings exist.
    if (family_ == 6)
    {
        const auto context = MakeContext();
        summaryRead_ = headersections::ReadSummary(*file_, context, folder_, takes_, sceneInfo_);
        if (summaryRead_ && context.settings)
            headersections::AppendSummaryCounts(*context.settings, *counts_);
    }
}

bool KMoxSceneReaderCore::ReadTakeList(bool readNow)
{
    if (!file_)
    {
        front_.GetStatus().SetCode(KMoxReaderStatus::FileNotOpened);
        return false;
    }
    const auto context = MakeContext();
    // Opening already took the scene information of a version-7 file.
    if (family_ == 7 && localHeader_ && !sceneInfo_)
    {
        sceneInfo_ = static_cast<KMoxHeaderInfoWithSceneInfo*>(localHeader_.get())->TakeSceneInfo();
    }
    // When a section is already open, the options are read in place, and only if readNow asks for
    // it.
    if (file_->CurrentSectionIndex() >= 0)
    {
        if (!readNow)
            return false;
        headersections::ReadFileOptions(*file_, context, folder_, takes_);
        return true;
    }
    // Reading the content counts may have read the summary already; reading it again would
    // give the same takes and picture at the cost of a second pass.
    if (family_ != 7 &&
        (summaryRead_ || headersections::ReadSummary(*file_, context, folder_, takes_, sceneInfo_)))
        return true;
    // Family 7 always falls through to here. Without readNow nothing is read.
    if (!readNow || !file_->OpenSection(0))
        return false;
    headersections::ReadFileOptions(*file_, context, folder_, takes_);
    file_->CloseSection();
    // Families 5 and 6 then append the summary's takes and scene information after the options.
    if (family_ != 7)
        headersections::AppendSummary(*file_, context, takes_, sceneInfo_.get());
    return true;
}

bool KMoxSceneReaderCore::QueryAxisAndUnit(KMoxAxisConvention* axis, KMoxLengthUnit* unit) const
{
    // On false, both outputs are left untouched.
    if (family_ == 5 || !axis || !unit)
        return false;
    // Family 7 reads from its long-lived settings object even when no "GlobalSettings" block was
    // read. The others return what ReadGlobalSettings stored, or the Y-up right-handed and 1.0
    // defaults set at construction.
    if (family_ == 7 && globalSettings_)
    {
        *axis = globalSettings_->AxisConventionOf();
        *unit = globalSettings_->LengthUnitOf();
        return true;
    }
    *axis = axis_;
    *unit = unit_;
    return true;
}

bool KMoxSceneReaderCore::QueryTimeMode(TimeMode* mode) const
{
    if (!mode)
        return false;
    if (family_ == 5)
    {
        *mode = 0;
        return false;
    }
    // Family 7 reports a time mode only after a "GlobalSettings" block was entered on this open.
    if (family_ == 7 && !globalSettingsRead_)
        return false;
    const TimeMode value =
        family_ == 7 && globalSettings_ ? globalSettings_->TimeModeOf() : timeMode_;
    // A time mode of 0 counts as none, and the output is left untouched.
    if (value == 0)
        return false;
    *mode = value;
    return true;
}

bool KMoxSceneReaderCore::QueryContentCounts(KMoxContentCounts* counts) const
{
    if (family_ == 5 || !counts)
        return false;
    // Without counts, the output is reset to a default record and false is returned.
    if (!counts_)
    {
        *counts = KMoxContentCounts();
        return false;
    }
    *counts = *counts_;
    return true;
}

} // namespace moxsdk_2012_0
