#pragma once
// What the UI and the 2D sprite kit draw. Each is a Drawable: its enabled flag is whether it is
// drawn (setDrawn() in hiding.h).
//
// Scene fields, by component:
//   Image          "color", "fillAmount" (kept within 0..1), "sprite", "material" (see material.h)
//   TextLabel      "text", "color", "fontSize" (canvas units), "bold", "alignment" ("center",
//                  "left", "right", and "top_..." / "bottom_..." for the vertical side), "wrap"
//   Sprite         "sprite", "color"
//   ClippedSprite  as Sprite, and "clipRect" [x, y, width, height] (fractions of the sprite)
//   TextMesh       "text", "color"
//   SpriteAnimator "clips", "defaultClip", "playAutomatically"; a clip is
//                  [name, frames per second, wrap, [sprite name, ...]] with wrap "once", "loop",
//                  "ping_pong" or "clamp_forever" (as for Animation clips)
//   SpriteButton   "onClick", "onDown", "onUp" (bindings); disabled, it ignores every press
//   ShapeList      "clipInset" (its shapes are set by code)
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation.h"
#include "platform/anim/drawable.h"
#include "platform/anim/material.h"
#include "platform/engine/registry.h"
#include "platform/ui/binding.h"
#include "platform/ui/controls.h"

namespace mr {

class Image : public Drawable {
 public:
  Color color;
  std::string sprite;
  Material material;

  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float amount);  // kept within 0..1
  static void describe(TypeBuilder<Image>& t);

 private:
  float fillAmount_ = 1;
};

class TextLabel : public Drawable {
 public:
  std::string text;
  Color color{0, 0, 0, 1};
  float fontSize = 32;
  bool bold = false;
  std::string alignment = "center";
  bool wrap = true;
  static void describe(TypeBuilder<TextLabel>& t);
};

class Sprite : public Drawable {
 public:
  std::string sprite;
  Color color;
  static void describe(TypeBuilder<Sprite>& t);

 protected:
  template <class T>
  static void describeSprite(TypeBuilder<T>& t) {
    std::string T::*name = &Sprite::sprite;
    Color T::*colour = &Sprite::color;
    t.field("sprite", name).field("color", colour);
  }
};

struct Rect {
  float x = 0, y = 0, width = 1, height = 1;
  friend bool operator==(const Rect&, const Rect&) = default;
};

template <>
struct FieldTraits<Rect> {
  static constexpr bool kIsReference = false;
  static const char* expected() { return "[x, y, width, height]"; }
  static Value toValue(const Rect& r) { return Value::List{r.x, r.y, r.width, r.height}; }
  static bool fromValue(const Value& v, Rect& out, std::string& error) {
    float f[4];
    if (!detail::readFloats(v, f, 4, error, expected())) return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
  }
};

// A sprite drawn only inside its clip rectangle (the fill of a progress or health bar). The
// rectangle is kept as set; what shows is its part within the sprite.
class ClippedSprite : public Sprite {
 public:
  Rect clipRect;
  // The clip rectangle's width and height brought within 0..1.
  Rect visibleRect() const;
  static void describe(TypeBuilder<ClippedSprite>& t);
};

// A flat rectangle of a ShapeList: its centre and size in the object's own units (from the middle of
// its rectangle, y up), turned anticlockwise by `angle` degrees about its centre.
struct ListedShape {
  Vec2 centre;
  Vec2 size;
  float angle = 0;
  Color color;
  friend bool operator==(const ListedShape&, const ListedShape&) = default;
};

// A picture made of plain rectangles, drawn in list order (later ones on top) and cut off at the
// object's rectangle less `clipInset` units on every side: a plan of streets, the bars of a chart.
// Code fills the list; the drawing reads it each frame as it stands.
class ShapeList : public Drawable {
 public:
  std::vector<ListedShape> shapes;
  float clipInset = 0;
  static void describe(TypeBuilder<ShapeList>& t);
};

class TextMesh : public Drawable {
 public:
  std::string text;
  Color color;
  static void describe(TypeBuilder<TextMesh>& t);
};

struct SpriteClip {
  std::string name;
  float fps = 30;
  WrapMode wrap = WrapMode::Loop;
  std::vector<std::string> frames;
  friend bool operator==(const SpriteClip&, const SpriteClip&) = default;
};

template <>
struct FieldTraits<SpriteClip> {
  static constexpr bool kIsReference = false;
  static const char* expected() {
    return "a sprite clip [name, frames per second, wrap, [sprite name, ...]]";
  }
  static Value toValue(const SpriteClip& c);
  static bool fromValue(const Value& v, SpriteClip& out, std::string& error);
};

// Plays a clip of sprite frames on the Sprite of its object. Counts scaled time and stands
// still while the object is inactive.
class SpriteAnimator : public Component {
 public:
  std::vector<SpriteClip> clips;
  std::string defaultClip;
  bool playAutomatically = false;

  // The default clip / the named one from its first frame; one already playing goes on. A clip
  // it does not have is a logged error.
  bool play();
  bool play(std::string_view name);
  void stop();
  bool isPlaying() const { return playing_; }
  const std::string& currentClip() const { return current_; }
  const SpriteClip* findClip(std::string_view name) const;

  void onEnable() override;
  void update() override;
  static void describe(TypeBuilder<SpriteAnimator>& t);

 private:
  void show(const SpriteClip& clip, std::size_t frame);
  void PlayClip(std::string name) { play(name); }
  std::string current_;
  double elapsed_ = 0;
  bool playing_ = false;
};

class SpriteButton : public Component, public PointerHandler {
 public:
  std::vector<Binding> onClick;
  std::vector<Binding> onDown;
  std::vector<Binding> onUp;

  void onPointerDown() override { fireBindings(onDown, *this, "onDown"); }
  void onPointerUp() override { fireBindings(onUp, *this, "onUp"); }
  void onPointerClick() override { fireBindings(onClick, *this, "onClick"); }
  static void describe(TypeBuilder<SpriteButton>& t);
};

}  // namespace mr
