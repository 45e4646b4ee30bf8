/*
 * Reads the names from the class record an id points to, and gives one shared empty string for the
 * invalid id.
 */
#include "core/KMoxClassInfo.h"

namespace moxsdk_2012_0
{

namespace
{

const KString& EmptyText()
{
    // Function-local static, so the returned reference stays valid for the rest of the program.
    static const KString empty;
    return empty;
}

} // namespace

const KString& KMoxClassId::GetName() const noexcept
{
    return info_ ? info_->className : EmptyText();
}

const KString& KMoxClassId::GetFileTypeName() const noexcept
{
    return info_ ? info_->fileTypeName : EmptyText();
}

const KString& KMoxClassId::GetFileSubTypeName() const noexcept
{
    return info_ ? info_->fileSubTypeName : EmptyText();
}

const KString& KMoxClassId::GetObjectNamePrefix() const noexcept
{
    return info_ ? info_->objectNamePrefix : EmptyText();
}

} // namespace moxsdk_2012_0
