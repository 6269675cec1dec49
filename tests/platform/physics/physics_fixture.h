/*
 * Builds a fresh app with physics for a test and records contacts as text. Objects passed to
 * listen() get a ContactLog, whose callbacks append to one shared list in the order they are
 * called; a test steps frames, then counts the lines or takes them. An object that was not passed
 * to listen() writes no lines of its own, though it can appear as the other in a partner's line.
 */
#pragma once
// A small world for physics tests: ground, boxes, bodies and a component that writes down every
// contact it hears as "<object> <event> <other>".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "tests/support/test_app.h"

namespace mr::test {

class ContactLog : public Component {
 public:
  // Not owned; while null, nothing is recorded.
  std::vector<std::string>* lines = nullptr;
  void onTriggerEnter(GameObject& o) override { add("trigger_enter", o.name()); }
  void onTriggerStay(GameObject& o) override { add("trigger_stay", o.name()); }
  void onTriggerExit(GameObject& o) override { add("trigger_exit", o.name()); }
  void onCollisionEnter(const Collision& c) override {
    // Kept on enter only, so later stays do not overwrite the normal and point of the latest
    // enter.
    last = c;
    add("collision_enter", name(c));
  }
  void onCollisionStay(const Collision& c) override { add("collision_stay", name(c)); }
  void onCollisionExit(const Collision& c) override { add("collision_exit", name(c)); }
  Collision last;

 private:
  static std::string name(const Collision& c) { return c.other ? c.other->name() : "(gone)"; }
  void add(const char* what, const std::string& other) {
    if (lines) lines->push_back(object().name() + " " + what + " " + other);
  }
};

struct PhysicsWorld {
  // One physics step of 0.02 s per frame.
  static constexpr double kFrame = 0.02;

  TestApp t{registerPhysicsTypes};
  std::vector<std::string> lines;

  World& world() { return t.world(); }
  App& app() { return *t.app; }
  Physics& physics() { return Physics::of(*t.app); }
  void frames(int n) { t.frames(n, kFrame); }

  // Adds no RigidBody, so on its own the collider is static. Under a parent, pos is an offset in
  // the parent's space.
  GameObject& box(const std::string& name, Vec3 pos, Vec3 size = Vec3::one(), bool trigger = false,
                  GameObject* parent = nullptr) {
    GameObject& o = world().create(name, parent);
    o.setLocalPosition(pos);
    auto& c = o.addComponent<BoxCollider>();
    c.setSize(size);
    c.setTrigger(trigger);
    return o;
  }
  GameObject& body(const std::string& name, Vec3 pos, bool kinematic = false, float mass = 1) {
    GameObject& o = box(name, pos);
    auto& rb = o.addComponent<RigidBody>();
    rb.setMass(mass);
    rb.setKinematic(kinematic);
    return o;
  }
  // Height 1 centred at -0.5 puts the top at y = 0.
  GameObject& ground(float size = 100) { return box("Ground", {0, -0.5f, 0}, {size, 1, size}); }
  ContactLog& listen(GameObject& o) {
    auto& l = o.addComponent<ContactLog>();
    l.lines = &lines;
    return l;
  }
  std::size_t count(const std::string& line) const {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    // Swapping empties the list in place, so the pointers held by the ContactLogs stay valid.
    out.swap(lines);
    return out;
  }
};

}  // namespace mr::test
