/*
 * Wraps a shell stream over a file or in-memory bytes in a COM object that counts reads and write
 * attempts into a StreamCounts the caller may share, and fails reads or Stat as StreamBehaviour
 * asks. WatchedFileStream and WatchedBytesStream make the inner stream and hand it to Watch, which
 * yields null when there is no inner stream. Read and Stat consult the inner stream, Seek passes
 * straight through and so moves the position that Read checks, and Write and the other changing
 * calls are refused.
 */
#include "WatchedStream.h"

#include <shlwapi.h>

namespace shellext::test
{
namespace
{

// Holds one reference count that starts at 1, so the object returned by new already carries its
// caller's reference; the last Release deletes it, which is why the destructor is private.
class WatchedStream final : public IStream
{
public:
    // A null counts gets a private StreamCounts, so counts_ is never null and every method may
    // increment it without a check.
    WatchedStream(ComPtr<IStream> inner, std::shared_ptr<StreamCounts> counts,
                  StreamBehaviour behaviour)
        : inner_(std::move(inner)),
          counts_(counts ? std::move(counts) : std::make_shared<StreamCounts>()),
          behaviour_(behaviour)
    {
    }

    STDMETHODIMP QueryInterface(REFIID id, void** result) override
    {
        // IStream derives from ISequentialStream, so both IDs answer with the same pointer.
        static const InterfaceEntry<WatchedStream> interfaces[] = {
            {&IID_IStream, [](WatchedStream& s) -> IUnknown* { return &s; }},
            {&IID_ISequentialStream, [](WatchedStream& s) -> IUnknown* { return &s; }},
        };
        return QueryInterfaceFromTable(*this, interfaces, id, result);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG count = --references_;
        if (count == 0)
            delete this;
        return count;
    }

    STDMETHODIMP Read(void* buffer, ULONG size, ULONG* read) override
    {
        // Counted before any check, so refused reads still show in readCalls but add nothing to
        // bytesRead.
        ++counts_->readCalls;
        if (read)
            *read = 0;
        LARGE_INTEGER zero{};
        ULARGE_INTEGER here{};
        // The current position comes from a zero-length relative seek on the inner stream; a
        // failure there is reported as a read fault.
        if (FAILED(inner_->Seek(zero, STREAM_SEEK_CUR, &here)))
            return STG_E_READFAULT;
        // A read is refused whole, not cut short: at position 100 with size 50 and failReadsFrom
        // 120, 150 exceeds 120, so nothing is read and the position stays at 100.
        if (here.QuadPart + size > behaviour_.failReadsFrom)
            return STG_E_READFAULT;
        ULONG got = 0;
        // The inner result is passed on unchanged, so a short read at the end of the data reports
        // whatever the inner stream reports.
        const HRESULT hr = inner_->Read(buffer, size, &got);
        counts_->bytesRead += got;
        if (read)
            *read = got;
        return hr;
    }
    STDMETHODIMP Write(const void*, ULONG, ULONG* written) override
    {
        ++counts_->writeCalls;
        if (written)
            *written = 0;
        return STG_E_ACCESSDENIED;
    }
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        return inner_->Seek(move, origin, position);
    }
    STDMETHODIMP SetSize(ULARGE_INTEGER) override { return Refused(); }
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return Refused();
    }
    STDMETHODIMP Commit(DWORD) override { return Refused(); }
    STDMETHODIMP Revert() override { return Refused(); }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return Refused(); }
    // UnlockRegion is neither counted nor answered with access denied.
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    STDMETHODIMP Stat(STATSTG* status, DWORD flags) override
    {
        if (behaviour_.failStat)
            return STG_E_ACCESSDENIED;
        return inner_->Stat(status, flags);
    }
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

private:
    ~WatchedStream() = default;
    // SetSize, CopyTo, Commit, Revert and LockRegion all land here, so writeCalls counts them
    // together with Write.
    HRESULT Refused()
    {
        ++counts_->writeCalls;
        return STG_E_ACCESSDENIED;
    }

    ULONG references_ = 1;
    ComPtr<IStream> inner_;
    std::shared_ptr<StreamCounts> counts_;
    StreamBehaviour behaviour_;
};

// The new object's initial reference goes to the returned pointer through Put, so no extra AddRef
// is taken; a null inner stream yields null and drops counts.
ComPtr<IStream> Watch(ComPtr<IStream> inner, std::shared_ptr<StreamCounts> counts,
                      StreamBehaviour behaviour)
{
    ComPtr<IStream> watched;
    if (inner)
        *watched.Put() = new WatchedStream(std::move(inner), std::move(counts), behaviour);
    return watched;
}

} // namespace

ComPtr<IStream> WatchedFileStream(const std::wstring& path, std::shared_ptr<StreamCounts> counts,
                                  StreamBehaviour behaviour)
{
    ComPtr<IStream> file;
    // Opened for reading, denying other writers and without creating the file, so a missing path
    // returns null.
    if (FAILED(SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE,
                                      FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, file.Put())))
        return {};
    return Watch(std::move(file), std::move(counts), behaviour);
}

ComPtr<IStream> WatchedBytesStream(const std::string& bytes, std::shared_ptr<StreamCounts> counts,
                                   StreamBehaviour behaviour)
{
    ComPtr<IStream> memory;
    *memory.Put() = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                      static_cast<UINT>(bytes.size()));
    return Watch(std::move(memory), std::move(counts), behaviour);
}

} // namespace shellext::test
