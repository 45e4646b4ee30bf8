#include "readers/KMoxNativeSceneReader.h"

#include "container/KMoxFile.h"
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
// A reader of the given family that has opened the file as the importer is about to open it
// (opened tells how that went); null when it cannot be made.
template <class Reader>
std::unique_ptr<Reader> TriedReader(KMoxObjectManager& manager, KMoxImporter& importer,
                                    int readerId, bool withPassword, bool& opened)
{
    opened = false;
    if (!MoxAllocationAllowed(sizeof(Reader)))
        return nullptr;
    std::unique_ptr<Reader> reader(new (std::nothrow) Reader(manager, &importer, readerId));
    if (!reader)
        return nullptr;
    if (withPassword)
        reader->SetPassword(importer.GetPassword());
    opened = reader->OpenAhead(importer.GetFileName(), importer.HeaderReadFlags());
    return reader;
}

template <class Reader>
Reader* NewReader(KMoxObjectManager& manager, KMoxImporter* importer, int readerId)
{
    if (!MoxAllocationAllowed(sizeof(Reader)))
        return nullptr;
    return new (std::nothrow) Reader(manager, importer, readerId);
}

// A password-protected file that did not open for want of the right password: its header's
// version is known all the same.
bool Locked(KMoxNativeSceneReader& reader)
{
    return reader.GetStatus().GetCodeAs<KMoxReaderStatus>() == KMoxReaderStatus::WrongPassword;
}

int MajorVersion(KMoxNativeSceneReader& reader)
{
    int major = 0, minor = 0, revision = 0;
    reader.QueryVersion(major, minor, revision);
    return major;
}
} // namespace

// The version decides the reader. The version-5 and -6 readers open a file alike (the same
// header record, no arrays), so one open tells whether either matches; the version-7 reader
// opens differently (arrays, the scene information of its header) and is tried on its own.
// Each try opens the file as the importer would, and the reader that matches keeps it open:
// its first OpenForHeader finds the header read. The older readers' try carries no password:
// a locked file stops there with its version known, and only the reader chosen derives the
// key, once.
KMoxFileReader* CreateNativeMoxReader(KMoxObjectManager& manager, KMoxImporter& importer,
                                      std::int32_t, std::int32_t readerId)
{
    if (importer.GetFileName().IsEmpty() && !importer.GetSourceStream())
        return NewReader<KMoxReaderV7>(manager, &importer, readerId);
    bool opened = false;
    // A file whose first bytes state version 7 goes to the version-7 reader first: the older
    // readers' try would read its whole header only to refuse it. Should that reader not
    // take it (the header extension may restate the version), the usual order follows.
    if (KMoxStream* stream = importer.GetSourceStream();
        stream && KMoxFile::StatedVersion(*stream) / 1000 == 7)
    {
        auto newest = TriedReader<KMoxReaderV7>(manager, importer, readerId, true, opened);
        if (newest && (opened || Locked(*newest)) && MajorVersion(*newest) == 7)
        {
            // A locked file's header facts are the ones the older readers' try leaves.
            if (!opened)
                if (auto older =
                        TriedReader<KMoxReaderV5>(manager, importer, readerId, false, opened))
                    older->CloseFile();
            return newest.release();
        }
    }
    if (auto older = TriedReader<KMoxReaderV5>(manager, importer, readerId, false, opened);
        older && (opened || Locked(*older)))
    {
        const int major = MajorVersion(*older);
        if (major < 6)
            return opened ? older.release() : NewReader<KMoxReaderV5>(manager, &importer, readerId);
        if (major == 6)
        {
            // The version-6 reader takes the file as the try opened it: no second open.
            KMoxReaderV6* reader = NewReader<KMoxReaderV6>(manager, &importer, readerId);
            if (reader && opened)
                reader->AdoptAhead(*older, importer.HeaderReadFlags());
            older->CloseFile();
            return reader;
        }
        older->CloseFile();
    }
    auto newest = TriedReader<KMoxReaderV7>(manager, importer, readerId, true, opened);
    if (newest && (opened || Locked(*newest)) && MajorVersion(*newest) == 7)
        return newest.release();
    return nullptr;
}

} // namespace moxsdk_2012_0
