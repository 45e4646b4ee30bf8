#pragma once
// The common base of the importer and the exporter: status, file name and owning manager.

#include "core/KMoxObject.h"
#include "core/KString.h"
#include "io/KMoxIOStatus.h"

#include <string_view>

namespace moxsdk_2012_0
{
class KMoxObjectManager;

class KMoxIO : public KMoxObject
{
public:
    static inline KMoxClassId ClassId;

    KMoxIOStatus& GetStatus() { return status_; }
    const KMoxIOStatus& GetStatus() const { return status_; }
    virtual void SetFileName(const KString& fileName) { fileName_ = fileName; }
    virtual const KString& GetFileName() const { return fileName_; }
    KMoxObjectManager& GetIOManager() const { return manager_; }

protected:
    KMoxIO(KMoxObjectManager& manager, std::string_view name, std::span<const char* const> texts)
        : KMoxObject(name), status_(texts), manager_(manager)
    {
    }
    ~KMoxIO() override = default;

    KMoxIOStatus status_;
    KString fileName_;
    KMoxObjectManager& manager_;
    // The reader's closing message after an import.
    KString closingMessage_;
};

} // namespace moxsdk_2012_0
