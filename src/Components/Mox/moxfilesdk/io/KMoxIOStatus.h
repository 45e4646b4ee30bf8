#pragma once
// Code and text of the last failure of an importer, reader or object manager.

#include "core/KString.h"

#include <cstdint>
#include <span>
#include <type_traits>

namespace moxsdk_2012_0
{

// The importer's status codes, as its eleven standard texts number them.
enum class KMoxImporterStatus : int
{
    Corrupted = 0,
    VersionNotSupportedYet = 1,
    VersionNotSupportedAnymore = 2,
    FileNotOpened = 3,
    FileNotCreated = 4,
    OutOfDiskSpace = 5,
    NoFileName = 6,
    Unidentified = 7,
    IndexOutOfRange = 8,
    PasswordError = 9,
    OutOfMemoryForTextures = 10,
};

// The native readers' status codes, as their ten standard texts number them. The first five
// mean what the container's codes of the same numbers mean.
enum class KMoxReaderStatus : int
{
    Corrupted = 0,
    VersionNotSupportedYet = 1,
    VersionNotSupportedAnymore = 2,
    FileNotOpened = 3,
    FileNotCreated = 4,
    WrongPassword = 5,
    StreamOptionsNotSet = 6,
    InvalidDocumentHandle = 7,
    NotAScene = 8,
    Unidentified = 9,
};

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
        systemError_ = 0;
        text_ = (code >= 0 && static_cast<std::uint32_t>(code) < textCount_) ? texts_[code] : "";
    }
    void SetCodeAndText(int code, const KString& text)
    {
        SetCode(code);
        text_ = text;
    }
    template <typename Code>
        requires std::is_enum_v<Code>
    void SetCode(Code code)
    {
        SetCode(static_cast<int>(code));
    }
    template <typename Code>
        requires std::is_enum_v<Code>
    void SetCodeAndText(Code code, const KString& text)
    {
        SetCodeAndText(static_cast<int>(code), text);
    }
    // The C errno value behind a failure the operating system refused (0: none); set after
    // the code, which clears it.
    void SetSystemError(int errorNumber) { systemError_ = errorNumber; }
    void Clear()
    {
        code_ = -1;
        systemError_ = 0;
        text_.Clear();
    }

    int GetCode() const { return code_; }
    template <typename Code>
        requires std::is_enum_v<Code>
    Code GetCodeAs() const
    {
        return static_cast<Code>(code_);
    }
    const KString& GetText() const { return text_; }
    int GetSystemError() const { return systemError_; }
    std::uint32_t StandardTextCount() const { return textCount_; }

private:
    int code_ = -1;
    int systemError_ = 0;
    KString text_;
    const char* const* texts_ = nullptr;
    std::uint32_t textCount_ = 0;
};

} // namespace moxsdk_2012_0
