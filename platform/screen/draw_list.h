#pragma once
// What the screen layer draws this frame, as one list of quads for one shader: signed-distance
// shapes (rounded rectangles, circles, pills with gradient, outline and soft shadow) and glyphs of
// the text atlas, each clipped to a screen rectangle. Built on the CPU from the world as the UI
// layout places it; the GL side only uploads and draws it, so what is drawn can be tested without
// a window.
//
// Look: every Image and Sprite shows its sprite from the sprite table (an Image without a sprite
// name is a plain rectangle in its colour); a name the table lacks shows a magenta placeholder and
// is reported once with the object's path. Labels and text inputs draw their text, clipped to
// their rectangle. Controls show their state: hovered lighter, pressed darker and lower, disabled
// grey; sliders show their track, fill and knob; toggles a switch; a focused text input a caret.
// Image.fillAmount and ClippedSprite's rectangle cut the sprite as a progress bar fills.
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/screen/sprites.h"
#include "platform/screen/text.h"
#include "platform/ui/layout.h"

namespace mr {
class App;
class GameObject;
class ShapeList;
class World;
}  // namespace mr

namespace mr::screen {

enum class QuadKind { Shape = 0, Glyph = 1 };

struct ScreenVertex {
  float x, y;      // screen pixels, y down
  float lx, ly;    // the shape's own units, from its centre
  float hx, hy;    // half size of the shape in those units
  float u, v;      // atlas position (glyphs)
  float fill[4];   // top colour (glyph colour)
  float fill2[4];  // bottom colour
  float line[4];   // outline colour
  float kind, radius, lineWidth, soft;
  float clip[4];  // x0, y0, x1, y1 in screen pixels
  float cut[4];   // visible part of the shape: x from, x to, y from, y to (fractions)
};

struct ShapeStyle {
  ShapeKind shape = ShapeKind::Rect;
  float radius = 0;
  Color fill{1, 1, 1, 1};
  Color gradient{1, 1, 1, 1};
  Color outline{0, 0, 0, 0};
  float outlineWidth = 0;
  float soft = 0;  // blur of a shadow, in the shape's units
};

class DrawList {
 public:
  void clear() { vertices_.clear(); }
  // A shape filling `rect` (its own units) placed on screen by `toScreen`.
  void shape(const Affine2& toScreen, const Box& rect, const ShapeStyle& style, const Box& clip,
             const Box& cut = {0, 0, 1, 1});
  void glyph(const Affine2& toScreen, const Box& quad, const Glyph& g, const Color& colour, const Box& clip);
  const std::vector<ScreenVertex>& vertices() const { return vertices_; }
  std::size_t quads() const { return vertices_.size() / 6; }

 private:
  std::vector<ScreenVertex> vertices_;
};

// Per-frame state a builder keeps: the table, the atlas and the placeholders already reported.
class ScreenBuilder {
 public:
  ScreenBuilder(SpriteTable sprites, TextAtlas& atlas, std::ostream& err)
      : sprites_(std::move(sprites)), atlas_(atlas), err_(err) {}

  // Lays the world's UI out for a screen of this size and lists what to draw.
  void build(const World& world, int width, int height, DrawList& out);
  const UiLayout& layout() const { return layout_; }
  const SpriteTable& sprites() const { return sprites_; }

 private:
  void drawNode(const UiNode& node, DrawList& out);
  void drawLook(const Affine2& toScreen, const Box& rect, const SpriteLook& look, Color tint, const Box& clip,
                const Box& cut, DrawList& out);
  void drawText(const Affine2& toScreen, const Box& rect, const std::string& text, const TextStyle& style,
                Color colour, const Box& clip, DrawList& out, Vec2* caret = nullptr);
  void drawSprite(const GameObject& o, const std::string& name, const Affine2& toScreen, const Box& rect,
                  Color tint, const Box& clip, const Box& cut, DrawList& out);
  void drawShapes(const ShapeList& list, const Affine2& toScreen, const Box& rect, const Box& screen,
                  DrawList& out);
  void drawOverlays(App& app, DrawList& out);
  const SpriteLook* lookOf(const GameObject& o) const;

  SpriteTable sprites_;
  TextAtlas& atlas_;
  std::ostream& err_;
  UiLayout layout_;
  std::set<std::string> reported_;
  // State of the pointer while building.
  const GameObject* hovered_ = nullptr;
  const GameObject* focused_ = nullptr;
  App* app_ = nullptr;
  double now_ = 0;
};

}  // namespace mr::screen
