#pragma once
// Scenery that moves or restyles itself frame by frame or once a second, without tweens: constant
// spins, scrolling textures, random materials for crowds and traffic, an animator flag reset.
#include <vector>

#include "platform/anim/animator.h"
#include "platform/anim/material.h"
#include "platform/anim/renderer.h"
#include "platform/engine/registry.h"

namespace mr {

// Turns `target` (its own object unless the scene names another) about its own axes by `dir`
// weighted degrees per second.
class Rotator : public Component {
 public:
  ObjectRef target;
  Vec3 dir;
  float speed = 100;

  void start() override;
  void update() override;
  static void describe(TypeBuilder<Rotator>& t);
};

// Spins its object half a turn per second about its own z.
class RotateScript : public Component {
 public:
  void update() override;
};

// Spins its object half a turn per second about its own y (it stops nothing).
class StopRotation : public Component {
 public:
  void update() override;
};

// Scrolls the main texture of its UI image sideways with the game's scaled time.
class Parallax : public Component {
 public:
  float speed = 0.5f;
  float start = 0;  // offset at time 0
  Vec2 offset;      // last offset applied; only x changes

  void update() override;
  static void describe(TypeBuilder<Parallax>& t);

 private:
  bool reported_ = false;
};

// Scrolls "_MainTex" of a renderer's own material along v with the game's scaled time; the
// scroll amount keeps counting while the renderer is off.
class repeattex : public Component {
 public:
  float scrollSpeed = 0;
  float offset = 0;
  Ref<Renderer> rend;  // its own renderer unless the scene names another

  void start() override;
  void update() override;
  static void describe(TypeBuilder<repeattex>& t);

 private:
  bool reported_ = false;
};

// Puts a random material from `array` into slot `no` of its renderer, and again every second.
class randomize_by_num : public Component {
 public:
  std::vector<Material> array;
  int no = 0;
  int size = 0;                // the number of choices, taken when it starts
  std::vector<Material> mats;  // the renderer's material list being rewritten

  void start() override;
  void change();
  static void describe(TypeBuilder<randomize_by_num>& t);

 private:
  void replaceSlot(const Material& m);
};

// Gives its skinned mesh a random material from `array` once, when it starts.
class randomize_color : public Component {
 public:
  std::vector<Material> array;

  void start() override;
  static void describe(TypeBuilder<randomize_color>& t);
};

// Gives its skinned mesh a random material from `array` when it starts and again every second.
class randomize_color_everysec : public Component {
 public:
  std::vector<Material> array;
  int size = 0;  // the number of choices, taken when it starts

  void start() override;
  void change();
  static void describe(TypeBuilder<randomize_color_everysec>& t);
};

// Clears the animator flag "Runing" when it starts.
class Testscript : public Component {
 public:
  Ref<Animator> anim;  // its own animator unless the scene names another

  void start() override;
  void animation() {}  // an animation event's target; it does nothing
  static void describe(TypeBuilder<Testscript>& t);
};

void registerFrameEffectTypes(TypeRegistry& registry);

}  // namespace mr
