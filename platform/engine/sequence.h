#pragma once
// Timed sequences: C++20 coroutines owned by a component.
//
//   Sequence fadeOut() {
//     co_await seconds(1);        // scaled time: a time scale of 0 holds it
//     co_await realSeconds(5);    // real time
//     co_await nextFrame();
//   }
//   ...
//   startSequence(fadeOut());
//
// A started sequence runs at once up to its first wait. Deactivating or destroying the owner stops it.
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace mr {

enum class WaitKind { None, Scaled, Real, NextFrame, Until };

struct WaitRequest {
  WaitKind kind = WaitKind::None;
  double seconds = 0;
  std::function<bool()> until;
};

class Sequence {
 public:
  struct promise_type {
    WaitRequest wait;
    std::exception_ptr error;
    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Sequence() { reset(); }

  Handle release() { return std::exchange(handle_, {}); }
  bool valid() const { return static_cast<bool>(handle_); }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

struct WaitAwaiter {
  WaitRequest request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) { h.promise().wait = std::move(request); }
  void await_resume() const noexcept {}
};

inline WaitAwaiter seconds(double s) {
  return {{WaitKind::Scaled, s, {}}};
}
inline WaitAwaiter realSeconds(double s) {
  return {{WaitKind::Real, s, {}}};
}
inline WaitAwaiter nextFrame() {
  return {{WaitKind::NextFrame, 0, {}}};
}
inline WaitAwaiter waitUntil(std::function<bool()> condition) {
  return {{WaitKind::Until, 0, std::move(condition)}};
}

}  // namespace mr
