#pragma once
// Particle systems. Headless nothing is emitted; what the game sees is whether the system is
// playing. One with "playOnAwake" starts whenever its object is activated and every one stops
// when it is deactivated. A system that does not loop stops by itself "duration" seconds (scaled
// time) after it started. In a window the system is drawn as camera-facing billboards: "rate"
// particles a second, each living "lifetime" seconds, leaving upwards at "speed" within a cone of
// "spread" (0 straight up, 1 every way), "size" metres across, in "color", pulled by "gravity".
#include "platform/engine/registry.h"
#include "platform/math/math.h"

namespace mr {

class ParticleSystem : public Component {
 public:
  bool playOnAwake = true;
  bool loop = true;
  float duration = 5;
  float rate = 20;
  float lifetime = 1.5f;
  float speed = 2.5f;
  float spread = 0.25f;
  float size = 0.9f;
  float gravity = 0;
  Color color{1, 0.55f, 0.15f, 0.9f};

  void play();
  void stop();
  bool isPlaying() const { return playing_; }
  // Scaled seconds since it last started.
  double elapsed() const { return elapsed_; }

  void onEnable() override;
  void onDisable() override;
  void update() override;
  static void describe(TypeBuilder<ParticleSystem>& t);

 private:
  bool playing_ = false;
  double elapsed_ = 0;
};

}  // namespace mr
