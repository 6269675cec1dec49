#pragma once
// Where the UI sits on the screen, and what a finger at a point of the screen touches.
//
// Every root Canvas (a Canvas with no canvas above it) is a layer the size of the screen, scaled
// so that its reference resolution fits inside the screen: at 16:9 a 1280x720 canvas fills a
// 1280x720 window exactly; a 4:3 window shows it 1280 wide and taller, a 21:9 window wider. Canvas
// units are "reference pixels", with y up and the origin at the centre of the canvas.
//
// Inside a canvas each object's rectangle comes from its AnchoredRect: anchors (fractions of the
// parent's rectangle), a pivot (a fraction of its own), a size (added to the span of the anchors:
// with both anchors at one point it is the plain size) and the anchored position (of the pivot,
// from the anchors). The object's transform is applied on top, about the pivot: its local
// position in canvas units times the canvas's pixelsPerUnit, its scale, and its rotation seen from
// the front (a spin about y narrows it, a turn about z turns it). An object without an
// AnchoredRect fills its parent's rectangle.
//
// Layers draw in sortingOrder (scene order among equals); within a layer objects draw in
// hierarchy order, parents before children, so what comes later is on top and takes the finger.
// An object that nobody placed (neither it nor a parent below its canvas has an AnchoredRect) is
// drawn over its parent but takes no part in the pointer's hit test.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/object.h"
#include "platform/math/math.h"

namespace mr {

class Canvas;
class World;

// x' = a x + c y + tx, y' = b x + d y + ty
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  float determinant() const { return a * d - b * c; }
  // False when the transform squashes everything to a line or a point (a collapsed object).
  bool invertible() const { return std::fabs(determinant()) > 1e-9f; }
  Affine2 inverse() const;
  friend Affine2 operator*(const Affine2& l, const Affine2& r);
  static Affine2 translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
};

// An axis-aligned rectangle by its corners.
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  Vec2 centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
  bool contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  bool empty() const { return !(x1 > x0 && y1 > y0); }
  Box intersect(const Box& o) const;
  friend bool operator==(const Box&, const Box&) = default;
};

struct UiNode {
  GameObject* object = nullptr;
  int layer = 0;        // index of its root canvas in drawing order
  int parent = -1;      // index of the parent's node, -1 under the root canvas
  Box rect;             // in the object's own units, the pivot at the origin
  Affine2 toCanvas;     // own units to the root canvas's units
  bool placed = false;  // it or a parent below the canvas has an AnchoredRect
};

class UiLayout {
 public:
  // Lays out every root canvas of the world for a screen of this many pixels.
  void build(const World& world, int screenWidth, int screenHeight);

  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  // Screen pixels per canvas unit.
  float scale() const { return scale_; }
  // The canvas's size in its units (the screen divided by the scale).
  Vec2 canvasSize() const { return {screenWidth_ / scale_, screenHeight_ / scale_}; }

  // Every UI object that can be seen (active, not collapsed, its canvases switched on), in
  // drawing order.
  const std::vector<UiNode>& nodes() const { return nodes_; }
  const UiNode* find(const GameObject& object) const;

  // Screen pixels have the origin at the top left and y down, as a window's pointer reports them.
  Vec2 canvasToScreen(Vec2 p) const;
  Vec2 screenToCanvas(Vec2 p) const;
  // The node's rectangle as seen on the screen (its bounding box when turned), in screen pixels.
  Box screenBox(const UiNode& node) const;
  // The point a player would tap to press the node: the middle of its part that is on the screen;
  // false when none of it is.
  bool tapPoint(const UiNode& node, Vec2& point) const;

  // The topmost placed object at a screen point that takes the finger or shows a picture there;
  // null when the point is over nothing of the UI.
  GameObject* hit(Vec2 screenPoint) const;
  // Whether a node is a pointer target: it takes the finger (an enabled control) or draws a
  // picture (a drawn image or sprite) there.
  static bool isTarget(const UiNode& node);

 private:
  void addChildren(const GameObject& parent, int parentIndex, int layer, float pixelsPerUnit, bool placed);

  int screenWidth_ = 1280;
  int screenHeight_ = 720;
  float scale_ = 1;
  std::vector<UiNode> nodes_;
};

}  // namespace mr
