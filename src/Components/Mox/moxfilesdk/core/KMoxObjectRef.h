#pragma once
// A non-owning reference to a library object that reads as none once the object is destroyed,
// so that shared references (a thumbnail held by several records, a "Reference" property)
// never dangle.

#include <memory>

namespace moxsdk_2012_0
{

class KMoxObject;

class KMoxObjectRef
{
public:
    KMoxObjectRef() noexcept = default;
    // none for a null object.
    explicit KMoxObjectRef(KMoxObject* object);

    KMoxObject* Get() const noexcept { return cell_ ? *cell_ : nullptr; }
    explicit operator bool() const noexcept { return Get() != nullptr; }
    void Reset() noexcept { cell_.reset(); }

    friend bool operator==(const KMoxObjectRef& a, const KMoxObjectRef& b) noexcept
    {
        return a.Get() == b.Get();
    }

private:
    std::shared_ptr<KMoxObject*> cell_;
};

} // namespace moxsdk_2012_0
