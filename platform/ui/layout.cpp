/*
 * Turns the world's canvases into a flat list of nodes in drawing order, then answers where a node
 * is on the screen and which object a point touches. build() finds the root canvases, picks one
 * scale for all of them and walks each tree, giving each node it adds a rectangle in its own units
 * and a transform to canvas units. The queries read the result of the last build(), so later
 * changes to the layout show only after another one.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace mr {

Affine2 Affine2::inverse() const {
  const float det = determinant();
  if (std::fabs(det) <= 1e-12f) return {0, 0, 0, 0, 0, 0};
  const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The translation is the old one sent back through the inverted axes: with a scale of 2 and tx =
  // 10, x = 2 goes to 14, and 14 * 0.5 - 5 gives 2 again.
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

// The right-hand transform is applied first, so parent.toCanvas * local takes a point from the
// child's units through the parent's to the canvas's.
Affine2 operator*(const Affine2& l, const Affine2& r) {
  return {l.a * r.a + l.c * r.b, l.b * r.a + l.d * r.b,          l.a * r.c + l.c * r.d,
          l.b * r.c + l.d * r.d, l.a * r.tx + l.c * r.ty + l.tx, l.b * r.tx + l.d * r.ty + l.ty};
}

// Boxes that do not overlap give crossed corners, such as x0 = 20 and x1 = 10, which empty()
// reports.
Box Box::intersect(const Box& o) const {
  return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

namespace {

// The canvas that lays this object out as a layer of its own: a switched-on or switched-off
// Canvas with no canvas above it.
bool isRootCanvas(const GameObject& o) {
  if (!o.getComponent<Canvas>()) return false;
  for (const GameObject* p = o.parent(); p; p = p->parent())
    if (p->getComponent<Canvas>()) return false;
  return true;
}

void collectRootCanvases(GameObject& o, std::vector<GameObject*>& out) {
  if (!o.activeInHierarchy()) return;
  if (isRootCanvas(o)) {
    out.push_back(&o);
    // Canvases further down are not roots, so addChildren reaches them as ordinary objects of this
    // layer.
    return;
  }
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (GameObject* c = o.child(i)) collectRootCanvases(*c, out);
}

bool switchedOn(const GameObject& o) {
  const Canvas* c = o.getComponent<Canvas>();
  return !c || c->enabled();
}

}  // namespace

void UiLayout::build(const World& world, int screenWidth, int screenHeight) {
  screenWidth_ = std::max(screenWidth, 1);
  screenHeight_ = std::max(screenHeight, 1);
  nodes_.clear();

  std::vector<GameObject*> canvases;
  for (GameObject* root : world.roots()) collectRootCanvases(*root, canvases);
  std::stable_sort(canvases.begin(), canvases.end(), [](const GameObject* a, const GameObject* b) {
    return a->getComponent<Canvas>()->sortingOrder < b->getComponent<Canvas>()->sortingOrder;
  });

  // Every layer shares one scale: the first canvas's reference resolution, fitted inside.
  Vec2 reference{1280, 720};
  // The list still holds switched-off canvases, so the first one sets the scale even if it is not
  // laid out. For 1280x720 on a 1024x768 screen the scale is min(0.8, 1.07) = 0.8 and the canvas
  // measures 1280x960 units.
  if (!canvases.empty()) reference = canvases.front()->getComponent<Canvas>()->referenceResolution;
  // Written as negations so that a NaN resolution falls back as well as a zero or negative one.
  if (!(reference.x > 0) || !(reference.y > 0)) reference = {1280, 720};
  scale_ = std::min(static_cast<float>(screenWidth_) / reference.x,
                    static_cast<float>(screenHeight_) / reference.y);
  const Vec2 size = canvasSize();

  int layer = 0;
  for (GameObject* c : canvases) {
    if (!switchedOn(*c)) continue;
    UiNode n;
    n.object = c;
    n.layer = layer;
    n.rect = {-size.x / 2, -size.y / 2, size.x / 2, size.y / 2};
    nodes_.push_back(n);
    const float ppu = c->getComponent<Canvas>()->pixelsPerUnit;
    addChildren(*c, static_cast<int>(nodes_.size()) - 1, layer, std::isfinite(ppu) ? ppu : 1.0f, false);
    ++layer;
  }
}

void UiLayout::addChildren(const GameObject& parent, int parentIndex, int layer, float ppu, bool placed) {
  for (std::size_t i = 0; i < parent.childCount(); ++i) {
    GameObject* o = parent.child(i);
    if (!o || !o->activeInHierarchy() || o->pendingDestroy() || !switchedOn(*o)) continue;
    // The parent travels as an index and is copied here, because the push_back below may move the
    // elements of nodes_.
    const UiNode p = nodes_[static_cast<std::size_t>(parentIndex)];
    const Box& pr = p.rect;

    Vec2 anchorMin{0, 0}, anchorMax{1, 1}, pivot{0.5f, 0.5f}, offset{0, 0}, grow{0, 0};
    const AnchoredRect* r = o->getComponent<AnchoredRect>();
    if (r && r->enabled()) {
      anchorMin = r->anchorMin;
      anchorMax = r->anchorMax;
      pivot = r->pivot;
      offset = r->anchoredPosition;
      grow = r->size;
    }
    const Vec2 lo{pr.x0 + anchorMin.x * pr.width(), pr.y0 + anchorMin.y * pr.height()};
    const Vec2 hi{pr.x0 + anchorMax.x * pr.width(), pr.y0 + anchorMax.y * pr.height()};
    // With the anchors at 0 and 1 in a parent 1280 wide, a size of -40 gives a width of 1240; a
    // size that would turn the rectangle inside out gives 0.
    const float w = std::max(0.0f, hi.x - lo.x + grow.x), h = std::max(0.0f, hi.y - lo.y + grow.y);
    const Vec3& lp = o->localPosition();
    const Vec2 at{lo.x + (hi.x - lo.x) * pivot.x + offset.x + lp.x * ppu,
                  lo.y + (hi.y - lo.y) * pivot.y + offset.y + lp.y * ppu};

    // The rotation seen from the front: the turned x and y axes, flattened onto the screen.
    const Vec3 s = o->localScale();
    const Vec3 ax = o->localRotation().rotate(Vec3{s.x, 0, 0});
    const Vec3 ay = o->localRotation().rotate(Vec3{0, s.y, 0});
    // The columns are the turned axes without their z: a spin of 60 degrees about y leaves a =
    // 0.5, so the object shows at half its width.
    const Affine2 local{ax.x, ax.y, ay.x, ay.y, at.x, at.y};
    if (!local.invertible()) continue;  // collapsed: nothing of it or below it shows

    UiNode n;
    n.object = o;
    n.layer = layer;
    n.parent = parentIndex;
    // With w = 200 and pivot.x = 0.25 the rectangle runs from -50 to 150, so scale and rotation
    // act about the pivot at 0.
    n.rect = {-pivot.x * w, -pivot.y * h, (1 - pivot.x) * w, (1 - pivot.y) * h};
    n.toCanvas = p.toCanvas * local;
    n.placed = placed || (r && r->enabled());
    nodes_.push_back(n);
    addChildren(*o, static_cast<int>(nodes_.size()) - 1, layer, ppu, n.placed);
  }
}

const UiNode* UiLayout::find(const GameObject& object) const {
  for (const UiNode& n : nodes_)
    if (n.object == &object) return &n;
  return nullptr;
}

Vec2 UiLayout::canvasToScreen(Vec2 p) const {
  return {screenWidth_ / 2.0f + p.x * scale_, screenHeight_ / 2.0f - p.y * scale_};
}

Vec2 UiLayout::screenToCanvas(Vec2 p) const {
  return {(p.x - screenWidth_ / 2.0f) / scale_, (screenHeight_ / 2.0f - p.y) / scale_};
}

Box UiLayout::screenBox(const UiNode& node) const {
  const Box& r = node.rect;
  const Vec2 corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}};
  // Starts inside out so that the first corner sets all four sides.
  Box b{1e30f, 1e30f, -1e30f, -1e30f};
  for (Vec2 c : corners) {
    Vec2 s = canvasToScreen(node.toCanvas.apply(c));
    b.x0 = std::min(b.x0, s.x);
    b.y0 = std::min(b.y0, s.y);
    b.x1 = std::max(b.x1, s.x);
    b.y1 = std::max(b.y1, s.y);
  }
  return b;
}

bool UiLayout::tapPoint(const UiNode& node, Vec2& point) const {
  // Clipping comes before the middle is taken: a box from -100 to 300 across is tapped at x = 150,
  // not at 100.
  const Box on =
      screenBox(node).intersect({0, 0, static_cast<float>(screenWidth_), static_cast<float>(screenHeight_)});
  if (on.empty()) return false;
  point = on.centre();
  return true;
}

bool UiLayout::isTarget(const UiNode& node) {
  for (const auto& c : node.object->components()) {
    if (!c->enabled()) continue;
    if (dynamic_cast<const PointerHandler*>(c.get())) return true;
    if (const auto* image = dynamic_cast<const Image*>(c.get()); image && image->color.a > 0) return true;
    if (const auto* sprite = dynamic_cast<const Sprite*>(c.get()); sprite && sprite->color.a > 0) return true;
  }
  return false;
}

GameObject* UiLayout::hit(Vec2 screenPoint) const {
  const Vec2 p = screenToCanvas(screenPoint);
  // Backwards through the drawing order, so the first match is the one on top.
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
    if (!it->placed || !isTarget(*it)) continue;
    // The point is brought into the node's own units, so a turned rectangle is tested by its true
    // shape and not by its bounding box.
    if (it->rect.contains(it->toCanvas.inverse().apply(p))) return it->object;
  }
  return nullptr;
}

}  // namespace mr
