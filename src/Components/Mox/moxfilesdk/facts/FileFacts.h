#pragma once
// What the header road tells about one scene file, gathered once: the Explorer page's text,
// moxinfo's JSON and every later front end render this one value instead of asking the
// importer themselves. Strings are UTF-8 (files that store ANSI text are converted).

#include "core/KMoxAxisConvention.h"
#include "core/KMoxLengthUnit.h"
#include "core/KMoxTimeStamp.h"
#include "core/KString.h"
#include "core/KTime.h"
#include "core/TimeMode.h"
#include "facts/SceneThumbnail.h"

#include <optional>
#include <vector>

namespace moxsdk_2012_0
{

struct FileFactsTake
{
    KString name;
    KString description;
    TimeSpan localTime;
    TimeSpan referenceTime;
};

struct FileFactsContentItem
{
    KString name;
    int count = 0;
};

struct FileFactsSceneInfo
{
    KString title, subject, author, keywords, revision, comment;
};

struct FileFactsAxisAndUnit
{
    KMoxAxisConvention axis = KMoxAxisConvention::AxisYUpRightHanded;
    KMoxLengthUnit unit = KMoxLengthUnit(1.0, 1.0);
};

struct FileFacts
{
    // False: the importer could not open the file; failureCode and failureText say why and
    // no other member holds a fact, except for a password-protected file that stayed locked
    // (code 9): its header facts (version, format, creator, custom writer, creation time) and
    // encrypted lie before its enciphered part.
    bool opened = false;
    int failureCode = -1;
    KString failureText;
    // The C errno value when the operating system refused to open the file (0: another
    // failure), for front ends that map it to their own kinds of error.
    int failureSystemError = 0;

    int version[3] = {0, 0, 0}; // major, minor, revision as the importer reports them
    bool binary = false;
    KString creator;
    bool customWriter = false;
    bool encrypted = false;
    std::optional<KMoxTimeStamp> creationTime;
    std::optional<FileFactsAxisAndUnit> axisAndUnit;
    std::optional<TimeMode> timeMode;
    // Every item of the file's definitions, in file order; none when counts were not read.
    std::optional<std::vector<FileFactsContentItem>> content;
    // As many as the importer counts; a take it could not describe is absent.
    int takeCount = 0;
    std::vector<std::optional<FileFactsTake>> takes;
    std::optional<KString> currentTake; // none when the file names no current take
    std::optional<FileFactsSceneInfo> sceneInfo;
    // The scene information's picture, read with the header; none when the file has none or
    // its size is not one a picture can have. "ImageData" shorter than the size is completed
    // with zero bytes. Its pixels are empty when the source asked for none.
    std::optional<SceneThumbnail> thumbnail;
};

} // namespace moxsdk_2012_0
