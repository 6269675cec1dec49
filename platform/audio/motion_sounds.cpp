/*
 * Turns movement into sound by comparing an object's position with the one before. EngineSound
 * does so each frame and steers the pitch of the source beside it; ImpactSound does so each
 * physics step, and its collision handler turns the stored velocity into a volume. In both,
 * onEnable clears placed_, so the first sample afterwards only sets the starting point.
 */
#include "platform/audio/motion_sounds.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/engine/app.h"
#include "platform/engine/object.h"

namespace mr {

void EngineSound::onEnable() {
  placed_ = false;
  speed_ = 0;
}

void EngineSound::update() {
  AudioSource* s = object().getComponent<AudioSource>();
  const double dt = app().time().frameTime();
  const Vec3 at = object().position();
  if (!placed_) {
    last_ = at;
    placed_ = true;
    if (s) s->setPitch(idlePitch);
    return;
  }
  if (dt <= 0 || !s) return;  // stood still in time: the note holds
  const float kmh = distance(at, last_) / static_cast<float>(dt) * 3.6f;
  // Stored before the jump test, so the next frame measures from the new place.
  last_ = at;
  // Further than three times the top speed allows in a frame: moved, not driven.
  if (kmh > 3 * std::max(topSpeed, 1.0f)) return;
  speed_ = kmh;
  const float share = std::clamp(kmh / std::max(topSpeed, 1.0f), 0.0f, 1.0f);
  const float target = idlePitch + (topPitch - idlePitch) * share;
  // The exponential keeps the easing independent of the frame rate: response 4 over 1/60 s closes
  // about 6% of the gap.
  const float ease = 1 - std::exp(-response * static_cast<float>(dt));
  s->setPitch(s->pitch() + (target - s->pitch()) * ease);
}

void EngineSound::describe(TypeBuilder<EngineSound>& t) {
  t.field("idlePitch", &EngineSound::idlePitch)
      .field("topPitch", &EngineSound::topPitch)
      .field("topSpeed", &EngineSound::topSpeed)
      .field("response", &EngineSound::response);
}

void ImpactSound::onEnable() {
  placed_ = false;
  velocity_ = {};
}

void ImpactSound::physicsStep() {
  const Vec3 at = object().position();
  const double step = app().time().physicsStepLength();
  velocity_ = placed_ && step > 0 ? (at - last_) * static_cast<float>(1 / step) : Vec3{};
  last_ = at;
  placed_ = true;
}

void ImpactSound::onCollisionEnter(const Collision& contact) {
  AudioSource* s = source.get();
  if (!s) return;
  // Absolute values, so the normal may point either way.
  const float closing = std::max(std::abs(dot(velocity_, contact.normal)),
                                 std::abs(dot(contact.relativeVelocity, contact.normal)));
  const double now = app().time().time();
  if (closing < minSpeed || now - lastThud_ < interval) return;
  lastThud_ = now;
  // Kept above zero for the division. With the defaults, closing at 9 m/s gives (9 - 4) / 10 = 0.5
  // and a volume of 0.675.
  const float span = std::max(fullSpeed - minSpeed, 0.01f);
  s->setVolume(0.35f + 0.65f * std::clamp((closing - minSpeed) / span, 0.0f, 1.0f));
  s->play();
}

void ImpactSound::describe(TypeBuilder<ImpactSound>& t) {
  t.field("source", &ImpactSound::source)
      .field("minSpeed", &ImpactSound::minSpeed)
      .field("fullSpeed", &ImpactSound::fullSpeed)
      .field("interval", &ImpactSound::interval);
}

}  // namespace mr
