/*
 * Holds the easing curves as plain functions of progress and a constant table that pairs each with
 * its name. Most families supply only an ease-in function, and two templates derive the other
 * forms from it; Back, Bounce and Elastic bring some or all of their own. Callers look a curve up
 * by name once and then call the returned pointer, which carries no state.
 */
#include "platform/tween/easing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace mr {

namespace {

constexpr double kPiD = std::numbers::pi;

// Every family is written as its ease-in curve; ease-out and ease-in-out follow from it.
template <EasingFn In>
double easeOut(double t) {
  // Turns the curve half a turn about its middle: for inQuad at t = 0.25 this is 1 - 0.75 * 0.75 =
  // 0.4375.
  return 1.0 - In(1.0 - t);
}
template <EasingFn In>
double easeInOut(double t) {
  // Each half runs the whole curve at double speed and half height. For inQuad, t = 0.75 gives 1 -
  // 0.25 / 2 = 0.875. The halves meet at 0.5 because In(1) is 1.
  return t < 0.5 ? In(2.0 * t) / 2.0 : 1.0 - In(2.0 - 2.0 * t) / 2.0;
}

double inQuad(double t) {
  return t * t;
}
double inCubic(double t) {
  return t * t * t;
}
double inQuart(double t) {
  return t * t * t * t;
}
double inQuint(double t) {
  return t * t * t * t * t;
}
double inSine(double t) {
  return 1.0 - std::cos(t * kPiD / 2.0);
}
double inExpo(double t) {
  // The power alone would give 2^-10, about 0.001, at t = 0, so the start is pinned; easeOut
  // relies on that to end at exactly 1.
  return t <= 0.0 ? 0.0 : std::exp2(10.0 * t - 10.0);
}
double inCirc(double t) {
  // The max keeps the root from turning into NaN when t lies slightly above 1.
  return 1.0 - std::sqrt(std::max(0.0, 1.0 - t * t));
}

// Back pulls away before it goes: the usual overshoot constant gives about 10% overshoot.
constexpr double kBack = 1.70158;
double inBack(double t) {
  // Negative until t is about 0.63, lowest near t = 0.42 at about -0.1. The coefficients differ by
  // 1, so the curve ends at 1.
  return (kBack + 1.0) * t * t * t - kBack * t * t;
}
// In-out back uses a larger constant so that each half overshoots about as much as the plain curve.
constexpr double kBackInOut = kBack * 1.525;
double inOutBack(double t) {
  if (t < 0.5) {
    double u = 2.0 * t;
    return u * u * ((kBackInOut + 1.0) * u - kBackInOut) / 2.0;
  }
  // Here u runs from -1 to 0. At t = 0.5 the product is -1, and (-1 + 2) / 2 = 0.5 joins the first
  // half.
  double u = 2.0 * t - 2.0;
  return (u * u * ((kBackInOut + 1.0) * u + kBackInOut) + 2.0) / 2.0;
}

// Bounce is naturally an ease-out: four parabolic arcs of falling height.
double outBounce(double t) {
  // n is d squared, so the first arc reaches 1 at t = 1 / d. Each later arc is centred by its
  // shift and lifted to touch 1 at both edges: the second is 0.5 / d wide on each side, and 0.25 +
  // 0.75 = 1.
  constexpr double n = 7.5625, d = 2.75;
  if (t < 1.0 / d) return n * t * t;
  if (t < 2.0 / d) {
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}
double inBounce(double t) {
  return 1.0 - outBounce(1.0 - t);
}
double inOutBounce(double t) {
  return t < 0.5 ? (1.0 - outBounce(1.0 - 2.0 * t)) / 2.0 : (1.0 + outBounce(2.0 * t - 1.0)) / 2.0;
}

// Elastic: a decaying sine, period 0.3 (0.45 for in-out), pinned to 0 and 1 at the ends.
double inElastic(double t) {
  if (t <= 0.0) return 0.0;
  if (t >= 1.0) return 1.0;
  // At t = 1 the sine's angle is -90 degrees, so the formula itself arrives at 1; at t = 0 it
  // would leave about -0.0005 without the pin.
  return -std::exp2(10.0 * t - 10.0) * std::sin((10.0 * t - 10.75) * (2.0 * kPiD / 3.0));
}
double outElastic(double t) {
  if (t <= 0.0) return 0.0;
  if (t >= 1.0) return 1.0;
  return std::exp2(-10.0 * t) * std::sin((10.0 * t - 0.75) * (2.0 * kPiD / 3.0)) + 1.0;
}
double inOutElastic(double t) {
  if (t <= 0.0) return 0.0;
  if (t >= 1.0) return 1.0;
  constexpr double c = 2.0 * kPiD / 4.5;
  // At t = 0.5 the angle is -90 degrees in both formulas, and both give 0.5.
  if (t < 0.5) return -(std::exp2(20.0 * t - 10.0) * std::sin((20.0 * t - 11.125) * c)) / 2.0;
  return std::exp2(-20.0 * t + 10.0) * std::sin((20.0 * t - 11.125) * c) / 2.0 + 1.0;
}

// kEasingNames in the header repeats these names in this order, so a new curve has to be added to
// both.
constexpr std::array kEasings = {
    Easing{"linear", &easeLinear},
    Easing{"easeInQuad", &inQuad},
    Easing{"easeOutQuad", &easeOut<&inQuad>},
    Easing{"easeInOutQuad", &easeInOut<&inQuad>},
    Easing{"easeInCubic", &inCubic},
    Easing{"easeOutCubic", &easeOut<&inCubic>},
    Easing{"easeInOutCubic", &easeInOut<&inCubic>},
    Easing{"easeInQuart", &inQuart},
    Easing{"easeOutQuart", &easeOut<&inQuart>},
    Easing{"easeInOutQuart", &easeInOut<&inQuart>},
    Easing{"easeInQuint", &inQuint},
    Easing{"easeOutQuint", &easeOut<&inQuint>},
    Easing{"easeInOutQuint", &easeInOut<&inQuint>},
    Easing{"easeInSine", &inSine},
    Easing{"easeOutSine", &easeOut<&inSine>},
    Easing{"easeInOutSine", &easeInOut<&inSine>},
    Easing{"easeInExpo", &inExpo},
    Easing{"easeOutExpo", &easeOut<&inExpo>},
    Easing{"easeInOutExpo", &easeInOut<&inExpo>},
    Easing{"easeInCirc", &inCirc},
    Easing{"easeOutCirc", &easeOut<&inCirc>},
    Easing{"easeInOutCirc", &easeInOut<&inCirc>},
    Easing{"easeInBack", &inBack},
    Easing{"easeOutBack", &easeOut<&inBack>},
    Easing{"easeInOutBack", &inOutBack},
    Easing{"easeInBounce", &inBounce},
    Easing{"easeOutBounce", &outBounce},
    Easing{"easeInOutBounce", &inOutBounce},
    Easing{"easeInElastic", &inElastic},
    Easing{"easeOutElastic", &outElastic},
    Easing{"easeInOutElastic", &inOutElastic},
};

}  // namespace

double easeLinear(double t) {
  return t;
}

std::span<const Easing> easings() {
  return kEasings;
}

// The match is exact, including case; test the result for null before calling it.
EasingFn findEasing(std::string_view name) {
  for (const Easing& e : kEasings)
    if (e.name == name) return e.fn;
  return nullptr;
}

std::string easingNameList() {
  std::string out;
  for (const Easing& e : kEasings) {
    if (!out.empty()) out += ", ";
    out += e.name;
  }
  return out;
}

}  // namespace mr
