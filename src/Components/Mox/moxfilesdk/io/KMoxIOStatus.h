#pragma once
// Code and text of the last failure of an importer, reader or object manager.

#include "core/KString.h"

#include <cstdint>
#include <span>

namespace moxsdk_2012_0
{

class KMoxIOStatus
{
public:
    KMoxIOStatus() = default;
    explicit KMoxIOStatus(std::span<const char* const> standardTexts)
        : texts_(standardTexts.data()), textCount_(static_cast<std::uint32_t>(standardTexts.size()))
    {
    }

    void SetTexts(std::span<const char* const> standardTexts)
    {
        texts_ = standardTexts.data();
        textCount_ = static_cast<std::uint32_t>(standardTexts.size());
    }

    // Stores the code and the standard text of that code (empty for a code without one).
    void SetCode(int code)
    {
        code_ = code;
        text_ = (code >= 0 && static_cast<std::uint32_t>(code) < textCount_) ? texts_[code] : "";
    }
    void SetCodeAndText(int code, const KString& text)
    {
        SetCode(code);
        text_ = text;
    }
    void Clear()
    {
        code_ = -1;
        text_.Clear();
    }

    int GetCode() const { return code_; }
    const KString& GetText() const { return text_; }
    std::uint32_t StandardTextCount() const { return textCount_; }

private:
    int code_ = -1;
    KString text_;
    const char* const* texts_ = nullptr;
    std::uint32_t textCount_ = 0;
};

} // namespace moxsdk_2012_0
