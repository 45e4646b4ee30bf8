#pragma once
// Error codes of the scene-file container and their fixed texts.

namespace moxsdk_2012_0
{

namespace KMoxFileError
{
inline constexpr int None = -1;
inline constexpr int Corrupted = 0;
inline constexpr int VersionNotSupportedYet = 1;
inline constexpr int VersionNotSupportedAnymore = 2;
inline constexpr int FileNotOpened = 3;
inline constexpr int FileNotCreated = 4;
inline constexpr int DirectoryNotCreated = 5;
inline constexpr int CrcCheckFailed = 6;
inline constexpr int SectionDoesNotExist = 7;
inline constexpr int OperationCanceled = 8;
inline constexpr int CountError = 9;
inline constexpr int InvalidData = 10;
inline constexpr int NoSpaceLeft = 11;
inline constexpr int ReadError = 12;

// The fixed text of a code, "" for a code without one.
const char* Text(int code);
} // namespace KMoxFileError

} // namespace moxsdk_2012_0
