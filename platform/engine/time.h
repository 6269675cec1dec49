#pragma once
// Game time: a real frame time scaled by the global time scale.
#include <cstdint>
#include <functional>

namespace mr {

class Time {
 public:
  // Scaled length of the current frame.
  double frameTime() const { return frameTime_; }
  double realFrameTime() const { return realFrameTime_; }
  // Scaled seconds since the app started.
  double time() const { return time_; }
  // Real seconds since the app started.
  double realTime() const { return realTime_; }
  std::uint64_t frameCount() const { return frameCount_; }

  float timeScale() const { return timeScale_; }
  // Negative scales are refused and read as 0. Observers hear every change.
  void setTimeScale(float scale);
  void setTimeScaleObserver(std::function<void(float)> observer) { observer_ = std::move(observer); }

  // The app is held this frame (a full-screen advert is up over it): no scaled time passes, as if
  // the frame had not happened for the game; real time goes on.
  void holdThisFrame() {
    time_ -= frameTime_;
    frameTime_ = 0;
  }

  double physicsStepLength() const { return physicsStep_; }
  void setPhysicsStepLength(double seconds);
  // Scaled time of the physics step being run (advances by the step length each step).
  double physicsTime() const { return physicsTime_; }

 private:
  friend class App;  // the frame loop moves the clocks on
  void beginFrame(double realDelta);
  void advancePhysicsTime(double step) { physicsTime_ += step; }

  double frameTime_ = 0;
  double realFrameTime_ = 0;
  double time_ = 0;
  double realTime_ = 0;
  std::uint64_t frameCount_ = 0;
  float timeScale_ = 1;
  double physicsStep_ = 0.02;
  double physicsTime_ = 0;
  std::function<void(float)> observer_;
};

}  // namespace mr
