#pragma once
// JSON read into the runtime's values, one way for the scene reader and the runner: null,
// true/false, whole numbers (64-bit signed), other numbers, texts and arrays convert the same for
// both. Each caller says what an object means (a scene's {"ref": ...}, a script's map), and a
// whole number past the 64-bit range is refused through its `fail`.
//
//   Value v = jsonToValue(j, place, onObject, fail);
//
// `place` names where the value is (its `at(i)` names array element i); `onObject(j, place)`
// returns the Value of an object; `fail(place, what)` throws.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/engine/value.h"

namespace mr {

template <class Json, class Place, class OnObject, class Fail>
Value jsonToValue(const Json& j, const Place& place, OnObject&& onObject, Fail&& fail) {
  switch (j.type()) {
    case Json::value_t::null:
      return Value();
    case Json::value_t::boolean:
      return j.template get<bool>();
    case Json::value_t::number_integer:
      return j.template get<std::int64_t>();
    case Json::value_t::number_unsigned:
      if (j.template get<std::uint64_t>() >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        fail(place, "a whole number out of range (at most 9223372036854775807)");
      return static_cast<std::int64_t>(j.template get<std::uint64_t>());
    case Json::value_t::number_float:
      return j.template get<double>();
    case Json::value_t::string:
      return j.template get<std::string>();
    case Json::value_t::array: {
      Value::List list;
      list.reserve(j.size());
      for (std::size_t i = 0; i < j.size(); ++i)
        list.push_back(jsonToValue(j[i], place.at(i), onObject, fail));
      return list;
    }
    case Json::value_t::object:
      return onObject(j, place);
    default:
      fail(place, "unsupported value");
  }
  return Value();
}

}  // namespace mr
