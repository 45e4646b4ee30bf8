#include "readers/KMoxNativeSceneReader.h"

#include "core/KMoxTakeSummary.h"
#include "core/MoxMemory.h"
#include "io/KMoxImporter.h"

#include <new>

namespace moxsdk_2012_0
{
namespace
{
constexpr const char* kReaderTexts[] = {
    "File is corrupted",
    "File version is not supported yet",
    "File version is not supported anymore",
    "File not opened",
    "File not created",
    "Wrong password",
    "Stream options not set",
    "Invalid document handle",
    "Document other than scene are not supported",
    "Unidentified error",
};
} // namespace

KMoxNativeSceneReader::KMoxNativeSceneReader(int family, KMoxObjectManager& manager,
                                             KMoxImporter* importer, int readerId)
    : KMoxFileReader(manager, readerId),
      core_(std::make_unique<KMoxSceneReaderCore>(family, manager, importer, *this))
{
    status_.SetTexts(kReaderTexts);
    if (importer)
        ioSettings_ = importer->GetIOSettings();
}

KMoxNativeSceneReader::~KMoxNativeSceneReader() = default;

void KMoxNativeSceneReader::QueryVersion(int& major, int& minor, int& revision)
{
    core_->QueryVersion(major, minor, revision);
}

bool KMoxNativeSceneReader::OpenForHeader(const KString& path, int flags)
{
    return core_->OpenForHeader(path, flags);
}

bool KMoxNativeSceneReader::OpenStream(KMoxStream* stream)
{
    return core_->OpenStream(stream);
}

bool KMoxNativeSceneReader::OpenPath(const KString& path)
{
    return core_->OpenPath(path);
}

void KMoxNativeSceneReader::CloseFile()
{
    core_->CloseFile();
}

bool KMoxNativeSceneReader::IsOpen() const
{
    return core_->IsOpen();
}

bool KMoxNativeSceneReader::ReadTakeList(bool readNow)
{
    return core_->ReadTakeList(readNow);
}

bool KMoxNativeSceneReader::QueryAxisAndUnit(KMoxAxisConvention* axis, KMoxLengthUnit* unit)
{
    return core_->QueryAxisAndUnit(axis, unit);
}

bool KMoxNativeSceneReader::QueryContentCounts(KMoxContentCounts* counts)
{
    return core_->QueryContentCounts(counts);
}

bool KMoxNativeSceneReader::QueryTimeMode(TimeMode* mode)
{
    return core_->QueryTimeMode(mode);
}

KMoxDocumentInfo* KMoxNativeSceneReader::GetSceneInfo()
{
    return core_->GetSceneInfo();
}

const std::vector<KMoxTakeSummary*>& KMoxNativeSceneReader::GetTakeList()
{
    takeView_.clear();
    for (const auto& take : core_->GetTakeList())
        takeView_.push_back(take.get());
    return takeView_;
}

namespace
{
template <class Reader>
bool ProbeMatches(KMoxObjectManager& manager, KMoxImporter& importer, int readerId,
                  bool (*matches)(int major))
{
    Reader probe(manager, &importer, readerId);
    const KString& path = importer.GetFileName();
    KMoxStream* stream = importer.GetSourceStream();
    const bool opened = !path.IsEmpty() ? probe.OpenPath(path) : probe.OpenStream(stream);
    // Probes carry no password: a locked file whose version this reader accepts stops at the
    // password, and its header's version decides as an open file's would.
    if (!opened && probe.GetStatus().template GetCodeAs<KMoxReaderStatus>() !=
                       KMoxReaderStatus::WrongPassword)
        return false;
    int major = 0, minor = 0, revision = 0;
    probe.QueryVersion(major, minor, revision);
    probe.CloseFile();
    return matches(major);
}

template <class Reader>
KMoxFileReader* NewReader(KMoxObjectManager& manager, KMoxImporter* importer, int readerId)
{
    if (!MoxAllocationAllowed(sizeof(Reader)))
        return nullptr;
    return new (std::nothrow) Reader(manager, importer, readerId);
}
} // namespace

KMoxFileReader* CreateNativeMoxReader(KMoxObjectManager& manager, KMoxImporter& importer,
                                      std::int32_t, std::int32_t readerId)
{
    if (importer.GetFileName().IsEmpty() && !importer.GetSourceStream())
        return NewReader<KMoxReaderV7>(manager, &importer, readerId);
    if (ProbeMatches<KMoxReaderV5>(manager, importer, readerId, [](int m) { return m < 6; }))
        return NewReader<KMoxReaderV5>(manager, &importer, readerId);
    if (ProbeMatches<KMoxReaderV6>(manager, importer, readerId, [](int m) { return m == 6; }))
        return NewReader<KMoxReaderV6>(manager, &importer, readerId);
    if (ProbeMatches<KMoxReaderV7>(manager, importer, readerId, [](int m) { return m == 7; }))
        return NewReader<KMoxReaderV7>(manager, &importer, readerId);
    return nullptr;
}

} // namespace moxsdk_2012_0
