#pragma once
// Sounds that follow how an object moves: an engine note and the thud of a hard contact.
//
// EngineSound, beside a looping AudioSource (the engine's clip): the source's pitch follows how
// fast the object goes, from "idlePitch" standing to "topPitch" at "topSpeed" km/h and above,
// easing towards it at "response" per second. A jump of the object further than it could drive
// in a frame (a reset, a new start pose) leaves the pitch where it was.
//
// ImpactSound: plays "source" when its object hits something solid with a closing speed of at
// least "minSpeed" m/s, at a volume rising to full at "fullSpeed"; at most one thud every
// "interval" seconds. The closing speed is taken along the contact's normal, from the object's
// own speed in the step before the contact and the contact's relative velocity, whichever is more.
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"
#include "platform/math/math.h"

namespace mr {

class AudioSource;

class EngineSound : public Component {
 public:
  float idlePitch = 0.7f;
  float topPitch = 2.2f;
  float topSpeed = 120;  // km/h
  float response = 4;    // per second

  // The speed it last heard, km/h.
  float speed() const { return speed_; }
  void onEnable() override;
  void update() override;
  static void describe(TypeBuilder<EngineSound>& t);

 private:
  Vec3 last_;
  bool placed_ = false;
  float speed_ = 0;
};

class ImpactSound : public Component {
 public:
  Ref<AudioSource> source;
  float minSpeed = 4;    // m/s
  float fullSpeed = 14;  // m/s
  float interval = 0.25f;

  void onEnable() override;
  void physicsStep() override;
  void onCollisionEnter(const Collision& contact) override;
  static void describe(TypeBuilder<ImpactSound>& t);

 private:
  Vec3 last_, velocity_;
  bool placed_ = false;
  double lastThud_ = -1e9;
};

}  // namespace mr
