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

// The curve of that name; null when there is none.
EasingFn findEasing(std::string_view name);

// The names, comma separated, for error messages.
std::string easingNameList();

double easeLinear(double t);

}  // namespace mr
