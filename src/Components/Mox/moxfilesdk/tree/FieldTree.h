#pragma once
// A level of the field tree kept in memory: each field instance with its name, its values
// (array elements in storage of their own) and, when it has one, its block.

#include "tree/FieldWalk.h"

#include <string>
#include <vector>

namespace moxsdk_2012_0
{

struct FieldNode
{
    std::string name;
    std::vector<FieldValue> values;
    bool hasBlock = false;
    std::vector<FieldNode> children;
};

// Collects what a walk meets into nodes.
class FieldTreeBuilder final : public FieldVisitor
{
public:
    explicit FieldTreeBuilder(std::vector<FieldNode>& level) : open_{&level} {}
    void BeginField(std::string_view name) override;
    void Value(int index, const FieldValue& value) override;
    void BeginBlock() override;
    void EndBlock() override;
    void EndField() override {}

private:
    // The levels being filled, innermost last.
    std::vector<std::vector<FieldNode>*> open_;
};

} // namespace moxsdk_2012_0
