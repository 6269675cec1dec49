#pragma once
// The app's one source of random numbers, seeded so that a run can be replayed.
#include <cstdint>
#include <random>

namespace mr {

class Random {
 public:
  explicit Random(std::uint32_t seed = 1) : gen_(seed) {}
  void reseed(std::uint32_t seed) { gen_.seed(seed); }
  // Whole number in [min, max) (min when the range is empty).
  int range(int min, int max);
  // Number in [min, max].
  float range(float min, float max);
  // Number in [0, 1].
  float value() { return range(0.0f, 1.0f); }

 private:
  std::mt19937 gen_;
};

}  // namespace mr
