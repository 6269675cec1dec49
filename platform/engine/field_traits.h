/*
 * Converts component fields to and from Value, with one FieldTraits specialization per kind of
 * field, picked at compile time from the field's C++ type. toValue() writes a field; fromValue()
 * checks the kind and range of a Value, then either fills the field and returns true or returns
 * false with a message in error. The list specialization hands each element to the specialization
 * of its element type, so lists can be nested. kIsReference tells fields that point at objects
 * from those that hold plain data.
 */
#pragma once
// How each kind of field travels as a Value (scene files, scripts, dumps).
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/value.h"

namespace mr {

// Declared but not defined, so a field of a kind without a specialization does not compile. The
// second parameter is there for the enable_if conditions below.
template <class T, class = void>
struct FieldTraits;

namespace detail {
bool readFloats(const Value& v, float* out, std::size_t n, std::string& error, const char* expected);
std::string shortNumber(double number);  // "1e+39", "4.29497e+09"
}  // namespace detail

// A number as a 32-bit float. False with `error` when it lies beyond the float's range, where the
// conversion would give infinity (or, in C++, no defined value at all).
bool numberToFloat(double number, float& out, std::string& error);

// The numbers an enumeration field takes, from first to last: every enumeration that fields use
// says its own, beside its declaration, so that a member that does not exist is refused.
//
//   template <> struct EnumRange<SlideType> : EnumSpan<0, 3> {};
template <class T>
struct EnumRange;
// Both ends belong to the range: EnumSpan<0, 3> takes 0, 1, 2 and 3. Only the ends are compared,
// so a gap between members is not noticed.
template <std::int64_t First, std::int64_t Last>
struct EnumSpan {
  static constexpr std::int64_t kFirst = First;
  static constexpr std::int64_t kLast = Last;
};

template <>
struct FieldTraits<bool> {
  static constexpr bool kIsReference = false;
  static const char* expected() { return "true or false"; }
  static Value toValue(bool b) { return b; }
  static bool fromValue(const Value& v, bool& out, std::string& error) {
    // Numbers are not taken for booleans: a 1 is refused here.
    if (!v.isBool()) return (error = "expected true or false, got " + std::string(v.kindName()), false);
    out = v.asBool();
    return true;
  }
};

// Covers the signed and unsigned integers of every width; bool counts as integral in C++ too, but
// has its own specialization above.
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr bool kIsReference = false;
  static const char* expected() { return "a whole number"; }
  static Value toValue(T i) { return static_cast<std::int64_t>(i); }
  static bool fromValue(const Value& v, T& out, std::string& error) {
    using Limits = std::numeric_limits<T>;
    const auto range = [&] {
      return " is out of range (" + std::to_string(Limits::min()) + " to " + std::to_string(Limits::max()) +
             ")";
    };
    // A float without a fraction passes as a whole number: 3.0 gives 3, while 2.5 falls through to
    // the kind check below and is refused. NaN equals nothing, so it falls through as well.
    if (v.isFloat() && v.asNumber() == std::floor(v.asNumber())) {
      // Past 53 bits the top limit is not a double: 2^63 (or 2^64) itself is already too big.
      const double d = v.asNumber(), lo = static_cast<double>(Limits::min()),
                   hi = static_cast<double>(Limits::max());
      // Checked before the cast, because casting a double outside the type's range is undefined.
      // For a 32-bit int the top limit 2147483647 is exact as a double and allowed; for a 64-bit
      // one it rounds up to 2^63, so d must stay below it. Infinity fails here too.
      if (!(d >= lo && (Limits::digits <= 53 ? d <= hi : d < hi)))
        return (error = "number " + detail::shortNumber(d) + range(), false);
      out = static_cast<T>(d);
      return true;
    }
    if (!v.isInt()) return (error = "expected a whole number, got " + std::string(v.kindName()), false);
    const std::int64_t i = v.asInt();
    // Split by sign, so that each comparison is made in a type that holds both sides. A negative
    // number fits signed types only; others are compared unsigned, since the largest 64-bit
    // unsigned limit would turn negative as a signed number. For an 8-bit unsigned field, -1 and
    // 256 are refused and 255 fits.
    const bool fits = i < 0 ? Limits::is_signed && i >= static_cast<std::int64_t>(Limits::min())
                            : static_cast<std::uint64_t>(i) <= static_cast<std::uint64_t>(Limits::max());
    if (!fits) return (error = "number " + std::to_string(i) + range(), false);
    out = static_cast<T>(i);
    return true;
  }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static constexpr bool kIsReference = false;
  static const char* expected() { return "a whole number (enumeration)"; }
  static Value toValue(T e) { return static_cast<std::int64_t>(e); }
  static bool fromValue(const Value& v, T& out, std::string& error) {
    // Stricter than for integer fields: a float is refused even when it is whole.
    if (!v.isInt())
      return (error = "expected a whole number (enumeration), got " + std::string(v.kindName()), false);
    const std::int64_t i = v.asInt();
    // Compared as 64-bit numbers before the cast, so a large number cannot be cut down to one that
    // happens to name a member.
    if (i < EnumRange<T>::kFirst || i > EnumRange<T>::kLast)
      return (error = "number " + std::to_string(i) + " names no member (" +
                      std::to_string(EnumRange<T>::kFirst) + " to " + std::to_string(EnumRange<T>::kLast) +
                      ")",
              false);
    out = static_cast<T>(i);
    return true;
  }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr bool kIsReference = false;
  static const char* expected() { return "a number"; }
  static Value toValue(T f) { return static_cast<double>(f); }
  static bool fromValue(const Value& v, T& out, std::string& error) {
    if (!v.isNumber()) return (error = "expected a number, got " + std::string(v.kindName()), false);
    // Only float is narrower than the double held by the Value and needs the range check; the
    // wider types take the number as it is.
    if constexpr (std::is_same_v<T, float>) {
      return numberToFloat(v.asNumber(), out, error);
    } else {
      out = static_cast<T>(v.asNumber());
      return true;
    }
  }
};

