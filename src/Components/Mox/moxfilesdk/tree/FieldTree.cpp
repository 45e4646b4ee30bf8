/*
 * Builds FieldNode lists from walk events: open_ holds the list being filled at each depth, with
 * the innermost last.
 */
#include "tree/FieldTree.h"

namespace moxsdk_2012_0
{

void FieldTreeBuilder::BeginField(std::string_view name)
{
    open_.back()->push_back(FieldNode{std::string(name), {}, false, {}});
}

void FieldTreeBuilder::Value(int, const FieldValue& value)
{
    FieldValue kept = value;
    // Bytes view the container's buffer, which later reads reuse, so they are copied.
    if (!kept.bytes.empty())
        kept.Keep();
    open_.back()->back().values.push_back(std::move(kept));
}

void FieldTreeBuilder::BeginBlock()
{
    FieldNode& node = open_.back()->back();
    node.hasBlock = true;
    // Nothing is appended to the parent list while the block is open, so this pointer into it
    // stays valid.
    open_.push_back(&node.children);
}

void FieldTreeBuilder::EndBlock()
{
    open_.pop_back();
}

} // namespace moxsdk_2012_0
