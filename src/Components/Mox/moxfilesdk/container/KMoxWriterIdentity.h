#pragma once
// What the container needs to know about the writer object that produces a file: whether the
// format registry marks it as a native writer. Files from other writers carry the custom-writer
// flag in their header extension.

namespace moxsdk_2012_0
{

class KMoxWriterIdentity
{
public:
    virtual ~KMoxWriterIdentity() = default;
    virtual bool IsNativeWriter() const = 0;
};

} // namespace moxsdk_2012_0
