#pragma once
// The header-mode reading shared by the native readers of versions 5, 6 and 7. Each reader
// class holds one of these (the version-7 reader as its implementation object) and answers
// the reader interface from it.

#include "core/KMoxAxisConvention.h"
#include "core/KMoxCameraResolution.h"
#include "core/KMoxLengthUnit.h"
#include "core/TimeMode.h"
#include "readers/internal/KMoxHeaderSections.h"

#include <memory>

namespace moxsdk_2012_0
{
class KMoxContentCounts;
class KMoxFile;
class KMoxFileReader;
class KMoxGlobalSettings;
class KMoxHeaderInfo;
class KMoxImporter;
class KMoxIOStatus;
class KMoxStream;

class KMoxSceneReaderCore
{
public:
    KMoxSceneReaderCore(int family, KMoxObjectManager& manager, KMoxImporter* importer,
                        KMoxFileReader& front);
    ~KMoxSceneReaderCore();

    // The open file's version, or that of a file the password kept closed.
    void QueryVersion(int& major, int& minor, int& revision) const;
    bool OpenForHeader(const KString& path, int flags);
    // Opens the file as OpenForHeader(path, flags) would and keeps it open for that call, which
    // then finds the work done (or the same failure): a reader chosen by opening the file reads
    // its header once.
    bool OpenAhead(const KString& path, int flags);
    // Takes over the file a reader of another family opened ahead with the same flags, as
    // OpenAhead(path, flags) would have opened it; false (nothing taken) when the two
    // families open files differently or the other reader holds no such file.
    bool AdoptAhead(KMoxSceneReaderCore& probe, int flags);
    bool OpenPath(const KString& path);
    bool OpenStream(KMoxStream* stream);
    void CloseFile();
    bool IsOpen() const { return file_ != nullptr; }
    bool ReadTakeList(bool readNow);
    bool QueryAxisAndUnit(KMoxAxisConvention* axis, KMoxLengthUnit* unit) const;
    bool QueryTimeMode(TimeMode* mode) const;
    bool QueryContentCounts(KMoxContentCounts* counts) const;
    KMoxDocumentInfo* GetSceneInfo() const { return sceneInfo_.get(); }
    const TakeList& GetTakeList() const { return takes_; }
    // Version 7 keeps its camera resolution here rather than in the reader base.
    const KMoxCameraResolution& CameraResolution() const { return camera_; }

private:
    bool Open(const KString& path, KMoxStream* stream);
    KMoxHeaderInfo* HeaderTarget();
    void FinishOpen(const KMoxHeaderInfo& header);
    void ReadGlobalSettings();
    void ReadContentCounts();
    headersections::Context MakeContext() const;

    int family_; // 5, 6 or 7
    KMoxObjectManager& manager_;
    KMoxImporter* importer_;
    KMoxFileReader& front_;
    std::unique_ptr<KMoxFile> file_;
    KString folder_;
    bool readGlobalSettings_ = false;
    bool readContentCounts_ = true;
    // Set by OpenAhead until the first open; the path and flags it was opened with.
    bool openedAhead_ = false;
    bool aheadOpened_ = false;
    KString aheadPath_;
    int aheadFlags_ = 0;
    KMoxAxisConvention axis_;
    KMoxLengthUnit unit_;
    TimeMode timeMode_ = 0;
    KMoxObjectPtr<KMoxGlobalSettings> globalSettings_;
    // Version 7: a "GlobalSettings" field was found. Its time mode counts only then, since
    // the object's own default would pose as the file's frame rate.
    bool globalSettingsRead_ = false;
    // The summary section has been read since the file was opened (takes, scene information
    // and settings filled from it).
    bool summaryRead_ = false;
    std::unique_ptr<KMoxContentCounts> counts_;
    TakeList takes_;
    // The thumbnails this reader read; its scene information and takes refer to them.
    mutable std::vector<ThumbnailPtr> thumbnails_;
    DocumentInfoPtr sceneInfo_;
    DocumentInfoPtr headerSceneInfo_;
    KMoxCameraResolution camera_;
    std::unique_ptr<KMoxHeaderInfo> localHeader_;
    // The header's version of a password-protected file that did not open for want of the
    // right password: the version stays known, the file does not.
    int lockedVersion_ = 0;
};

} // namespace moxsdk_2012_0
