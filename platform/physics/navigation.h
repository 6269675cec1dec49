#pragma once
// The navigation agent: walks its object towards a destination over the ground at a set speed,
// turning to face where it goes. It goes in a straight line; it does not plan around obstacles.
#include "platform/engine/component.h"
#include "platform/math/math.h"

namespace mr {

template <class T>
class TypeBuilder;

class NavAgent : public Component {
 public:
  static void describe(TypeBuilder<NavAgent>& t);

  float speed = 3.5f;        // units per second
  float angularSpeed = 360;  // degrees per second
  float stoppingDistance = 0.1f;
  float baseOffset = 0;      // height of the object's origin above the ground
  bool followGround = true;  // keep to the ground found below (the physics colliders)
  bool isStopped = false;

  Vec3 destination() const { return destination_; }
  void setDestination(const Vec3& destination);
  bool hasDestination() const { return hasDestination_; }
  void resetPath() { hasDestination_ = false; }
  // Horizontal distance left to the destination (0 without one).
  float remainingDistance() const;
  bool arrived() const { return hasDestination_ && remainingDistance() <= stoppingDistance + kArrivalSlack; }
  static constexpr float kArrivalSlack = 1e-3f;

  void update() override;

 private:
  Vec3 destination_;
  bool hasDestination_ = false;
};

}  // namespace mr
