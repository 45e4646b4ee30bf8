#pragma once
// What the native readers of every version gather from a file section in header mode: the
// take list, scene information, thumbnails, file options, content counts and the summary.

#include "core/KMoxObject.h"
#include "core/KString.h"

#include <memory>
#include <vector>

namespace moxsdk_2012_0
{
class KMoxContentCounts;
class KMoxDocumentInfo;
class KMoxFile;
class KMoxIOSettings;
class KMoxObject;
class KMoxObjectManager;
class KMoxTakeSummary;
class KMoxThumbnail;

using DocumentInfoPtr = KMoxObjectPtr<KMoxDocumentInfo>;
using ThumbnailPtr = KMoxObjectPtr<KMoxThumbnail>;
using TakeList = std::vector<std::unique_ptr<KMoxTakeSummary>>;

namespace headersections
{
struct Context
{
    KMoxObjectManager& manager;
    KMoxIOSettings* settings; // may be null: nothing is recorded then
    bool keepSkippable = false;
    bool version6Properties = false;
    // Where the thumbnails read are kept: scene information and takes only refer to theirs,
    // so the reader that made them destroys them. Without it the manager keeps them.
    std::vector<ThumbnailPtr>* thumbnails = nullptr;
    // Without pixels a thumbnail tells its size only, and its data is not even decoded.
    bool thumbnailPixels = true;
};

// Hands a thumbnail read to the context's keeper; what a scene information or take refers to.
KMoxThumbnail* KeepThumbnail(const Context& context, ThumbnailPtr thumbnail);

// The "Thumbnail" field of the current level; null when absent or not readable.
ThumbnailPtr ReadThumbnail(KMoxFile& file, const Context& context);

// The "SceneInfo" field of the current level; null when absent or not of type "UserData".
DocumentInfoPtr ReadSceneInfo(KMoxFile& file, const Context& context);

// The "Takes" field of the current level. `mainFolder` resolves take files named by
// "FileName"; only names that stay inside it are opened.
void ReadTakes(KMoxFile& file, const Context& context, const KString& mainFolder, TakeList& takes);

// Rewinds, records the file options (password, template, model and device counts), reads
// the take list and rewinds again.
void ReadFileOptions(KMoxFile& file, const Context& context, const KString& mainFolder,
                     TakeList& takes);

// "Definitions"/"ObjectType"/"Count" of the main section.
void ReadDefinitionCounts(KMoxFile& file, KMoxContentCounts& counts);

// Scans the sections from the last for a "Summary" field and reads it: options, counts, scene
// information (version 101 and later) and takes. False when no section holds one.
bool ReadSummary(KMoxFile& file, const Context& context, const KString& mainFolder, TakeList& takes,
                 DocumentInfoPtr& sceneInfo);

// Appends a "Summary" section that records the options, counts, scene information and takes
// just read, so that later openings find the takes without reading the main section. Only a
// binary, unencrypted file held open for update gets one; a failed append leaves the file as
// it was.
bool AppendSummary(KMoxFile& file, const Context& context, const TakeList& takes,
                   const KMoxDocumentInfo* sceneInfo);

// Completes the definition counts from the summary's count options.
void AppendSummaryCounts(const KMoxIOSettings& settings, KMoxContentCounts& counts);

} // namespace headersections
} // namespace moxsdk_2012_0
