// The easing table: every curve against its closed form, the ends, and lookups by name.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <string>

#include "platform/tween/easing.h"

namespace mr {
namespace {

// Checks the easing table from three sides: sampled values against independent formulas, the set
// of names and the end points, and lookups by exact name. The formulas sit in one array keyed by
// curve name, and the first test walks it, fetching each curve through findEasing and comparing
// the two at fixed points. The second test walks easings() itself and ties its names to the size
// of that array, so a new curve needs both a formula here and an entry in the expected names.
constexpr double kPi = std::numbers::pi;

// Four parabolas that meet at height 1. At t = 1 / 2.75 the first gives 1 and the second gives
// 0.25 + 0.75 = 1, so the strict comparisons may send a boundary to either side. The last piece
// also ends on 1 at t = 1.
double bounceOut(double t) {
  if (t < 1 / 2.75) return 7.5625 * t * t;
  if (t < 2 / 2.75) return 7.5625 * (t - 1.5 / 2.75) * (t - 1.5 / 2.75) + 0.75;
  if (t < 2.5 / 2.75) return 7.5625 * (t - 2.25 / 2.75) * (t - 2.25 / 2.75) + 0.9375;
  return 7.5625 * (t - 2.625 / 2.75) * (t - 2.625 / 2.75) + 0.984375;
}

// Each curve written out directly, not through the in / out / in-out relations the table uses.
struct ClosedForm {
  const char* name;
  std::function<double(double)> f;
};
const ClosedForm kClosedForms[] = {
    {"linear", [](double t) { return t; }},
    {"easeInQuad", [](double t) { return t * t; }},
    {"easeOutQuad", [](double t) { return t * (2 - t); }},
    {"easeInOutQuad", [](double t) { return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t; }},
    {"easeInCubic", [](double t) { return t * t * t; }},
    {"easeOutCubic", [](double t) { return (t - 1) * (t - 1) * (t - 1) + 1; }},
    {"easeInOutCubic",
     [](double t) { return t < 0.5 ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1; }},
    {"easeInQuart", [](double t) { return std::pow(t, 4); }},
    {"easeOutQuart", [](double t) { return 1 - std::pow(t - 1, 4); }},
    {"easeInOutQuart", [](double t) { return t < 0.5 ? 8 * std::pow(t, 4) : 1 - 8 * std::pow(t - 1, 4); }},
    {"easeInQuint", [](double t) { return std::pow(t, 5); }},
    {"easeOutQuint", [](double t) { return 1 + std::pow(t - 1, 5); }},
    {"easeInOutQuint", [](double t) { return t < 0.5 ? 16 * std::pow(t, 5) : 1 + 16 * std::pow(t - 1, 5); }},
    {"easeInSine", [](double t) { return 1 - std::cos(t * kPi / 2); }},
    {"easeOutSine", [](double t) { return std::sin(t * kPi / 2); }},
    {"easeInOutSine", [](double t) { return (1 - std::cos(kPi * t)) / 2; }},
    {"easeInExpo", [](double t) { return t == 0 ? 0 : std::pow(2, 10 * (t - 1)); }},
    {"easeOutExpo", [](double t) { return t == 1 ? 1 : 1 - std::pow(2, -10 * t); }},
    {"easeInOutExpo",
     [](double t) {
       // Without this the formula below would give 2^-10 / 2, about 0.0005, at t = 0, far outside
       // the test's tolerance.
       if (t == 0 || t == 1) return t;
       return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : 1 - std::pow(2, 10 - 20 * t) / 2;
     }},
    {"easeInCirc", [](double t) { return 1 - std::sqrt(1 - t * t); }},
    {"easeOutCirc", [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }},
    {"easeInOutCirc",
     [](double t) {
       // The branch also keeps the root real: at t = 0.75 the first form would take the root of 1
       // - 2.25.
       return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (1 + std::sqrt(1 - (2 * t - 2) * (2 * t - 2))) / 2;
     }},
    {"easeInBack", [](double t) { return t * t * (2.70158 * t - 1.70158); }},
    {"easeOutBack", [](double t) { return 1 + (t - 1) * (t - 1) * (2.70158 * (t - 1) + 1.70158); }},
    {"easeInOutBack",
     [](double t) {
       const double s = 1.70158 * 1.525;
       // Both halves give 0.5 at t = 0.5, whatever s is, so the curve has no jump there.
       return t < 0.5 ? (2 * t) * (2 * t) * ((s + 1) * 2 * t - s) / 2
                      : ((2 * t - 2) * (2 * t - 2) * ((s + 1) * (2 * t - 2) + s) + 2) / 2;
     }},
    {"easeInBounce", [](double t) { return 1 - bounceOut(1 - t); }},
    {"easeOutBounce", [](double t) { return bounceOut(t); }},
    {"easeInOutBounce",
     [](double t) { return t < 0.5 ? (1 - bounceOut(1 - 2 * t)) / 2 : (1 + bounceOut(2 * t - 1)) / 2; }},
    {"easeInElastic",
     [](double t) {
       // The decaying wave isn't zero at t = 0, where it would leave about -0.0005.
       if (t == 0 || t == 1) return t;
       return -std::pow(2, 10 * t - 10) * std::sin((t * 10 - 10.75) * 2 * kPi / 3);
     }},
    {"easeOutElastic",
     [](double t) {
       // Here t = 1 is the end that needs it: the remaining wave would give about 1.0005.
       if (t == 0 || t == 1) return t;
       return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * 2 * kPi / 3) + 1;
     }},
    {"easeInOutElastic",
     [](double t) {
       if (t == 0 || t == 1) return t;
       const double c = 2 * kPi / 4.5;
       // At t = 0.5 the sine is -1, so the halves meet: 1 / 2 from the first, -1 / 2 + 1 from the
       // second.
       return t < 0.5 ? -(std::pow(2, 20 * t - 10) * std::sin((20 * t - 11.125) * c)) / 2
                      : std::pow(2, -20 * t + 10) * std::sin((20 * t - 11.125) * c) / 2 + 1;
     }},
};

TEST(Easing, EveryCurveMatchesItsClosedForm) {
  // Covers both ends, the switch at 0.5 and all four bounce pieces; 0.97 lies inside the last one,
  // which starts near 0.909.
  const double points[] = {0.0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9, 0.97, 1.0};
  for (const ClosedForm& c : kClosedForms) {
    SCOPED_TRACE(c.name);
    EasingFn fn = findEasing(c.name);
    // Stops the whole test, not just this curve, because the loop below calls fn.
    ASSERT_NE(fn, nullptr);
    for (double t : points) EXPECT_NEAR(fn(t), c.f(t), 1e-9) << "at t = " << t;
  }
}

TEST(Easing, TheTableIsTheFullSetOfUniqueNamesAndEveryCurveRunsFromZeroToOne) {
  std::set<std::string> names;
  for (const Easing& e : easings()) {
    EXPECT_TRUE(names.insert(std::string(e.name)).second) << "twice: " << e.name;
    EXPECT_NEAR(e.fn(0.0), 0.0, 1e-12) << e.name;
    EXPECT_NEAR(e.fn(1.0), 1.0, 1e-12) << e.name;
  }
  // Linear plus ten families in three ways makes 31 names.
  std::set<std::string> expected{"linear"};
  for (const char* family :
       {"Quad", "Cubic", "Quart", "Quint", "Sine", "Expo", "Circ", "Back", "Bounce", "Elastic"})
    for (const char* way : {"easeIn", "easeOut", "easeInOut"}) expected.insert(std::string(way) + family);
  // Set equality catches a missing name as well as an extra one.
  EXPECT_EQ(names, expected);
  EXPECT_EQ(std::size(kClosedForms), expected.size());  // each one is checked above
}

TEST(Easing, KnownValuesOfTheCurvesTheGameNames) {
  struct Case {
    const char* name;
    double t, value;
  } cases[] = {
      {"easeInCubic", 0.5, 0.125},    {"easeInOutCubic", 0.25, 0.0625}, {"easeInOutCubic", 0.75, 0.9375},
      {"easeOutExpo", 0.5, 0.96875},  {"easeOutBounce", 0.5, 0.765625}, {"easeOutBounce", 0.2, 0.3025},
      {"easeOutElastic", 0.075, 1.0},  // the first crossing of 1
      {"easeInOutQuad", 0.5, 0.5},
  };
  // For example, easeOutBounce at 0.5 falls in the second piece: 7.5625 * (-0.125 / 2.75)^2 + 0.75
  // = 0.765625.
  for (const Case& c : cases) EXPECT_NEAR(findEasing(c.name)(c.t), c.value, 1e-9) << c.name << " at " << c.t;
  // Back dips below 0 before it goes and overshoots 1 on the way out; elastic rings past 1.
  EXPECT_LT(findEasing("easeInBack")(0.3), 0.0);
  EXPECT_GT(findEasing("easeOutBack")(0.7), 1.0);
  // At 0.15 the sine peaks at 1, so the value is 1 + 2^-1.5, about 1.35.
  EXPECT_GT(findEasing("easeOutElastic")(0.15), 1.0);
}

TEST(Easing, UnknownNamesAreNotFoundAndNamesAreExact) {
  // One extra letter, then a different case, then an empty name: each must give null, not a near
  // match or a default curve.
  EXPECT_EQ(findEasing("easeInCubicc"), nullptr);
  EXPECT_EQ(findEasing("EaseInCubic"), nullptr);
  EXPECT_EQ(findEasing(""), nullptr);
  EXPECT_NE(easingNameList().find("easeInOutElastic"), std::string::npos);
}

}  // namespace
}  // namespace mr
