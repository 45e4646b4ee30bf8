#pragma once
// The reader interface that the importer drives; the native scene-file readers implement it.

#include "core/KMoxCameraResolution.h"
#include "core/KString.h"
#include "core/TimeMode.h"
#include "io/KMoxIOStatus.h"

#include <vector>

namespace moxsdk_2012_0
{
class KMoxAxisConvention;
class KMoxContentCounts;
class KMoxDocument;
class KMoxDocumentInfo;
class KMoxImporter;
class KMoxIOSettings;
class KMoxLengthUnit;
class KMoxObjectManager;
class KMoxStream;
class KMoxTakeSummary;

// Flags of OpenForHeader.
inline constexpr int ReadGlobalSettingsFlag = 1;
inline constexpr int ReadContentCountsFlag = 2;

class KMoxFileReader
{
public:
    KMoxFileReader(KMoxObjectManager& manager, int readerId);
    virtual ~KMoxFileReader();
    KMoxFileReader(const KMoxFileReader&) = delete;
    KMoxFileReader& operator=(const KMoxFileReader&) = delete;

    virtual void QueryVersion(int& major, int& minor, int& revision) = 0;
    virtual bool OpenForHeader(const KString& path, int flags) = 0;
    virtual bool OpenStream(KMoxStream* stream) = 0;
    virtual bool OpenPath(const KString& path) = 0;
    virtual void CloseFile() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool ReadTakeList(bool readNow) = 0;
    // Reading a whole scene is not part of this library; readers report it as a failure.
    virtual bool Read(KMoxDocument* document);
    virtual bool QueryAxisAndUnit(KMoxAxisConvention* axis, KMoxLengthUnit* unit);
    virtual bool QueryContentCounts(KMoxContentCounts* counts);
    virtual bool QueryTimeMode(TimeMode* mode);
    virtual KMoxDocumentInfo* GetSceneInfo() = 0;
    virtual const std::vector<KMoxTakeSummary*>& GetTakeList() = 0;
    virtual bool QueryCameraResolution(KString& cameraName, KString& resolutionMode, double& width,
                                       double& height);

    KMoxIOSettings* GetIOSettings() const { return ioSettings_; }
    virtual void SetIOSettings(KMoxIOSettings* settings) { ioSettings_ = settings; }
    void SetPassword(const KString& password) { password_ = password; }
    // What a password-protected file is opened with; empty when none was given.
    const KString& GetPassword() const { return password_; }

    KMoxIOStatus& GetStatus() { return status_; }
    int GetReaderId() const { return readerId_; }
    KMoxObjectManager& GetManager() const { return manager_; }
    const KString& GetClosingMessage() const { return closingMessage_; }

    // Keeps the first resolution it is given.
    void SetCameraResolution(const KString& cameraName, const KString& resolutionMode, double width,
                             double height);

protected:
    KMoxObjectManager& manager_;
    KMoxCameraResolution cameraResolution_;
    KMoxIOStatus status_;
    KString closingMessage_;
    KString password_;
    int readerId_;
    KMoxIOSettings* ioSettings_ = nullptr;
};

} // namespace moxsdk_2012_0
