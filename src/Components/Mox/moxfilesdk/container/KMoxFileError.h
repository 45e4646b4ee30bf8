#pragma once
// Error codes of the scene-file container and their fixed texts.

namespace moxsdk_2012_0
{

enum class KMoxFileError : int
{
    None = -1,
    Corrupted = 0,
    VersionNotSupportedYet = 1,
    VersionNotSupportedAnymore = 2,
    FileNotOpened = 3,
    FileNotCreated = 4,
    DirectoryNotCreated = 5,
    CrcCheckFailed = 6,
    SectionDoesNotExist = 7,
    OperationCanceled = 8,
    CountError = 9,
    InvalidData = 10,
    NoSpaceLeft = 11,
    ReadError = 12,
    // A password-protected file met no password or another one than it was locked with.
    WrongPassword = 13,
};

// The fixed text of a code, "" for a code without one.
const char* KMoxFileErrorText(KMoxFileError code);

} // namespace moxsdk_2012_0
