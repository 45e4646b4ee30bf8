/*
 * Opens a scene file read-only through a platform stream, with arrays enabled. During the open,
 * the header walk records the header extension into header_. ReadSection later reads one section
 * at a time: it opens the section, walks it into nodes and closes it. Failures come back in a
 * FieldTreeFailure with the container's code and text.
 */
#include "tree/FieldTreeFile.h"

#include "container/KMoxFileStream.h"
#include "platform/Platform.h"

namespace moxsdk_2012_0
{

FieldTreeFile::FieldTreeFile() = default;

FieldTreeFile::~FieldTreeFile()
{
    Close();
}

bool FieldTreeFile::Open(const std::string& path, std::string_view password,
                         FieldTreeFailure& failure)
{
    // Closing first drops any earlier file, stream and header before a reopen.
    Close();
    int errorNumber = 0;
    platform::FilePtr opened = platform::OpenFileForReading(path, failure.text, errorNumber);
    if (!opened)
    {
        failure.code = static_cast<int>(KMoxFileError::FileNotOpened);
        failure.systemError = errorNumber;
        return false;
    }
    stream_ = std::make_unique<KMoxFileStream>(std::move(opened));
    file_.SetArraysEnabled(true);
    file_.SetReadOnly(true);
    file_.SetPassword(password);
    // headerWalk_ fills header_ through headerBuilder_ while the head is read.
    if (!file_.OpenReadOpened(stream_.get(), KString(path), false, false, false, &headerWalk_))
    {
        failure.code = file_.LastErrorCode();
        failure.text = file_.LastErrorText().Str();
        Close();
        return false;
    }
    // A header walk that did not finish leaves no part of the record behind.
    if (!file_.IsBinary() || !headerWalk_.Walked())
        header_.clear();
    return true;
}

void FieldTreeFile::Close()
{
    file_.Close();
    // The stream is released only after file_ has closed.
    stream_.reset();
    header_.clear();
}

bool FieldTreeFile::ReadSection(int index, std::vector<FieldNode>& fields,
                                FieldTreeFailure& failure)
{
    fields.clear();
    // Prefixes the section index, giving "section 3: ..." for example, and empties fields so the
    // caller never keeps part of a section.
    const auto fail = [&](int code, const std::string& why)
    {
        failure.code = code;
        failure.text = "section " + std::to_string(index) + ": " + why;
        fields.clear();
        return false;
    };
    if (index < 0 || index >= file_.SectionCount())
        return fail(static_cast<int>(KMoxFileError::SectionDoesNotExist),
                    KMoxFileErrorText(KMoxFileError::SectionDoesNotExist));
    if (!file_.OpenSection(index))
        return fail(file_.LastErrorCode(), file_.LastErrorText().Str());
    FieldTreeBuilder builder(fields);
    std::string error;
    const bool ok = WalkFieldLevel(file_, builder, error);
    // The section is closed before a failed walk is reported.
    file_.CloseSection();
    if (!ok)
        return fail(static_cast<int>(KMoxFileError::Corrupted), error);
    return true;
}

} // namespace moxsdk_2012_0
