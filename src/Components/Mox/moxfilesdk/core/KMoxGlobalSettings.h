#pragma once
// A scene's global settings as properties: axis convention, length units, ambient colour,
// default camera, time mode and time span.

#include "core/KMoxAxisConvention.h"
#include "core/KMoxLengthUnit.h"
#include "core/KMoxObject.h"
#include "core/KMoxValue.h"
#include "core/KTime.h"

namespace moxsdk_2012_0
{

class KMoxGlobalSettings : public KMoxObject
{
public:
    static inline KMoxClassId ClassId;

    explicit KMoxGlobalSettings(std::string_view name = {});
    static KMoxObject* Construct(KMoxObjectManager& manager, const char* name,
                                 const KMoxObject* source);

    // The properties, in creation order.
    KMoxProperty UpAxis;                  // "Integer", 1
    KMoxProperty UpAxisSign;              // "Integer", 1
    KMoxProperty FrontAxis;               // "Integer", 2
    KMoxProperty FrontAxisSign;           // "Integer", 1
    KMoxProperty CoordAxis;               // "Integer", 0
    KMoxProperty CoordAxisSign;           // "Integer", 1
    KMoxProperty OriginalUpAxis;          // "Integer", -1
    KMoxProperty OriginalUpAxisSign;      // "Integer", 1
    KMoxProperty UnitScaleFactor;         // "Number", 1.0
    KMoxProperty OriginalUnitScaleFactor; // "Number", 1.0
    KMoxProperty AmbientColor;            // "Color", (0, 0, 0)
    KMoxProperty DefaultCamera;           // "KString", "Producer Perspective"
    KMoxProperty TimeMode;                // "Enum", 0, items "Default" ... "TimeModeCount"
    KMoxProperty TimeSpanStart;           // "Time", 0
    KMoxProperty TimeSpanStop;            // "Time", 0

    static constexpr const char* DefaultCameraName = "Producer Perspective";

    // The six axis properties, field for field and unchecked, through the axis member.
    KMoxAxisConvention AxisConventionOf();
    void StoreAxisConvention(const KMoxAxisConvention& convention);
    // ("UnitScaleFactor", 1.0): the multiplier is not kept.
    KMoxLengthUnit LengthUnitOf() const;
    void StoreLengthUnit(const KMoxLengthUnit& unit);
    KMoxLengthUnit OriginalLengthUnitOf() const;
    void StoreOriginalLengthUnit(const KMoxLengthUnit& unit);
    // "OriginalUpAxis" when it is 0, 1 or 2, else -1.
    std::int32_t OriginalUpAxisOf() const;
    void StoreOriginalUpAxis(const KMoxAxisConvention& convention);
    KMoxVector3 AmbientColorOf() const;
    void StoreAmbientColor(const KMoxVector3& color);
    KString DefaultCameraOf() const;
    // False, with nothing changed, without a text (null or empty).
    bool StoreDefaultCamera(const char* name);
    // "TimeMode"; 0 reads as the global time mode, or Frames30 while that is 0.
    moxsdk_2012_0::TimeMode TimeModeOf() const;
    // Stored as given, 0 included.
    void StoreTimeMode(moxsdk_2012_0::TimeMode mode);
    TimeSpan TimeSpanOf() const;
    void StoreTimeSpan(const TimeSpan& span);

    // The axis properties from the axis member, then the values a reset gives: units 1.0,
    // black ambient light, the producer camera, time mode 0 and a time span of one second.
    // "OriginalUpAxis" and "OriginalUpAxisSign" stay.
    void RestoreDefaults();

    // The object copy, then (from another KMoxGlobalSettings) the axis member, ambient
    // colour, default camera (when the source has one), time mode (0 resolved as TimeModeOf
    // does) and time span.
    bool Copy(const KMoxObject& source) override;

protected:
    void ConstructProperties(bool forceDefaults) override;

private:
    KMoxAxisConvention axis_ = KMoxAxisConvention::AxisYUpRightHanded;
};

} // namespace moxsdk_2012_0
