/*
 * Moves the real and scaled clocks on by one frame and filters the time scale and step length
 * handed in.
 */
#include "platform/engine/time.h"

#include <algorithm>
#include <cmath>

namespace mr {

void Time::setTimeScale(float scale) {
  if (!(scale >= 0.0f)) scale = 0.0f;  // also catches NaN
  if (scale == timeScale_) return;
  timeScale_ = scale;
  if (observer_) observer_(scale);
}

void Time::setPhysicsStepLength(double seconds) {
  // NaN fails the first comparison, so the old step length stays.
  if (seconds > 1e-4 && std::isfinite(seconds)) physicsStep_ = seconds;
}

void Time::beginFrame(double realDelta) {
  realDelta = std::max(realDelta, 0.0);
  ++frameCount_;
  realFrameTime_ = realDelta;
  frameTime_ = realDelta * timeScale_;
  realTime_ += realDelta;
  time_ += frameTime_;
}

}  // namespace mr
