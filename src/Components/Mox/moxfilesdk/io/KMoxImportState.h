#pragma once
// What an importer knows about the file it has open: the reader and the header facts that
// the reader delivered, plus the worker of a non-blocking import.

#include "core/KMoxAxisConvention.h"
#include "core/KMoxContentCounts.h"
#include "core/KMoxLengthUnit.h"
#include "core/KString.h"
#include "core/TimeMode.h"
#include "io/KMoxFileReader.h"
#include "platform/Platform.h"

#include <atomic>
#include <memory>

namespace moxsdk_2012_0
{
class KMoxDocument;

struct KMoxImportState
{
    int formatId = -1;
    std::unique_ptr<KMoxFileReader> reader;
    KString password;
    bool readGlobalSettings = false;
    bool readOnly = false;
    KMoxAxisConvention axis = KMoxAxisConvention::AxisYUpRightHanded;
    KMoxLengthUnit unit{1.0, 1.0};
    TimeMode timeMode = 0;
    bool readContentCounts = true;
    bool readThumbnailPixels = true;
    KMoxContentCounts counts;
    std::unique_ptr<platform::Thread> importThread;
    KMoxDocument* importDocument = nullptr;
    bool importResult = false;
    std::atomic<bool> importBusy{false};
    float progressTotal = 0.0f;

    // Back to the state of a closed file; the format id, password, read-only and header-reading
    // flags stay. Waits for an import worker that still exists.
    void Clear()
    {
        if (importThread)
        {
            importThread->Join();
            importThread.reset();
            importDocument = nullptr;
        }
        importResult = false;
        ClearReader();
    }

    // Clear without the worker: what opening a file does, which the worker itself may do and
    // which must not wait for itself.
    void ClearReader()
    {
        reader.reset();
        axis = KMoxAxisConvention::AxisYUpRightHanded;
        unit = KMoxLengthUnit(1.0, 1.0);
        timeMode = 0;
        counts = KMoxContentCounts();
    }
};

} // namespace moxsdk_2012_0
