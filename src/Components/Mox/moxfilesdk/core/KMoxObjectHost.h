#pragma once
// What an object needs from the manager that registered it. The object manager implements it;
// the object model sees only this, which keeps the core independent of the I/O layer.

namespace moxsdk_2012_0
{

class KMoxObject;
class KMoxObjectManager;

class KMoxObjectHost
{
public:
    virtual KMoxObjectManager* GetObjectManager() noexcept = 0;
    // Removes the object from every list of the host; nothing for an object it does not hold.
    virtual void UnregisterObject(KMoxObject* object) = 0;

protected:
    ~KMoxObjectHost() = default;
};

} // namespace moxsdk_2012_0
