#pragma once
// The field tree as moxdump shows it: indented text (one line per field instance, long arrays
// shortened) or JSON ({"name":...,"values":[[code,payload],...],"block":[...]}, every element).
// Strings are UTF-8 as they are; control bytes and bytes that are not UTF-8 are escaped
// (\u00XX in JSON, \xNN in text). NaN and infinities are "nan", "inf", "-inf".

#include "tree/FieldWalk.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace moxsdk_2012_0
{

class FieldDump final : public FieldVisitor
{
public:
    // Appends to out; depth is the indentation of the first level in text (two spaces each).
    // spill, when given, is called with out whenever it holds a chunk's worth, to write and
    // clear it, so that a large tree never sits whole in memory.
    FieldDump(std::string& out, bool json, int depth, std::function<void(std::string&)> spill = {});

    void BeginField(std::string_view name) override;
    void Value(int index, const FieldValue& value) override;
    void EndValues() override;
    void BeginBlock() override;
    void EndBlock() override;
    void EndField() override;

private:
    void Maybe();
    template <typename T> void Array(const FieldValue& value);
    void TextArray(const FieldValue& value);
    void Scalar(char code, const std::string& payload);
    void Text(char code, std::string_view text);
    template <typename T> void Number(char code, T value);

    std::string& out_;
    bool json_;
    int depth_;
    std::function<void(std::string&)> spill_;
    // Per open level: whether its next field instance is its first.
    std::vector<bool> first_{true};
};

} // namespace moxsdk_2012_0
