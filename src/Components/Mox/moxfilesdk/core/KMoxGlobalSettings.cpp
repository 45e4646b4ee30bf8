/*
 * Keeps a scene's global settings as fifteen properties on the object and offers typed read and
 * store pairs over them. The constructor either builds the properties with their defaults, or
 * binds each handle to the class shape's counterpart and copies the shape's axis convention. The
 * axis pair goes through the axis_ member, which RestoreDefaults and Copy also use. Reading or
 * storing the axis convention therefore leaves axis_ holding what was last read or written.
 * Construct checks the allocation, allocates and copies from an optional source.
 */
#include "core/KMoxGlobalSettings.h"

#include "core/MoxMemory.h"
#include "core/TimeModeTable.h"

#include <new>

namespace moxsdk_2012_0
{

KMoxGlobalSettings::KMoxGlobalSettings(std::string_view name) : KMoxObject(name)
{
    SetClassId(ClassId);
    // Readers make one or two of these per file: reading through the class's finished shape
    // saves building fifteen properties and the time modes' names each time.
    if (!ReadThroughClassShape())
    {
        // Builds all fifteen properties. Passing true makes each one take its default value even
        // when it already existed.
        ConstructProperties(true);
        return;
    }
    const auto& shape = static_cast<const KMoxGlobalSettings&>(*ReadThroughShape());
    for (auto [handle, shaped] : {std::pair{&UpAxis, &shape.UpAxis},
                                  {&UpAxisSign, &shape.UpAxisSign},
                                  {&FrontAxis, &shape.FrontAxis},
                                  {&FrontAxisSign, &shape.FrontAxisSign},
                                  {&CoordAxis, &shape.CoordAxis},
                                  {&CoordAxisSign, &shape.CoordAxisSign},
                                  {&OriginalUpAxis, &shape.OriginalUpAxis},
                                  {&OriginalUpAxisSign, &shape.OriginalUpAxisSign},
                                  {&UnitScaleFactor, &shape.UnitScaleFactor},
                                  {&OriginalUnitScaleFactor, &shape.OriginalUnitScaleFactor},
                                  {&AmbientColor, &shape.AmbientColor},
                                  {&DefaultCamera, &shape.DefaultCamera},
                                  {&TimeMode, &shape.TimeMode},
                                  {&TimeSpanStart, &shape.TimeSpanStart},
                                  {&TimeSpanStop, &shape.TimeSpanStop}})
        *handle = Bound(*shaped);
    // The axis member is not a property, so Bound cannot carry it. It is copied from the shape so
    // that AxisConventionOf and RestoreDefaults start from the shape's convention.
    axis_ = shape.axis_;
}

KMoxObject* KMoxGlobalSettings::Construct(KMoxObjectManager&, const char* name,
                                          const KMoxObject* source)
{
    // Null comes back when the allocation check refuses the size or the nothrow allocation fails.
    // A null name becomes empty.
    if (!MoxAllocationAllowed(sizeof(KMoxGlobalSettings)))
        return nullptr;
    auto* settings = new (std::nothrow) KMoxGlobalSettings(name ? name : "");
    if (settings && source)
        settings->Copy(*source);
    return settings;
}

void KMoxGlobalSettings::ConstructProperties(bool forceDefaults)
{
    const KMoxDataType integer = FindDataType("Integer");
    const KMoxDataType number = FindDataType("Number");
    const KMoxDataType color = FindDataType("Color");
    const KMoxDataType text = FindDataType("KString");
    const KMoxDataType enumeration = FindDataType("Enum");
    const KMoxDataType time = FindDataType("Time");

    auto make =
        [&](KMoxProperty& p, std::string_view name, KMoxDataType type, const KMoxValue& value)
    {
        bool created = false;
        p = CreateProperty(name, type, {}, true, &created);
        // The value is written to a newly created property and, with forceDefaults, to an existing
        // one. An existing property without forceDefaults keeps its value.
        if (created || forceDefaults)
            p.SetValue(value);
    };
    make(UpAxis, "UpAxis", integer, std::int32_t{1});
    make(UpAxisSign, "UpAxisSign", integer, std::int32_t{1});
    make(FrontAxis, "FrontAxis", integer, std::int32_t{2});
    make(FrontAxisSign, "FrontAxisSign", integer, std::int32_t{1});
    make(CoordAxis, "CoordAxis", integer, std::int32_t{0});
    make(CoordAxisSign, "CoordAxisSign", integer, std::int32_t{1});
    // The default -1 matches what OriginalUpAxisOf returns for anything outside 0 to 2.
    make(OriginalUpAxis, "OriginalUpAxis", integer, std::int32_t{-1});
    make(OriginalUpAxisSign, "OriginalUpAxisSign", integer, std::int32_t{1});
    make(UnitScaleFactor, "UnitScaleFactor", number, 1.0);
    make(OriginalUnitScaleFactor, "OriginalUnitScaleFactor", number, 1.0);
    make(AmbientColor, "AmbientColor", color, KMoxVector3{0.0, 0.0, 0.0});
    make(DefaultCamera, "DefaultCamera", text, KString(DefaultCameraName));
    make(TimeMode, "TimeMode", enumeration, KMoxEnumValue{0});
    make(TimeSpanStart, "TimeSpanStart", time, KTime(0));
    make(TimeSpanStop, "TimeSpanStop", time, KTime(0));

    // Items are added only when the property has none, so reaching an existing property does not
    // append a second set of names. The loop includes TimeModeCount itself as the last item.
    if (TimeMode.GetEnumCount() == 0)
        for (moxsdk_2012_0::TimeMode mode = TimeModes::Default; mode <= TimeModes::TimeModeCount;
             ++mode)
            TimeMode.AddEnumItem(TimeModeEnumName(mode));
}

KMoxAxisConvention KMoxGlobalSettings::AxisConventionOf()
{
    // Each property falls back to 0 and is written into axis_ unchecked. Reading therefore changes
    // axis_, which is why the method is not const.
    axis_.SetUpAxis(UpAxis.GetOr(std::int32_t{0}));
    axis_.SetUpAxisSign(UpAxisSign.GetOr(std::int32_t{0}));
    axis_.SetFrontAxis(FrontAxis.GetOr(std::int32_t{0}));
    axis_.SetFrontAxisSign(FrontAxisSign.GetOr(std::int32_t{0}));
    axis_.SetCoordAxis(CoordAxis.GetOr(std::int32_t{0}));
    axis_.SetCoordAxisSign(CoordAxisSign.GetOr(std::int32_t{0}));
    return axis_;
}

void KMoxGlobalSettings::StoreAxisConvention(const KMoxAxisConvention& convention)
{
    // axis_ is replaced first and the properties are then written from its getters, so the two
    // agree afterwards.
    axis_ = convention;
    UpAxis.Set(axis_.GetUpAxis());
    UpAxisSign.Set(axis_.GetUpAxisSign());
    FrontAxis.Set(axis_.GetFrontAxis());
    FrontAxisSign.Set(axis_.GetFrontAxisSign());
    CoordAxis.Set(axis_.GetCoordAxis());
    CoordAxisSign.Set(axis_.GetCoordAxisSign());
}

KMoxLengthUnit KMoxGlobalSettings::LengthUnitOf() const
{
    // Only the scale factor is kept. For example, a stored 2.54 reads back as a unit equal to
    // Inches, with multiplier 1.0.
    return KMoxLengthUnit(UnitScaleFactor.GetOr(1.0), 1.0);
}

void KMoxGlobalSettings::StoreLengthUnit(const KMoxLengthUnit& unit)
{
    UnitScaleFactor.Set(unit.GetScaleFactor());
}

KMoxLengthUnit KMoxGlobalSettings::OriginalLengthUnitOf() const
{
    return KMoxLengthUnit(OriginalUnitScaleFactor.GetOr(1.0), 1.0);
}

void KMoxGlobalSettings::StoreOriginalLengthUnit(const KMoxLengthUnit& unit)
{
    OriginalUnitScaleFactor.Set(unit.GetScaleFactor());
}

std::int32_t KMoxGlobalSettings::OriginalUpAxisOf() const
{
    const std::int32_t axis = OriginalUpAxis.GetOr(std::int32_t{-1});
    // For example, a stored 3 or -2 reads as -1, and the fallback -1 passes straight through.
    return axis >= 0 && axis <= 2 ? axis : -1;
}

void KMoxGlobalSettings::StoreOriginalUpAxis(const KMoxAxisConvention& convention)
{
    OriginalUpAxis.Set(convention.GetUpAxis());
    OriginalUpAxisSign.Set(convention.GetUpAxisSign());
}

KMoxVector3 KMoxGlobalSettings::AmbientColorOf() const
{
    return AmbientColor.GetOr(KMoxVector3{0.0, 0.0, 0.0});
}

void KMoxGlobalSettings::StoreAmbientColor(const KMoxVector3& color)
{
    AmbientColor.Set(color);
}

KString KMoxGlobalSettings::DefaultCameraOf() const
{
    return DefaultCamera.GetOr(KString());
}

bool KMoxGlobalSettings::StoreDefaultCamera(const char* name)
{
    if (!name || !*name)
        return false;
    DefaultCamera.Set(KString(name));
    return true;
}

moxsdk_2012_0::TimeMode KMoxGlobalSettings::TimeModeOf() const
{
    // A stored mode other than Default is returned as is. Otherwise the global time mode decides,
    // and Frames30 is used when that is Default too.
    const moxsdk_2012_0::TimeMode mode = TimeMode.GetOr(std::int32_t{0});
    if (mode != TimeModes::Default)
        return mode;
    const moxsdk_2012_0::TimeMode global = GetGlobalTimeMode();
    return global != TimeModes::Default ? global : TimeModes::Frames30;
}

void KMoxGlobalSettings::StoreTimeMode(moxsdk_2012_0::TimeMode mode)
{
    TimeMode.Set(KMoxEnumValue{mode});
}

TimeSpan KMoxGlobalSettings::TimeSpanOf() const
{
    return TimeSpan{TimeSpanStart.GetOr(KTime()), TimeSpanStop.GetOr(KTime())};
}

void KMoxGlobalSettings::StoreTimeSpan(const TimeSpan& span)
{
    TimeSpanStart.Set(span.start);
    TimeSpanStop.Set(span.stop);
}

void KMoxGlobalSettings::RestoreDefaults()
{
    // The axis properties are rewritten from axis_, not from a fixed convention, so the result
    // depends on the convention last stored, read or copied.
    StoreAxisConvention(axis_);
    UnitScaleFactor.Set(1.0);
    OriginalUnitScaleFactor.Set(1.0);
    AmbientColor.Set(KMoxVector3{0.0, 0.0, 0.0});
    DefaultCamera.Set(KString(DefaultCameraName));
    TimeMode.Set(KMoxEnumValue{0});
    TimeSpanStart.Set(KTime(0));
    // The stop time is one second of ticks here, while construction gives 0, so a reset span
    // differs from a new object's span.
    TimeSpanStop.Set(KTime(KTime::TicksPerSecond));
}

bool KMoxGlobalSettings::Copy(const KMoxObject& source)
{
    if (!KMoxObject::Copy(source))
        return false;
    const auto* other = dynamic_cast<const KMoxGlobalSettings*>(&source);
    if (!other)
        return true;
    // The axis member is taken as is. Every other value goes through the source's reader and this
    // object's storer, so the reader's fallbacks apply. For example, a source TimeMode of Default
    // arrives as the resolved global mode or as Frames30.
    axis_ = other->axis_;
    StoreAmbientColor(other->AmbientColorOf());
    const KString camera = other->DefaultCameraOf();
    StoreDefaultCamera(camera.Data());
    StoreTimeMode(other->TimeModeOf());
    StoreTimeSpan(other->TimeSpanOf());
    return true;
}

} // namespace moxsdk_2012_0
