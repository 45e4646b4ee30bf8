#pragma once
// A scene file opened read-only for its field tree: the header extension's record, read with
// the file's head, and each section's fields read when they are asked for.

#include "container/KMoxFile.h"
#include "container/KMoxStream.h"
#include "tree/FieldTree.h"
#include "tree/HeaderFieldWalk.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace moxsdk_2012_0
{

struct FieldTreeFailure
{
    int code = static_cast<int>(KMoxFileError::None); // a KMoxFileError
    int systemError = 0; // the C errno value when the system refused to open the file
    std::string text;
};

class FieldTreeFile
{
public:
    FieldTreeFile();
    ~FieldTreeFile();
    FieldTreeFile(const FieldTreeFile&) = delete;
    FieldTreeFile& operator=(const FieldTreeFile&) = delete;

    // Opens path read-only (it is never written); password opens a password-protected file.
    [[nodiscard]] bool Open(const std::string& path, std::string_view password,
                            FieldTreeFailure& failure);
    void Close();

    bool IsBinary() const { return file_.IsBinary(); }
    bool IsBigEndian() const { return file_.IsBigEndian(); }
    bool IsEncrypted() const { return file_.IsEncrypted(); }
    int FileVersion() const { return file_.FileVersion(); }
    int SectionCount() const { return file_.SectionCount(); }
    int SectionVersion(int index) const { return file_.SectionVersion(index); }
    // The record before the first section of a binary file; empty for an ASCII file (which
    // keeps it in its section) and when it could not be read whole.
    const std::vector<FieldNode>& HeaderExtension() const { return header_; }
    // Reads the fields of section index; false with the reason when it cannot be read whole.
    [[nodiscard]] bool ReadSection(int index, std::vector<FieldNode>& fields,
                                   FieldTreeFailure& failure);

private:
    std::unique_ptr<KMoxStream> stream_;
    std::vector<FieldNode> header_;
    FieldTreeBuilder headerBuilder_{header_};
    HeaderFieldWalk headerWalk_{headerBuilder_};
    KMoxFile file_;
};

} // namespace moxsdk_2012_0
