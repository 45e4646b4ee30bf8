#pragma once
// Reads a file's header extension as usual and walks its whole record on the way, for front
// ends that show or keep the fields a binary file holds before its first section.

#include "core/KMoxHeaderInfo.h"
#include "tree/FieldWalk.h"

#include <string>

namespace moxsdk_2012_0
{

class HeaderFieldWalk final : public KMoxHeaderInfo
{
public:
    explicit HeaderFieldWalk(FieldVisitor& visitor) : visitor_(visitor) {}
    bool ReadMore(KMoxFile& file) override;
    // True when the record was walked whole; an unreadable part leaves the header as read.
    bool Walked() const { return walked_; }

private:
    FieldVisitor& visitor_;
    bool walked_ = false;
    std::string error_;
};

} // namespace moxsdk_2012_0
