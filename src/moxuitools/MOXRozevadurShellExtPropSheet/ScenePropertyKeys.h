#pragma once
// The property keys the property handler answers: the system's own for what every document
// has, and a schema of ours (MoxSceneProperties.propdesc) for what only a scene has. The
// mingw-w64 headers lack several of the system's keys, so all are spelled out here.

#include <windows.h>

#include <wtypes.h>

#include <propkeydef.h>

namespace shellext
{

// The summary-information property set of the system's document properties.
inline constexpr GUID kSummaryInformationId = {
    0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};

inline constexpr PROPERTYKEY kTitleKey = {kSummaryInformationId, 2};    // System.Title
inline constexpr PROPERTYKEY kSubjectKey = {kSummaryInformationId, 3};  // System.Subject
inline constexpr PROPERTYKEY kAuthorKey = {kSummaryInformationId, 4};   // System.Author
inline constexpr PROPERTYKEY kKeywordsKey = {kSummaryInformationId, 5}; // System.Keywords
inline constexpr PROPERTYKEY kCommentKey = {kSummaryInformationId, 6};  // System.Comment
inline constexpr PROPERTYKEY kRevisionNumberKey = {kSummaryInformationId,
                                                   9}; // System.Document.RevisionNumber
inline constexpr PROPERTYKEY kDateCreatedKey = {kSummaryInformationId,
                                                12}; // System.Document.DateCreated
inline constexpr PROPERTYKEY kApplicationNameKey = {kSummaryInformationId,
                                                    18}; // System.ApplicationName

// {342E74FC-BC10-4D71-BE2E-E8CEA33A67E9}: the property set of the schema; its ids must match
// the propdesc file's.
inline constexpr GUID kScenePropertySetId = {
    0x342E74FC, 0xBC10, 0x4D71, {0xBE, 0x2E, 0xE8, 0xCE, 0xA3, 0x3A, 0x67, 0xE9}};

inline constexpr PROPERTYKEY kFileVersionKey = {kScenePropertySetId, 2}; // Corvanta.Mox.FileVersion
inline constexpr PROPERTYKEY kFormatKey = {kScenePropertySetId, 3};      // Corvanta.Mox.Format
inline constexpr PROPERTYKEY kUpAxisKey = {kScenePropertySetId, 4};      // Corvanta.Mox.UpAxis
inline constexpr PROPERTYKEY kUnitsKey = {kScenePropertySetId, 5};       // Corvanta.Mox.Units
inline constexpr PROPERTYKEY kFrameRateKey = {kScenePropertySetId, 6};   // Corvanta.Mox.FrameRate
inline constexpr PROPERTYKEY kTakeCountKey = {kScenePropertySetId, 7};   // Corvanta.Mox.TakeCount
inline constexpr PROPERTYKEY kCurrentTakeKey = {kScenePropertySetId, 8}; // Corvanta.Mox.CurrentTake

} // namespace shellext
