#pragma once
// Particle systems. Headless nothing is emitted; what the game sees is whether the system is
// playing. One with "playOnAwake" starts whenever its object is activated and every one stops
// when it is deactivated. A system that does not loop stops by itself "duration" seconds (scaled
// time) after it started.
#include "platform/engine/registry.h"

namespace mr {

class ParticleSystem : public Component {
 public:
  bool playOnAwake = true;
  bool loop = true;
  float duration = 5;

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
