/*
 * Turns an error code into its fixed text, using the code's value as an index into a table.
 */
#include "container/KMoxFileError.h"

namespace moxsdk_2012_0
{

const char* KMoxFileErrorText(KMoxFileError error)
{
    const int code = static_cast<int>(error);
    // Entries follow the enum's values 0 to 13 in order: Corrupted is kTexts[0] and WrongPassword
    // is kTexts[13].
    static constexpr const char* kTexts[] = {"File is corrupted",
                                             "File version is not supported yet",
                                             "File version is not supported anymore",
                                             "File not opened",
                                             "File not created",
                                             "Directory not created",
                                             "CRC check failed",
                                             "Section does not exist",
                                             "Operation canceled",
                                             "Count error",
                                             "Invalid data",
                                             "No space left on device",
                                             "Read error",
                                             "Wrong password"};
    // None (-1) and any value from 14 up fall outside the table and get an empty text.
    if (code < 0 || code >= static_cast<int>(sizeof kTexts / sizeof kTexts[0]))
        return "";
    return kTexts[code];
}

} // namespace moxsdk_2012_0
