#pragma once
// A typed value of a property or option. The alternative held is the base type id of the named
// data types (KMoxDataType.h), so a value always knows how it is stored; reading it as another
// base type converts it.

#include "core/Distance.h"
#include "core/KMoxBlob.h"
#include "core/KMoxDataType.h"
#include "core/KMoxDateTime.h"
#include "core/KMoxHalfFloat.h"
#include "core/KMoxObjectRef.h"
#include "core/KString.h"
#include "core/KTime.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace moxsdk_2012_0
{

using KMoxVector2 = std::array<double, 2>;
using KMoxVector3 = std::array<double, 3>;
using KMoxVector4 = std::array<double, 4>;

// A 4 x 4 matrix, row by row; the identity by default. Its elements live on the heap so that
// values of the other types stay small.
class KMoxMatrix
{
public:
    using Elements = std::array<double, 16>;

    KMoxMatrix() = default;
    explicit KMoxMatrix(const Elements& elements) : elements_(std::make_unique<Elements>(elements))
    {
    }
    KMoxMatrix(const KMoxMatrix& other)
        : elements_(other.elements_ ? std::make_unique<Elements>(*other.elements_) : nullptr)
    {
    }
    KMoxMatrix(KMoxMatrix&&) noexcept = default;
    KMoxMatrix& operator=(const KMoxMatrix& other)
    {
        if (this != &other)
            elements_ = other.elements_ ? std::make_unique<Elements>(*other.elements_) : nullptr;
        return *this;
    }
    KMoxMatrix& operator=(KMoxMatrix&&) noexcept = default;

    Elements Get() const { return elements_ ? *elements_ : Identity(); }
    double At(int row, int column) const
    {
        return elements_ ? (*elements_)[static_cast<std::size_t>(row * 4 + column)]
                         : (row == column ? 1.0 : 0.0);
    }
    void Set(int row, int column, double value)
    {
        if (!elements_)
            elements_ = std::make_unique<Elements>(Identity());
        (*elements_)[static_cast<std::size_t>(row * 4 + column)] = value;
    }

    static Elements Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

    friend bool operator==(const KMoxMatrix& a, const KMoxMatrix& b) { return a.Get() == b.Get(); }

private:
    std::unique_ptr<Elements> elements_;
};

// The selected item of an enumeration; the items themselves belong to the property.
struct KMoxEnumValue
{
    std::int32_t index = 0;
    friend bool operator==(KMoxEnumValue, KMoxEnumValue) noexcept = default;
};

class KMoxValue
{
public:
    // Alternative i is the storage of base type id i.
    using Storage = std::variant<std::monostate, std::int8_t, std::uint8_t, std::int16_t,
                                 std::uint16_t, std::uint32_t, std::int64_t, std::uint64_t,
                                 KMoxHalfFloat, bool, std::int32_t, float, double, KMoxVector2,
                                 KMoxVector3, KMoxVector4, KMoxMatrix, KMoxEnumValue, KString,
                                 KTime, KMoxObjectRef, KMoxBlob, Distance, KMoxDateTime>;

    KMoxValue() = default;
    template <class T>
    requires(std::is_constructible_v<Storage, T&&> &&
             !std::is_same_v<std::remove_cvref_t<T>, KMoxValue> &&
             !std::is_pointer_v<std::remove_cvref_t<T>>) KMoxValue(T&& value)
        : storage_(std::forward<T>(value))
    {
    }
    KMoxValue(const char* text) : storage_(KString(text)) {}

    // The zero, empty or identity value of a base type; NoValue for an unknown id.
    static KMoxValue DefaultOf(KMoxBaseTypeId type);

    KMoxBaseTypeId GetType() const noexcept
    {
        return static_cast<KMoxBaseTypeId>(storage_.index());
    }
    bool HasValue() const noexcept { return storage_.index() != 0; }
    const Storage& GetStorage() const noexcept { return storage_; }

    // The stored alternative when it is exactly T, else null.
    template <class T> const T* TryGet() const noexcept { return std::get_if<T>(&storage_); }

    // Converts to base type `type`; false (out untouched) when no conversion exists. See
    // KMoxValue.cpp for the rules.
    bool ConvertTo(KMoxBaseTypeId type, KMoxValue& out) const;

    // Reads the value as T, converting; false (out untouched) when it cannot.
    template <class T> bool Get(T& out) const
    {
        if (const T* exact = std::get_if<T>(&storage_))
        {
            out = *exact;
            return true;
        }
        KMoxValue converted;
        if (!ConvertTo(TypeOf<T>(), converted))
            return false;
        out = std::get<T>(converted.storage_);
        return true;
    }

    // The base type id that stores T.
    template <class T> static constexpr KMoxBaseTypeId TypeOf()
    {
        return static_cast<KMoxBaseTypeId>(IndexOf<T>(static_cast<Storage*>(nullptr)));
    }

private:
    template <class T, class... Ts> static constexpr std::size_t IndexOf(std::variant<Ts...>*)
    {
        constexpr bool matches[] = {std::is_same_v<T, Ts>...};
        for (std::size_t i = 0; i < sizeof...(Ts); ++i)
            if (matches[i])
                return i;
        return sizeof...(Ts);
    }

    Storage storage_;
};

} // namespace moxsdk_2012_0
