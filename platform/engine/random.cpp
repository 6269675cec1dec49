/*
 * Draws ints and floats from one generator, so call order affects replays.
 */
#include "platform/engine/random.h"

namespace mr {

int Random::range(int min, int max) {
  if (max <= min) return min;
  // Both bounds are inclusive here: (0, 3) draws 0 to 2.
  std::uniform_int_distribution<int> d(min, max - 1);
  return d(gen_);
}

float Random::range(float min, float max) {
  if (max <= min) return min;
  std::uniform_real_distribution<float> d(min, max);
  return d(gen_);
}

}  // namespace mr
