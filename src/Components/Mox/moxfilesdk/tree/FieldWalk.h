#pragma once
// Walks the field tree of the current level of an open scene file, depth first in file order
// (field by field in first-seen order, each field's instances in turn), telling a visitor what
// it meets. Every front end that shows or copies fields walks them this one way.

#include "container/KMoxFile.h"
#include "tree/FieldValue.h"

#include <string>
#include <string_view>

namespace moxsdk_2012_0
{

class FieldVisitor
{
public:
    virtual ~FieldVisitor() = default;
    virtual void BeginField(std::string_view name) = 0;
    // index counts the instance's values from 0; the value's bytes last until it returns.
    virtual void Value(int index, const FieldValue& value) = 0;
    virtual void EndValues() {}
    virtual void BeginBlock() = 0;
    virtual void EndBlock() = 0;
    virtual void EndField() = 0;
};

// Walks the current level and every block below it; false with the reason in error when a
// field instance or a block cannot be read (the visitor then met only part of the level).
[[nodiscard]] bool WalkFieldLevel(KMoxFile& file, FieldVisitor& visitor, std::string& error);

} // namespace moxsdk_2012_0
