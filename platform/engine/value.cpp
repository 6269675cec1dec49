/*
 * Checks, compares and describes loosely typed values, and narrows their numbers to floats.
 * readFloats passes a list of n numbers one by one through numberToFloat; both report failure by
 * returning false with a readable message.
 */
#include "platform/engine/value.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/engine/field_traits.h"
#include "platform/engine/object.h"

namespace mr {

bool Value::isNumberList(std::size_t n) const {
  if (!isList() || asList().size() != n) return false;
  for (const Value& v : asList())
    if (!v.isNumber()) return false;
  return true;
}

const Value* Value::find(std::string_view key) const {
  if (!isMap()) return nullptr;
  for (const auto& [k, v] : asMap())
    if (k == key) return &v;
  return nullptr;
}

const char* Value::kindName() const {
  // The cases follow the order of the alternatives in Value::Storage, so a change there must be
  // made here too.
  switch (v_.index()) {
    case 0:
      return "null";
    case 1:
      return "true/false";
    case 2:
      return "a whole number";
    case 3:
      return "a number";
    case 4:
      return "a text";
    case 5:
      return "an object reference";
    case 6:
      return "a list";
    case 7:
      return "a map";
  }
  return "?";
}

bool operator==(const Value& a, const Value& b) {
  // A whole 1 equals 1.0, inside lists and maps as well, since their elements are compared by this
  // operator. Maps compare pair by pair, so the order of members counts.
  if (a.isNumber() && b.isNumber()) return a.asNumber() == b.asNumber();
  return a.v_ == b.v_;
}

namespace detail {
bool readFloats(const Value& v, float* out, std::size_t n, std::string& error, const char* expected) {
  if (!v.isNumberList(n)) {
    error = std::string("expected ") + expected + ", got " + v.kindName();
    if (v.isList()) error += " of " + std::to_string(v.asList().size());
    return false;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (!numberToFloat(v.asList()[i].asNumber(), out[i], error)) {
      // Elements before this one are already written to out, so a caller should not use out after
      // a failure.
      error = "element " + std::to_string(i) + ": " + error;
      return false;
    }
  return true;
}

std::string shortNumber(double number) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", number);
  return text;
}
}  // namespace detail

bool numberToFloat(double number, float& out, std::string& error) {
  // Written as a negation so that NaN is refused along with infinity and values such as 1e39.
  if (!(std::abs(number) <= static_cast<double>(std::numeric_limits<float>::max()))) {
    error =
        "number " + detail::shortNumber(number) + " is beyond the range of a 32-bit float (at most 3.4e38)";
    return false;
  }
  out = static_cast<float>(number);
  return true;
}

}  // namespace mr
