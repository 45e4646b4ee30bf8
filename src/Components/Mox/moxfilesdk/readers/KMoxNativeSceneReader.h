#pragma once
// The three native scene-file readers. Each is a front object over the shared header-mode
// implementation, created for one version family.

#include "io/KMoxFileReader.h"
#include "readers/internal/KMoxSceneReaderCore.h"

#include <memory>

namespace moxsdk_2012_0
{

class KMoxNativeSceneReader : public KMoxFileReader
{
public:
    void QueryVersion(int& major, int& minor, int& revision) override;
    bool OpenForHeader(const KString& path, int flags) override;
    bool OpenAhead(const KString& path, int flags) { return core_->OpenAhead(path, flags); }
    bool AdoptAhead(KMoxNativeSceneReader& probe, int flags)
    {
        return core_->AdoptAhead(*probe.core_, flags);
    }
    bool OpenStream(KMoxStream* stream) override;
    bool OpenPath(const KString& path) override;
    void CloseFile() override;
    bool IsOpen() const override;
    bool ReadTakeList(bool readNow) override;
    bool QueryAxisAndUnit(KMoxAxisConvention* axis, KMoxLengthUnit* unit) override;
    bool QueryContentCounts(KMoxContentCounts* counts) override;
    bool QueryTimeMode(TimeMode* mode) override;
    KMoxDocumentInfo* GetSceneInfo() override;
    const std::vector<KMoxTakeSummary*>& GetTakeList() override;

protected:
    KMoxNativeSceneReader(int family, KMoxObjectManager& manager, KMoxImporter* importer,
                          int readerId);
    ~KMoxNativeSceneReader() override;

private:
    std::unique_ptr<KMoxSceneReaderCore> core_;
    std::vector<KMoxTakeSummary*> takeView_;
};

class KMoxReaderV5 final : public KMoxNativeSceneReader
{
public:
    KMoxReaderV5(KMoxObjectManager& manager, KMoxImporter* importer, int readerId)
        : KMoxNativeSceneReader(5, manager, importer, readerId)
    {
    }
};

class KMoxReaderV6 final : public KMoxNativeSceneReader
{
public:
    KMoxReaderV6(KMoxObjectManager& manager, KMoxImporter* importer, int readerId)
        : KMoxNativeSceneReader(6, manager, importer, readerId)
    {
    }
};

class KMoxReaderV7 final : public KMoxNativeSceneReader
{
public:
    KMoxReaderV7(KMoxObjectManager& manager, KMoxImporter* importer, int readerId)
        : KMoxNativeSceneReader(7, manager, importer, readerId)
    {
    }
};

// The native format's create function: probes the file with the version-5, then 6, then 7
// reader and returns a new reader of the matching version; null when none matches.
KMoxFileReader* CreateNativeMoxReader(KMoxObjectManager& manager, KMoxImporter& importer,
                                      std::int32_t localIndex, std::int32_t readerId);

} // namespace moxsdk_2012_0
