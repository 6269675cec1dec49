/*
 * Each update moves the agent's object straight towards the destination in the horizontal plane,
 * turns it by a limited angle, then takes its height from a downward ray. Arriving does not clear
 * the destination; the agent simply stops moving.
 */
#include "platform/physics/navigation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/app.h"
#include "platform/engine/object.h"
#include "platform/physics/physics.h"

namespace mr {

void NavAgent::setDestination(const Vec3& destination) {
  destination_ = destination;
  hasDestination_ = true;
}

float NavAgent::remainingDistance() const {
  if (!hasDestination_) return 0;
  Vec3 to = destination_ - object().position();
  to.y = 0;
  return length(to);
}

void NavAgent::update() {
  if (!hasDestination_ || isStopped) return;
  const float dt = static_cast<float>(app().time().frameTime());
  if (dt <= 0) return;
  GameObject& o = object();
  Vec3 pos = o.position();
  Vec3 to = destination_ - pos;
  to.y = 0;
  const float dist = length(to);
  if (dist <= stoppingDistance + kArrivalSlack) return;
  const Vec3 dir = to / dist;

  // Turn towards the way it goes, at most angularSpeed this frame.
  const Vec3 f = o.forward();
  const float heading = std::atan2(f.x, f.z) * kRadToDeg;
  const float want = std::atan2(dir.x, dir.z) * kRadToDeg;
  // With heading 170 and want -170 this is 20, not -340; at 360 degrees per second and dt 0.02 the
  // turn is then cut to 7.2.
  const float delta = deltaAngle(heading, want);
  const float turn = std::clamp(delta, -angularSpeed * dt, angularSpeed * dt);
  o.setRotation(Quat::euler({0, heading + turn, 0}));

  // Never steps past the edge of the stopping distance: 0.15 away with 0.1 to keep, it moves 0.05
  // even if speed allows 0.07.
  pos += dir * std::min(speed * dt, dist - std::min(stoppingDistance, dist));
  if (followGround) {
    if (Physics* physics = app().facility<Physics>()) {
      constexpr float kLookUp = 2, kLookDown = 20;
      // The ray starts 2 above and ends 20 below; on a miss the height stays as it was.
      if (auto hit =
              physics->raycast(pos + Vec3::up() * kLookUp, -Vec3::up(), kLookUp + kLookDown, false, &o))
        pos.y = hit->point.y + baseOffset;
    }
  }
  o.setPosition(pos);
}

}  // namespace mr