template <>
struct FieldTraits<std::string> {
  static constexpr bool kIsReference = false;
  static const char* expected() { return "a text"; }
  static Value toValue(const std::string& s) { return s; }
  static bool fromValue(const Value& v, std::string& out, std::string& error) {
    if (!v.isString()) return (error = "expected a text, got " + std::string(v.kindName()), false);
    out = v.asString();
    return true;
  }
};

template <>
struct FieldTraits<Vec2> {
  static constexpr bool kIsReference = false;
  static const char* expected() { return "[x, y]"; }
  static Value toValue(const Vec2& v) { return v; }
  // Reads into a local array first, so the field keeps its old value when the list is refused.
  // Vec3 and Color do the same.
  static bool fromValue(const Value& v, Vec2& out, std::string& error) {
    float f[2];
    if (!detail::readFloats(v, f, 2, error, expected())) return false;
    out = {f[0], f[1]};
    return true;
  }
};

template <>
struct FieldTraits<Vec3> {
  static constexpr bool kIsReference = false;
  static const char* expected() { return "[x, y, z]"; }
  static Value toValue(const Vec3& v) { return v; }
  static bool fromValue(const Value& v, Vec3& out, std::string& error) {
    float f[3];
    if (!detail::readFloats(v, f, 3, error, expected())) return false;
    out = {f[0], f[1], f[2]};
    return true;
  }
};

template <>
struct FieldTraits<Color> {
  static constexpr bool kIsReference = false;
  static const char* expected() { return "[r, g, b] or [r, g, b, a]"; }
  static Value toValue(const Color& c) { return c; }
  static bool fromValue(const Value& v, Color& out, std::string& error) {
    // The alpha starts at 1, so a list of three numbers gives an opaque colour: [0.5, 0, 0]
    // becomes (0.5, 0, 0, 1).
    float f[4] = {1, 1, 1, 1};
    if (v.isNumberList(3)) {
      if (!detail::readFloats(v, f, 3, error, expected())) return false;
    } else if (!detail::readFloats(v, f, 4, error, expected())) {
      return false;
    }
    out = {f[0], f[1], f[2], f[3]};
    return true;
  }
};

template <>
struct FieldTraits<ObjectRef> {
  static constexpr bool kIsReference = true;
  static const char* expected() { return "an object reference"; }
  // An empty reference travels as null, and fromValue() turns null back into an empty reference.
  static Value toValue(const ObjectRef& r) { return r ? Value(r) : Value(); }
  static bool fromValue(const Value& v, ObjectRef& out, std::string& error) {
    if (v.isNull()) return (out = {}, true);
    if (!v.isObject())
      return (error = "expected an object reference, got " + std::string(v.kindName()), false);
    out = v.asObject();
    return true;
  }
};

template <class T>
struct FieldTraits<Ref<T>> {
  static constexpr bool kIsReference = true;
  static const char* expected() { return "a reference to an object carrying the component"; }
  // Written as the object carrying the component, not the component itself; fromValue() finds the
  // component again by its type T.
  static Value toValue(const Ref<T>& r) { return r ? Value(r.objectRef()) : Value(); }
  static bool fromValue(const Value& v, Ref<T>& out, std::string& error) {
    if (v.isNull()) return (out = {}, true);
    if (!v.isObject())
      return (error = "expected a reference to a component, got " + std::string(v.kindName()), false);
    GameObject* o = v.asObject().get();
    // A reference to an object that no longer exists counts as empty, not as an error. An existing
    // object without the component is an error, as the message below says.
    if (!o) return (out = {}, true);
    T* c = o->getComponent<T>();
    if (!c) return (error = "object \"" + o->name() + "\" carries no such component", false);
    out = Ref<T>(c);
    return true;
  }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  // A list counts as a reference when its elements do, at any depth of nesting.
  static constexpr bool kIsReference = FieldTraits<T>::kIsReference;
  static const char* expected() { return "a list"; }
  static Value toValue(const std::vector<T>& list) {
    Value::List out;
    out.reserve(list.size());
    for (const auto& e : list) out.push_back(FieldTraits<T>::toValue(e));
    return out;
  }
  static bool fromValue(const Value& v, std::vector<T>& out, std::string& error) {
    if (!v.isList()) return (error = "expected a list, got " + std::string(v.kindName()), false);
    // Gathered in a temporary list, so one bad element leaves the field as it was instead of half
    // filled.
    std::vector<T> tmp;
    tmp.reserve(v.asList().size());
    for (std::size_t i = 0; i < v.asList().size(); ++i) {
      T e{};
      if (!FieldTraits<T>::fromValue(v.asList()[i], e, error)) {
        // Each level of nesting puts its own index in front: a bad number in a list of lists reads
        // "element 2: element 0: expected a number, ...".
        error = "element " + std::to_string(i) + ": " + error;
        return false;
      }
      tmp.push_back(std::move(e));
    }
    out = std::move(tmp);
    return true;
  }
};

}  // namespace mr
