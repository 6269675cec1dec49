#pragma once
// A component's method as C++ code names it: by member pointer, so the compiler checks the name.
// The type registry tells which of the methods called by name it is (TypeRegistry::methodName).
//
//   MethodKey key = &moveup::stop2;
#include <cstddef>
#include <cstring>
#include <typeinfo>

namespace mr {

class MethodKey {
 public:
  template <class C, class R>
  MethodKey(R (C::*method)()) : type_(&typeid(method)), owner_(&typeid(C)) {  // NOLINT: implicit by design
    static_assert(sizeof(method) <= sizeof(bits_));
    std::memcpy(bits_, &method, sizeof(method));
  }

  // The class that declares the method (a base class of the component, perhaps).
  const std::type_info& owner() const { return *owner_; }

  // Whether this is `method`; a member pointer of another type never is.
  template <class P>
  bool is(P method) const {
    if (*type_ != typeid(P)) return false;
    P mine{};
    std::memcpy(&mine, bits_, sizeof(mine));
    return mine == method;
  }

 private:
  const std::type_info* type_;   // of the member pointer
  const std::type_info* owner_;  // of its class
  alignas(std::max_align_t) unsigned char bits_[2 * sizeof(void*)] = {};
};

}  // namespace mr
