#pragma once
// Opens one scene file, has the matching reader gather its header information without loading
// the scene, and answers queries about it.

#include "core/KMoxHeaderInfo.h"
#include "io/KMoxIO.h"
#include "io/KMoxImportState.h"

#include <memory>
#include <vector>

namespace moxsdk_2012_0
{
class KMoxDocument;
class KMoxDocumentInfo;
class KMoxIOSettings;
class KMoxStream;
class KMoxTakeSummary;

class KMoxImporter : public KMoxIO
{
public:
    static inline KMoxClassId ClassId;

    // Created through the manager, named as given; the second form connects the importer to
    // an existing object as its child.
    static KMoxImporter* Create(KMoxObjectManager* manager, const char* name);
    static KMoxImporter* Create(KMoxObject* container, const char* name);
    // The class's constructor function.
    static KMoxObject* Construct(KMoxObjectManager& manager, const char* name,
                                 const KMoxObject* source);

    virtual bool Initialize(const char* path, int formatId = -1,
                            KMoxIOSettings* settings = nullptr);
    // Takes the stream over.
    virtual bool InitializeFromStream(std::unique_ptr<KMoxStream> stream,
                                      KMoxIOSettings* settings = nullptr);
    KMoxStream* GetSourceStream() const { return stream_.get(); }
    // Whether the importer's own open file may be written (a summary appended).
    bool IsSourceUpdatable() const { return stream_ && sourceUpdatable_; }

    void SetReadGlobalSettings(bool read) { state_->readGlobalSettings = read; }
    void SetReadContentCounts(bool read) { state_->readContentCounts = read; }
    // Whether the readers keep the pixels of the thumbnails they read, or only their size.
    void SetReadThumbnailPixels(bool read) { state_->readThumbnailPixels = read; }
    bool ReadsThumbnailPixels() const { return state_->readThumbnailPixels; }
    // The OpenForHeader flags the two settings above ask of a reader.
    int HeaderReadFlags() const;
    void SetPassword(const char* password) { state_->password = password ? password : ""; }
    const KString& GetPassword() const { return state_->password; }
    // Read-only: Initialize opens the file once, read-only, and the readers read through that
    // one open file, so reading never writes (no summary is appended to a version-5/6 file).
    // A file that cannot be opened fails with code 3 and the system's reason as its text.
    void SetReadOnly(bool readOnly) { state_->readOnly = readOnly; }
    bool IsReadOnly() const { return state_->readOnly; }
    void SetIOSettings(KMoxIOSettings* settings) { settings_ = settings; }
    KMoxIOSettings* GetIOSettings() const { return settings_; }

    bool QueryFileVersion(int& major, int& minor, int& revision) const;
    KMoxHeaderInfo* QueryHeaderInfo() { return headerInfo_.get(); }
    bool QueryCameraResolution(KString& cameraName, KString& resolutionMode, double& width,
                               double& height) const;
    bool QueryAxisAndUnit(KMoxAxisConvention* axis, KMoxLengthUnit* unit) const;
    bool QueryTimeMode(TimeMode* mode) const;
    bool QueryContentCounts(KMoxContentCounts* counts) const;
    // What QueryContentCounts copies, to be read in place.
    const KMoxContentCounts& GetContentCounts() const { return state_->counts; }

    int GetTakeCount();
    KMoxTakeSummary* GetTakeSummary(int index);
    KString GetCurrentTakeName();
    KMoxDocumentInfo* GetSceneInfo();

    // Reading a whole scene into a document. With nonBlocking the work runs on a worker
    // thread; IsImporting tells when it has ended and gives its result.
    bool Import(KMoxDocument* document, bool nonBlocking = false);
    bool IsImporting(bool& result);

    void Reset();
    // Waits for a non-blocking import's worker before leaving the manager: the worker registers
    // its reader's objects with the same manager.
    void Destroy(bool recursive = false, bool dependents = false) override;

protected:
    KMoxImporter(KMoxObjectManager& manager, std::string_view name);
    ~KMoxImporter() override;
    void Destruct(bool recursive, bool dependents) override;

private:
    bool IsNativeFormat() const;
    // Initialize steps from the empty-name check to the camera resolution.
    bool OpenFile();
    // The caller's settings, or settings of the importer's own.
    void UseSettings(KMoxIOSettings* settings);
    bool EnsureTakesRead();
    // Fetches the take list once; false for a non-native reader or when fetching fails.
    bool TakesReady();
    bool BlockingImport(KMoxDocument* document);
    void ClearStateAndStream();

    std::unique_ptr<KMoxImportState> state_;
    std::unique_ptr<KMoxStream> stream_;
    bool sourceUpdatable_ = false;
    bool takesRead_ = false;
    std::vector<std::unique_ptr<KMoxTakeSummary>> takes_;
    KMoxObjectPtr<KMoxDocumentInfo> sceneInfo_;
    KString currentTakeName_;
    int major_ = 0, minor_ = 0, revision_ = 0;
    std::unique_ptr<KMoxHeaderInfo> headerInfo_;
    KMoxIOSettings* settings_ = nullptr;
    KMoxObjectPtr<KMoxIOSettings> ownedSettings_;
};

} // namespace moxsdk_2012_0
