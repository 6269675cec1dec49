#pragma once
// Scenery that the tween facility moves: endless spins, traffic that drives a stretch of road
// again and again, pulsing guide arrows, and pairs of tweens that call each other to swing an
// object to and fro. Each asks for its tween when its object starts (the traffic and the arrows
// every frame: an identical request is dropped, so it starts once) and otherwise does nothing.
#include <string>

#include "platform/engine/registry.h"
#include "platform/tween/tween.h"

namespace mr {

// ---------------------------------------------------------------- endless spins

class LoopRotate : public Component {
 public:
  void start() override;
};

class LoopRotateOrn : public Component {
 public:
  void start() override;
};

class MOVETRYE : public Component {
 public:
  void start() override;
};

// A car wheel.
class cartrye : public Component {
 public:
  void start() override;
};

// A loading icon.
class loadingrota : public Component {
 public:
  void start() override;
};

// Turns 5 degrees about its own z, then spins for about twelve minutes and stops.
class Rotation : public Component {
 public:
  void start() override;
};

// A bicycle crank: spins while the bicycle moves, faster at higher speeds, paused while it stands.
// `speed` is written every frame by the bicycle's controls.
class LoopRotate_X : public Component {
 public:
  float speed = 0;

  void start() override;
  void update() override;
  // Paces the spin by `speed`, then comes back after 0.5 s.
  void rotate_round();
  static void describe(TypeBuilder<LoopRotate_X>& t);
};

// One rotation to an angle, configured in the scene. It runs once: no loop.
class moveTOO : public Component {
 public:
  std::string axis = "y";            // "x", "y" or "z"
  float value = 0;                   // target angle, degrees
  std::string timeOrSpeed = "time";  // how ThatValueTime is read: "time" or "speed"
  float ThatValueTime = 1;           // seconds, or degrees per second
  float delay = 0;

  void start() override;
  static void describe(TypeBuilder<moveTOO>& t);
};

// ---------------------------------------------------------------- traffic and arrows (every frame)

// Drives the truck "Model_Truck" along its road, again and again.
class CYCLEMOVE : public Component {
 public:
  void update() override;

 private:
  bool reported_ = false;
};

class carsmove1 : public Component {
 public:
  void update() override;

 private:
  bool reported_ = false;
};

class carmove2 : public Component {
 public:
  void update() override;

 private:
  bool reported_ = false;
};

// The guide arrow of levels 1 to 3 pulses back and forth once a second; other levels have none.
class move : public Component {
 public:
  void update() override;

 private:
  bool reported_ = false;
};

// ---------------------------------------------------------------- swinging pairs

// One leg of a swing: the target on the swung axis, its speed and the wait before it.
struct SwingLeg {
  float target = 0;
  double speed = 1;
  double delay = 0;
};

// startMoving tweens the object (local, linear) to the up leg and then calls moveDown, which
// tweens it to the down leg and calls startMoving again, without end.
class SwingPair : public Component {
 public:
  void start() override;
  void startMoving();
  void moveDown();

 protected:
  SwingPair(TweenKind kind, Axes axis) : kind_(kind), axis_(axis) {}
  virtual SwingLeg upLeg() const = 0;
  virtual SwingLeg downLeg() const = 0;
  template <class T>
  static void describeSwing(TypeBuilder<T>& t) {
    t.method("startMoving", &SwingPair::startMoving).method("moveDown", &SwingPair::moveDown);
  }

 private:
  void go(const SwingLeg& leg, void (SwingPair::*next)());
  TweenKind kind_;
  Axes axis_;
};

class loopro : public SwingPair {
 public:
  loopro() : SwingPair(TweenKind::Move, Axes::Y) {}
  static void describe(TypeBuilder<loopro>& t) { describeSwing(t); }

 protected:
  SwingLeg upLeg() const override { return {12.75f, 2, 2}; }
  SwingLeg downLeg() const override { return {9.12f, 2, 0}; }
};

class looproat : public SwingPair {
 public:
  looproat() : SwingPair(TweenKind::Rotate, Axes::X) {}
  static void describe(TypeBuilder<looproat>& t) { describeSwing(t); }

 protected:
  SwingLeg upLeg() const override { return {-20, 55, 0.5}; }
  SwingLeg downLeg() const override { return {-70, 55, 0}; }
};

class looproat1 : public SwingPair {
 public:
  looproat1() : SwingPair(TweenKind::Rotate, Axes::X) {}
  static void describe(TypeBuilder<looproat1>& t) { describeSwing(t); }

 protected:
  SwingLeg upLeg() const override { return {-100, 55, 0.5}; }
  SwingLeg downLeg() const override { return {-160, 55, 0}; }
};

// A car jack bobbing up and down; level 3's goes a little lower.
class jack : public SwingPair {
 public:
  jack() : SwingPair(TweenKind::Move, Axes::Y) {}
  static void describe(TypeBuilder<jack>& t) { describeSwing(t); }

 protected:
  SwingLeg upLeg() const override;
  SwingLeg downLeg() const override;
};

// A jack whose heights depend on the level (6 and 7 have their own).
class jack1 : public SwingPair {
 public:
  jack1() : SwingPair(TweenKind::Move, Axes::Y) {}
  static void describe(TypeBuilder<jack1>& t) { describeSwing(t); }

 protected:
  SwingLeg upLeg() const override;
  SwingLeg downLeg() const override;
};

void registerTweenLoopTypes(TypeRegistry& registry);

}  // namespace mr
