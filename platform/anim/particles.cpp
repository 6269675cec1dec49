/*
 * Keeps the play state and clock of a particle system. Enabling may start it through play(),
 * update() advances the clock while it plays, and stop(), disabling or running out of time ends
 * it.
 */
#include "platform/anim/particles.h"

#include "platform/engine/app.h"

namespace mr {

void ParticleSystem::play() {
  playing_ = true;
  // Playing again while already running restarts the clock.
  elapsed_ = 0;
}

void ParticleSystem::stop() {
  playing_ = false;
}

void ParticleSystem::onEnable() {
  if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
  stop();
}

void ParticleSystem::update() {
  if (!playing_) return;
  elapsed_ += app().time().frameTime();
  // With duration 5 and frames of 2 seconds it stops at 6, and elapsed_ keeps that value until the
  // next play().
  if (!loop && elapsed_ >= duration) playing_ = false;
}

void ParticleSystem::describe(TypeBuilder<ParticleSystem>& t) {
  t.field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("loop", &ParticleSystem::loop)
      .field("duration", &ParticleSystem::duration)
      .field("rate", &ParticleSystem::rate)
      .field("lifetime", &ParticleSystem::lifetime)
      .field("speed", &ParticleSystem::speed)
      .field("spread", &ParticleSystem::spread)
      .field("size", &ParticleSystem::size)
      .field("gravity", &ParticleSystem::gravity)
      .field("color", &ParticleSystem::color)
      .method("Play", &ParticleSystem::play)
      .method("Stop", &ParticleSystem::stop);
}

}  // namespace mr
