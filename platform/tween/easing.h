#pragma once
// The named easing curves of tweens, as one table. Each maps progress t in [0, 1] to the eased
// progress: 0 at t = 0 and 1 at t = 1 (back and elastic overshoot in between).
#include <span>
#include <string>
#include <string_view>

namespace mr {

using EasingFn = double (*)(double t);

struct Easing {
  std::string_view name;
  EasingFn fn;
};

// Every curve: "linear", then easeIn / easeOut / easeInOut of Quad, Cubic, Quart, Quint, Sine,
// Expo, Circ, Back, Bounce and Elastic ("easeInCubic", "easeOutExpo", "easeInOutSine", ...).
std::span<const Easing> easings();

// Every curve's name, in the table's order.
inline constexpr std::string_view kEasingNames[] = {
    "linear",          "easeInQuad",   "easeOutQuad",   "easeInOutQuad",   "easeInCubic",   "easeOutCubic",
    "easeInOutCubic",  "easeInQuart",  "easeOutQuart",  "easeInOutQuart",  "easeInQuint",   "easeOutQuint",
    "easeInOutQuint",  "easeInSine",   "easeOutSine",   "easeInOutSine",   "easeInExpo",    "easeOutExpo",
    "easeInOutExpo",   "easeInCirc",   "easeOutCirc",   "easeInOutCirc",   "easeInBack",    "easeOutBack",
    "easeInOutBack",   "easeInBounce", "easeOutBounce", "easeInOutBounce", "easeInElastic", "easeOutElastic",
    "easeInOutElastic"};

// A curve's name as C++ code gives it: it converts from a text only when the program is built, and
// only from a name of the table, so a misspelt curve is a build error instead of a logged one.
// Names that come from data (scene files, scripts) stay texts in TweenRequest::easing.
class EasingName {
 public:
  consteval EasingName(const char* name) : name_(name) {  // NOLINT: implicit from a literal by design
    bool known = false;
    for (std::string_view n : kEasingNames) known = known || n == name;
    if (!known) throw "not the name of an easing curve";  // stops the build
  }
  constexpr const char* c_str() const { return name_; }

 private:
  const char* name_;
};

// The curves by name, for C++ code: ease::kLinear, ease::kInCubic, ease::kOutExpo, ...
namespace ease {
inline constexpr EasingName kLinear{"linear"};
inline constexpr EasingName kInQuad{"easeInQuad"};
inline constexpr EasingName kOutQuad{"easeOutQuad"};
inline constexpr EasingName kInOutQuad{"easeInOutQuad"};
inline constexpr EasingName kInCubic{"easeInCubic"};
inline constexpr EasingName kOutCubic{"easeOutCubic"};
inline constexpr EasingName kInOutCubic{"easeInOutCubic"};
inline constexpr EasingName kInQuart{"easeInQuart"};
inline constexpr EasingName kOutQuart{"easeOutQuart"};
inline constexpr EasingName kInOutQuart{"easeInOutQuart"};
inline constexpr EasingName kInQuint{"easeInQuint"};
inline constexpr EasingName kOutQuint{"easeOutQuint"};
inline constexpr EasingName kInOutQuint{"easeInOutQuint"};
inline constexpr EasingName kInSine{"easeInSine"};
inline constexpr EasingName kOutSine{"easeOutSine"};
inline constexpr EasingName kInOutSine{"easeInOutSine"};
inline constexpr EasingName kInExpo{"easeInExpo"};
inline constexpr EasingName kOutExpo{"easeOutExpo"};
inline constexpr EasingName kInOutExpo{"easeInOutExpo"};
inline constexpr EasingName kInCirc{"easeInCirc"};
inline constexpr EasingName kOutCirc{"easeOutCirc"};
inline constexpr EasingName kInOutCirc{"easeInOutCirc"};
inline constexpr EasingName kInBack{"easeInBack"};
inline constexpr EasingName kOutBack{"easeOutBack"};
inline constexpr EasingName kInOutBack{"easeInOutBack"};
inline constexpr EasingName kInBounce{"easeInBounce"};
inline constexpr EasingName kOutBounce{"easeOutBounce"};
inline constexpr EasingName kInOutBounce{"easeInOutBounce"};
inline constexpr EasingName kInElastic{"easeInElastic"};
inline constexpr EasingName kOutElastic{"easeOutElastic"};
inline constexpr EasingName kInOutElastic{"easeInOutElastic"};
}  // namespace ease

// The curve of that name; null when there is none.
EasingFn findEasing(std::string_view name);

// The names, comma separated, for error messages.
std::string easingNameList();

double easeLinear(double t);

}  // namespace mr
