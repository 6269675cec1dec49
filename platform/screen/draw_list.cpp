/*
 * Turns the laid out interface of a world into one flat list of vertices, six for each quad.
 * ScreenBuilder::build runs the layout, takes the pointer, focus and clock state for the frame,
 * then draws the nodes in layout order and the overlays after them. Sprites, sliders, toggles and
 * texts are all broken down into calls of DrawList::shape and DrawList::glyph, which append quads,
 * so the order of the calls is the order of the list. Positions are worked out in canvas units
 * with y upwards and become screen pixels with y downwards through the toScreen transform, while
 * clip boxes are already in pixels.
 */
#include "platform/screen/draw_list.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/app.h"
#include "platform/engine/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/ui_input.h"

namespace mr::screen {

namespace {

void put(float* dst, const Color& c) {
  dst[0] = c.r;
  dst[1] = c.g;
  dst[2] = c.b;
  dst[3] = c.a;
}

void put(float* dst, const Box& b) {
  dst[0] = b.x0;
  dst[1] = b.y0;
  dst[2] = b.x1;
  dst[3] = b.y1;
}

// Multiplies channel by channel without a limit. A second colour of {1, 1, 1, a} changes only the
// opacity, which is how outlines, icons and captions fade with a tint but keep their own colour.
Color times(Color a, const Color& b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Moves a colour halfway to its grey level and cuts its opacity to 60 percent: opaque red (1, 0,
// 0, 1) has grey 0.3 and becomes (0.65, 0.15, 0.15, 0.6).
Color greyed(Color c) {
  const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  return {0.5f * c.r + 0.5f * grey, 0.5f * c.g + 0.5f * grey, 0.5f * c.b + 0.5f * grey, c.a * 0.6f};
}

// Encodes one code point in one to four bytes, six bits in each byte after the first: U+00E9
// becomes C3 A9, and U+E000 becomes EE 80 80.
std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

TextStyle labelStyle(const TextLabel& l) {
  TextStyle s;
  s.face = l.bold ? FontFace::Bold : FontFace::Regular;
  // A size of zero or less counts as not set and becomes 32.
  s.size = l.fontSize > 0 ? l.fontSize : 32;
  s.wrap = l.wrap;
  std::string a = l.alignment;
  // The vertical part must open the text, while the horizontal part may stand anywhere in it: "top
  // left" gives Top and Left. Matching is case-sensitive, and a part that is not found keeps the
  // default of TextStyle.
  if (a.rfind("top", 0) == 0)
    s.valign = VAlign::Top;
  else if (a.rfind("bottom", 0) == 0)
    s.valign = VAlign::Bottom;
  if (a.find("left") != std::string::npos)
    s.align = HAlign::Left;
  else if (a.find("right") != std::string::npos)
    s.align = HAlign::Right;
  return s;
}

// The nearest object at or above `o` that carries a control, and whether the control takes the
// finger now.
const GameObject* controlOf(const GameObject& o, bool& enabled) {
  // The search stops at the first object with a pointer handler, even if none of its handlers
  // accepts the finger; a control further up is not asked. One enabled and accepting handler is
  // enough to count as enabled.
  for (const GameObject* p = &o; p; p = p->parent()) {
    bool any = false;
    enabled = false;
    for (const auto& c : p->components())
      if (const auto* h = dynamic_cast<const PointerHandler*>(c.get())) {
        any = true;
        if (c->enabled() && h->acceptsPointer()) enabled = true;
      }
    if (any) return p;
  }
  // Without a control there is nothing to be disabled, so the false left by the loop is undone.
  enabled = true;
  return nullptr;
}

}  // namespace

// Adds one quad whose vertices carry their offset from the centre of the rect, its half sizes and
// the style, so that the outline can be worked out per pixel. `cut` is the visible part of the
// rect in fractions, with 0 to 1 on both axes for the whole; `clip` is a box in screen pixels.
void DrawList::shape(const Affine2& toScreen, const Box& rect, const ShapeStyle& style, const Box& clip,
                     const Box& cut) {
  if (rect.empty() || (style.fill.a <= 0 && style.gradient.a <= 0 && style.outline.a <= 0)) return;
  // The quad grows by the blur plus three screen pixels, to leave room for a soft edge. The root
  // of the determinant is the length scale: at scale 2 it is 2, so three pixels are 1.5 units. The
  // absolute value is needed because flipping y makes the determinant negative, and the floor
  // prevents a division by zero.
  const float m = style.soft + 3.0f / std::max(1e-3f, std::sqrt(std::fabs(toScreen.determinant())));
  const Vec2 c = rect.centre();
  const float hx = rect.width() / 2, hy = rect.height() / 2;
  float radius = 0;
  switch (style.shape) {
    case ShapeKind::Rect:
      radius = 0;
      break;
    case ShapeKind::Rounded:
      // Limited to half of the shorter side, beyond which the corners would overlap.
      radius = std::min({style.radius, hx, hy});
      break;
    case ShapeKind::Circle:
    case ShapeKind::Pill:
      radius = std::min(hx, hy);
      break;
  }
  const Vec2 corners[4] = {{-hx - m, -hy - m}, {hx + m, -hy - m}, {hx + m, hy + m}, {-hx - m, hy + m}};
  ScreenVertex v[4];
  for (int i = 0; i < 4; ++i) {
    const Vec2 s = toScreen.apply({c.x + corners[i].x, c.y + corners[i].y});
    ScreenVertex& w = v[i];
    w.x = s.x;
    w.y = s.y;
    w.lx = corners[i].x;
    w.ly = corners[i].y;
    w.hx = hx;
    w.hy = hy;
    w.u = w.v = 0;
    put(w.fill, style.fill);
    put(w.fill2, style.gradient);
    put(w.line, style.outline);
    w.kind = static_cast<float>(QuadKind::Shape);
    // The sign tells a circle from a pill, which has the same radius: a 40 by 40 rect gives -20 as
    // a circle and 20 as a pill.
    w.radius = style.shape == ShapeKind::Circle ? -radius : radius;
    w.lineWidth = style.outlineWidth;
    w.soft = style.soft;
    put(w.clip, clip);
    // Stored as x0, x1, y0, y1, unlike the clip, so put cannot be used for it.
    w.cut[0] = cut.x0;
    w.cut[1] = cut.x1;
    w.cut[2] = cut.y0;
    w.cut[3] = cut.y1;
  }
  // Two triangles that share the diagonal from corner 0 to corner 2.
  for (int i : {0, 1, 2, 0, 2, 3}) vertices_.push_back(v[i]);
}

void DrawList::glyph(const Affine2& toScreen, const Box& quad, const Glyph& g, const Color& colour,
                     const Box& clip) {
  // The corners and the texture coordinates below are paired by index, so both must go round the
  // quad in the same order.
  const Vec2 corners[4] = {{quad.x0, quad.y0}, {quad.x1, quad.y0}, {quad.x1, quad.y1}, {quad.x0, quad.y1}};
  const Vec2 uv[4] = {{g.s0, g.t0}, {g.s1, g.t0}, {g.s1, g.t1}, {g.s0, g.t1}};
  ScreenVertex v[4];
  for (int i = 0; i < 4; ++i) {
    const Vec2 s = toScreen.apply(corners[i]);
    ScreenVertex& w = v[i];
    // Clears the fields that only shapes use.
    w = {};
    w.x = s.x;
    w.y = s.y;
    w.u = uv[i].x;
    w.v = uv[i].y;
    put(w.fill, colour);
    w.kind = static_cast<float>(QuadKind::Glyph);
    put(w.clip, clip);
    // With the cleared zeros this makes a cut of 0 to 1 on both axes, so the whole letter shows.
    w.cut[1] = w.cut[3] = 1;
  }
  for (int i : {0, 1, 2, 0, 2, 3}) vertices_.push_back(v[i]);
}

void ScreenBuilder::build(const World& world, int width, int height, DrawList& out) {
  out.clear();
  // Has to come first: the scale, the screen size and the nodes used below are those of this
  // layout.
  layout_.build(world, width, height);
  app_ = &world.app();
  UiInput& input = UiInput::of(*app_);
  hovered_ = input.hovered();
  focused_ = input.focused();
  // One reading for the whole frame, taken from real time; it drives the blinking of the caret.
  now_ = app_->time().realTime();
  for (const UiNode& n : layout_.nodes()) drawNode(n, out);
  drawOverlays(*app_, out);
}

// Lays the text out in the rect and adds one quad per placed glyph. When `caret` is given, it
// receives the end of the text, in the same units as the rect.
void ScreenBuilder::drawText(const Affine2& toScreen, const Box& rect, const std::string& text,
                             const TextStyle& style, Color colour, const Box& clip, DrawList& out,
                             Vec2* caret) {
  const TextLines lines = layoutText(atlas_, text, style, rect);
  for (const PlacedGlyph& g : lines.glyphs) {
    if (g.glyph->present) {
      out.glyph(toScreen, g.quad, *g.glyph, colour, clip);
    } else {
      // A character the font lacks shows as an empty frame in the colour of the text, so it is
      // seen to be missing. The line is 9 percent of the height, at least 1.5: a box 50 high gets
      // 4.5.
      ShapeStyle box;
      box.fill = box.gradient = {0, 0, 0, 0};
      box.outline = colour;
      box.outlineWidth = std::max(1.5f, g.quad.height() * 0.09f);
      out.shape(toScreen, g.quad, box, clip);
    }
  }
  if (caret) *caret = lines.end;
}

void ScreenBuilder::drawLook(const Affine2& toScreen, const Box& rect, const SpriteLook& look, Color tint,
                             const Box& clip, const Box& cut, DrawList& out) {
  // The inset shrinks the rect on all sides, and the shadow, icon and caption follow the smaller
  // rect.
  const Box r{rect.x0 + look.inset, rect.y0 + look.inset, rect.x1 - look.inset, rect.y1 - look.inset};
  // The shadow goes in before the body so that the body covers it. It takes only the opacity of
  // the tint and keeps its own colour.
  if (look.shadowColor.a > 0 && tint.a > 0) {
    ShapeStyle s;
    s.shape = look.shape;
    s.radius = look.radius;
    s.fill = s.gradient = {look.shadowColor.r, look.shadowColor.g, look.shadowColor.b,
                           look.shadowColor.a * tint.a};
    s.soft = look.shadowBlur;
    const Box shadow{r.x0 + look.shadowOffset.x, r.y0 + look.shadowOffset.y, r.x1 + look.shadowOffset.x,
                     r.y1 + look.shadowOffset.y};
    out.shape(toScreen, shadow, s, clip, cut);
  }
  ShapeStyle s;
  s.shape = look.shape;
  s.radius = look.radius;
  // Fill and gradient take the whole tint; the outline takes only its opacity.
  s.fill = times(look.fill, tint);
  s.gradient = times(look.gradient, tint);
  s.outline = times(look.outlineColor, {1, 1, 1, tint.a});
  s.outlineWidth = look.outlineWidth;
  out.shape(toScreen, r, s, clip, cut);

  const float side = std::min(r.width(), r.height());
  Box captionBox = r;
  if (look.icon) {
    TextStyle icon;
    icon.face = FontFace::Icons;
    icon.size = side * look.iconSize;
    icon.wrap = false;
    Box iconBox = r;
    if (look.iconPlace == IconPlace::Left) {
      // For a rect 100 high that starts at x 0, the icon gets x 15 to 100 and the caption starts
      // at 100.
      iconBox = {r.x0 + r.height() * 0.15f, r.y0, r.x0 + r.height() * 1.0f, r.y1};
      captionBox.x0 = iconBox.x1;
    } else if (look.iconPlace == IconPlace::Top && !look.caption.empty()) {
      // y grows upwards, so the icon gets the upper part and the caption the lower: in a height of
      // 100, 35 to 100 and 0 to 38. The size is worked out again from the lower icon box. With no
      // caption the icon keeps the whole rect.
      iconBox = {r.x0, r.y0 + r.height() * 0.35f, r.x1, r.y1};
      icon.size = std::min(r.width(), iconBox.height()) * look.iconSize;
      captionBox.y1 = r.y0 + r.height() * 0.38f;
    }
    drawText(toScreen, iconBox, utf8(look.icon), icon, times(look.iconColor, {1, 1, 1, tint.a}), clip, out);
  }
  if (!look.caption.empty()) {
    TextStyle c;
    c.face = FontFace::Bold;
    c.size = look.captionSize;
    drawText(toScreen, captionBox, look.caption, c, times(look.captionColor, {1, 1, 1, tint.a}), clip, out);
  }
}

// Has three outcomes: an empty name gives a plain rect in the tint, a name in the table gives its
// look, and an unknown name gives a placeholder that stands out.
void ScreenBuilder::drawSprite(const GameObject& o, const std::string& name, const Affine2& toScreen,
                               const Box& rect, Color tint, const Box& clip, const Box& cut, DrawList& out) {
  if (name.empty()) {
    ShapeStyle s;
    s.fill = s.gradient = tint;
    out.shape(toScreen, rect, s, clip, cut);
    return;
  }
  if (const SpriteLook* look = sprites_.find(name)) {
    drawLook(toScreen, rect, *look, tint, clip, cut, out);
    return;
  }
  // The set remembers the pair of object path and sprite name, so the message comes once and not
  // with every frame, and again only if the object shows another unknown sprite.
  const std::string key = o.path() + "\n" + name;
  if (reported_.insert(key).second)
    err_ << "screen: \"" << o.path() << "\" shows the sprite \"" << name
         << "\", which the sprite table (assets/ui/sprites.json) does not have; drawn as a placeholder\n";
  SpriteLook missing;
  missing.shape = ShapeKind::Rect;
  missing.fill = missing.gradient = {1, 0, 1, 1};
  missing.outlineColor = {0.1f, 0.1f, 0.1f, 1};
  missing.outlineWidth = 4;
  missing.caption = "?";
  missing.captionColor = {0.1f, 0.1f, 0.1f, 1};
  // 60 percent of the shorter side, but at least 12: a rect of 200 by 100 gets 60.
  missing.captionSize = std::max(12.0f, std::min(rect.width(), rect.height()) * 0.6f);
  // Only the opacity of the tint is passed on, so that no tint can hide the warning colour.
  drawLook(toScreen, rect, missing, {1, 1, 1, tint.a}, clip, cut, out);
}

// Decided by the first enabled Image or Sprite: if its name is not in the table the result is
// null, and later components are not tried.
const SpriteLook* ScreenBuilder::lookOf(const GameObject& o) const {
  for (const auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (const auto* image = dynamic_cast<const Image*>(c.get())) return sprites_.find(image->sprite);
    if (const auto* sprite = dynamic_cast<const Sprite*>(c.get())) return sprites_.find(sprite->sprite);
  }
  return nullptr;
}

// Draws one object from back to front: sprites and shapes, then the slider, the toggle, the labels
// and last the text field. Relies on the state that build stored for this frame.
void ScreenBuilder::drawNode(const UiNode& node, DrawList& out) {
  const GameObject& o = *node.object;
  const float scale = layout_.scale();
  // Puts the canvas origin at the middle of the screen and flips y: at scale 2 on 1920 by 1080,
  // the canvas point (100, 50) lands on pixel (1160, 440).
  Affine2 toScreen =
      Affine2{scale, 0, 0, -scale, layout_.screenWidth() / 2.0f, layout_.screenHeight() / 2.0f} *
      node.toCanvas;
  const Box screen{0, 0, static_cast<float>(layout_.screenWidth()),
                   static_cast<float>(layout_.screenHeight())};
  // Texts are clipped to the node's own box, sprites and shapes only to the screen, so a shadow or
  // a knob may reach past the rect.
  const Box own = layout_.screenBox(node).intersect(screen);

  bool enabled = true;
  const GameObject* control = controlOf(o, enabled);
  // Only the object that carries the control changes its look; a child of a button keeps its own
  // colours.
  const bool isControl = control == &o;
  bool held = false;
  if (isControl) held = UiInput::of(*app_).isHeld(o);
  Color state{1, 1, 1, 1};
  // Disabled wins over held, and held over hovered.
  if (isControl && !enabled) {
    state = greyed(state);
  } else if (isControl && held) {
    state = {0.82f, 0.82f, 0.82f, 1};
    // Multiplied from the left, so the shift happens after the scaling, in pixels: 3 canvas units
    // down, as screen y grows downwards. All that is drawn with toScreen below moves along.
    toScreen = Affine2::translation({0, 3 * scale}) * toScreen;  // pressed in
  } else if (isControl && hovered_ == &o) {
    state = {1.1f, 1.1f, 1.1f, 1};
  }
  const auto tinted = [&](const Color& c) {
    Color t = times(c, {1, 1, 1, 1});
    // Greying works on the finished colour, because it mixes the channels and a factor per channel
    // could not do that.
    if (isControl && !enabled) return greyed(t);
    // Capped at 1 because hovering brightens by a tenth: 0.95 would become 1.045.
    return Color{std::min(1.0f, t.r * state.r), std::min(1.0f, t.g * state.g), std::min(1.0f, t.b * state.b),
                 t.a};
  };

  // A square slider is a dial (the steering wheel): it turns its object, whose own sprite shows
  // how far, so it has no track or knob.
  const Box& r = node.rect;
  const auto* slider = o.getComponent<Slider>();
  // Square within one percent of the longer side: 200 by 198.5 is a dial, 200 by 195 is not.
  const bool dial = std::fabs(r.width() - r.height()) <= 0.01f * std::max(r.width(), r.height());
  Affine2 spriteToScreen = toScreen;
  if (slider && slider->enabled() && dial) {
    const float span = slider->maxValue - slider->minValue;
    // A slider whose ends are equal would divide by zero; it counts as being in the middle, which
    // means no turn.
    const float f = span != 0 ? std::clamp((slider->value() - slider->minValue) / span, 0.0f, 1.0f) : 0.5f;
    // 40 degrees at either end, clockwise to the right: less than an eighth of a turn, so a rim
    // with four spokes never looks as it does at rest.
    const float angle = (0.5f - f) * 2 * 0.698f;
    const Vec2 c = r.centre();
    // At the maximum f is 1 and the angle is -0.698, about 40 degrees clockwise with y upwards; at
    // the middle it is 0.
    const Affine2 turn{std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0};
    // Read from right to left: the centre is moved to the origin, turned, moved back, and only
    // then taken to the screen. Without the two moves the sprite would swing round the origin of
    // the node.
    spriteToScreen = toScreen * Affine2::translation(c) * turn * Affine2::translation({-c.x, -c.y});
  }

  // Components are drawn in the order they have on the object, so a later one lies over an earlier
  // one. Texts wait for the second loop below.
  for (const auto& comp : o.components()) {
    if (!comp->enabled()) continue;
    if (const auto* image = dynamic_cast<const Image*>(comp.get())) {
      // The cut shows the image from its left edge up to the fill amount: 0.5 shows the left half.
      drawSprite(o, image->sprite, toScreen, node.rect, tinted(image->color), screen,
                 {0, 0, image->fillAmount(), 1}, out);
    } else if (const auto* clipped = dynamic_cast<const ClippedSprite*>(comp.get())) {
      const Rect v = clipped->visibleRect();
      // Turns a place and size into two corners: x 0.25 with width 0.5 shows the part from 0.25 to
      // 0.75.
      drawSprite(o, clipped->sprite, toScreen, node.rect, tinted(clipped->color), screen,
                 {v.x, v.y, v.x + v.width, v.y + v.height}, out);
    } else if (const auto* sprite = dynamic_cast<const Sprite*>(comp.get())) {
      // Of all the kinds drawn here, only this one takes the turn of a dial.
      drawSprite(o, sprite->sprite, spriteToScreen, node.rect, tinted(sprite->color), screen, {0, 0, 1, 1},
                 out);
    } else if (const auto* list = dynamic_cast<const ShapeList*>(comp.get())) {
      drawShapes(*list, toScreen, node.rect, screen, out);
    }
  }

  if (slider && slider->enabled() && !dial) {
    const float span = slider->maxValue - slider->minValue;
    // Equal ends put the knob at the minimum here, not in the middle as on a dial.
    const float f = span != 0 ? std::clamp((slider->value() - slider->minValue) / span, 0.0f, 1.0f) : 0.0f;
    // Falls back to a plain pill in the given colour when the table lacks the name, and reports
    // nothing. The look is returned as a copy, so the fallback may be local.
    const auto look = [&](const char* name, Color fallback) {
      const SpriteLook* l = sprites_.find(name);
      SpriteLook d;
      d.shape = ShapeKind::Pill;
      d.fill = d.gradient = fallback;
      return l ? *l : d;
    };
    if (r.height() > r.width()) {
      // An upright slider is a lever: its minimum at the top, the knob riding a slot down the middle.
      const float w = r.width();
      const float cx = r.centre().x;
      // The slot stops 0.3 widths short of both ends, which is half the height of the knob, so the
      // knob stays within the rect at either limit.
      const Box slot{cx - w * 0.14f, r.y0 + w * 0.3f, cx + w * 0.14f, r.y1 - w * 0.3f};
      drawLook(toScreen, slot, look("slider_track", {0.8f, 0.84f, 0.9f, 1}), tinted({1, 1, 1, 1}), screen,
               {0, 0, 1, 1}, out);
      // Runs from the top down: in a slot from 0 to 100, a quarter of the range puts the knob at
      // 75.
      const float ky = slot.y1 - f * (slot.y1 - slot.y0);
      drawLook(toScreen, {cx - w * 0.42f, ky - w * 0.3f, cx + w * 0.42f, ky + w * 0.3f},
               look("lever_knob", {1, 1, 1, 1}), tinted({1, 1, 1, 1}), screen, {0, 0, 1, 1}, out);
    } else {
      const float h = r.height();
      const Box track{r.x0, r.centre().y - h * 0.18f, r.x1, r.centre().y + h * 0.18f};
      drawLook(toScreen, track, look("slider_track", {0.8f, 0.84f, 0.9f, 1}), tinted({1, 1, 1, 1}), screen,
               {0, 0, 1, 1}, out);
      // Same rect as the track, cut at f rather than made shorter, so the left end keeps the exact
      // curve of the track.
      drawLook(toScreen, track, look("slider_fill", {0.2f, 0.7f, 0.9f, 1}), tinted({1, 1, 1, 1}), screen,
               {0, 0, f, 1}, out);
      // The centre of the knob travels the full width, so at either end 0.45 heights of it stand
      // outside the rect.
      const float kx = r.x0 + f * r.width();
      drawLook(toScreen, {kx - h * 0.45f, r.centre().y - h * 0.45f, kx + h * 0.45f, r.centre().y + h * 0.45f},
               look("slider_knob", {1, 1, 1, 1}), tinted({1, 1, 1, 1}), screen, {0, 0, 1, 1}, out);
    }
  }
  if (const auto* toggle = o.getComponent<Toggle>(); toggle && toggle->enabled()) {
    // The switch sits at the right edge, 80 percent as high as the rect and at most as wide: a
    // rect of 200 by 50 gets a switch of 76 by 40.
    const float h = r.height() * 0.8f;
    const float w = std::min(r.width(), h * 1.9f);
    const Box sw{r.x1 - w, r.centre().y - h / 2, r.x1, r.centre().y + h / 2};
    SpriteLook track;
    track.shape = ShapeKind::Pill;
    track.fill = track.gradient =
        toggle->isOn() ? Color{0.24f, 0.75f, 0.42f, 1} : Color{0.7f, 0.72f, 0.76f, 1};
    // An entry in the sprite table replaces the built-in pill and its colours completely.
    if (const SpriteLook* l = sprites_.find(toggle->isOn() ? "toggle_on" : "toggle_off")) track = *l;
    drawLook(toScreen, sw, track, tinted({1, 1, 1, 1}), screen, {0, 0, 1, 1}, out);
    const float k = h * 0.8f;
    // Half a switch height from the end that shows the state. With a height of 40 the knob is 32
    // across with its centre 20 from the end, which leaves a gap of 4.
    const float cx = toggle->isOn() ? sw.x1 - h / 2 : sw.x0 + h / 2;
    SpriteLook knob;
    knob.shape = ShapeKind::Circle;
    knob.shadowColor = {0, 0, 0, 0.25f};
    knob.shadowOffset = {0, -2};
    knob.shadowBlur = 3;
    drawLook(toScreen, {cx - k / 2, sw.centre().y - k / 2, cx + k / 2, sw.centre().y + k / 2}, knob,
             tinted({1, 1, 1, 1}), screen, {0, 0, 1, 1}, out);
  }

  // A second pass, so that words lie over sprites, sliders and switches wherever the text
  // component stands in the list.
  for (const auto& comp : o.components()) {
    if (!comp->enabled()) continue;
    if (const auto* label = dynamic_cast<const TextLabel*>(comp.get()); label && !label->text.empty()) {
      TextStyle style = labelStyle(*label);
      // Words keep clear of the rect's edge, of an icon on the left of the object's sprite and of
      // a toggle's switch.
      const float pad = style.size * 0.4f;
      // At size 32 this keeps 12.8 free at the sides and about 9 above and below.
      Box box{r.x0 + pad, r.y0 + pad * 0.7f, r.x1 - pad, r.y1 - pad * 0.7f};
      if (const SpriteLook* look = lookOf(o); look && look->icon && look->iconPlace == IconPlace::Left)
        box.x0 = std::max(box.x0, r.x0 + r.height() * 0.9f);
      // Repeats the switch width worked out above plus a gap of 12, so both must change together:
      // in a rect of 200 by 50 the words give up 88.
      if (o.getComponent<Toggle>()) box.x1 -= std::min(r.width(), r.height() * 0.8f * 1.9f) + 12;
      drawText(toScreen, box, label->text, style, tinted(label->color), own, out);
    } else if (const auto* mesh = dynamic_cast<const TextMesh*>(comp.get()); mesh && !mesh->text.empty()) {
      TextStyle style;
      drawText(toScreen, r, mesh->text, style, tinted(mesh->color), own, out);
    }
  }
  if (const auto* input = o.getComponent<TextInput>(); input && input->enabled()) {
    TextStyle style;
    style.align = HAlign::Left;
    style.wrap = false;
    style.size = std::min(40.0f, r.height() * 0.55f);
    const Box box{r.x0 + 18, r.y0, r.x1 - 18, r.y1};
    // A text wider than the field scrolls left so that its end and the caret after it stay in
    // view; the letters stop at the field's inner edges instead of running over its border.
    const float caretRoom = 6;
    // Measured on the unshifted text: with the right edge at 282 and the text ending at 300, the
    // overflow is 300 + 6 - 282 = 24. A negative result means the text fits, and nothing is
    // shifted.
    const float overflow = layoutText(atlas_, input->text(), style, box).end.x + caretRoom - box.x1;
    const float shift = std::max(0.0f, overflow);
    const Vec2 a = toScreen.apply({box.x0, box.y0}), b = toScreen.apply({box.x1, box.y1});
    // The flip of y swaps top and bottom, so the corners are sorted to make a proper box.
    const Box inside =
        Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}.intersect(own);
    Vec2 caret{box.x0, box.centre().y};
    // Both sides of the rect move by the shift, so the text is laid out in the same width in which
    // it was measured.
    drawText(toScreen, {box.x0 - shift, box.y0, box.x1 - shift, box.y1}, input->text(), style,
             tinted({0.12f, 0.18f, 0.3f, 1}), inside, out, &caret);
    // Shown for the first 0.6 of each second: at 12.3 it is on, at 12.7 off.
    const bool blinkOn = std::fmod(now_, 1.0) < 0.6;
    if (focused_ == &o && blinkOn) {
      ShapeStyle bar;
      bar.fill = bar.gradient = {0.12f, 0.18f, 0.3f, 1};
      const float top = caret.y + style.size * 0.78f;
      // Covers 2 to 5 units after the text, within the 6 kept free by caretRoom. Clipped to the
      // whole field and not to the inner box of the letters.
      out.shape(toScreen, {caret.x + 2, caret.y - style.size * 0.18f, caret.x + 5, top}, bar, own);
    }
  }
}

// Shapes are placed from the centre of the rect and clipped to the rect less the inset. An inset
// that leaves nothing, or a list wholly off the screen, draws nothing.
void ScreenBuilder::drawShapes(const ShapeList& list, const Affine2& toScreen, const Box& rect,
                               const Box& screen, DrawList& out) {
  const float in = list.clipInset;
  const Box inner{rect.x0 + in, rect.y0 + in, rect.x1 - in, rect.y1 - in};
  if (inner.empty()) return;
  const Vec2 a = toScreen.apply({inner.x0, inner.y0}), b = toScreen.apply({inner.x1, inner.y1});
  const Box clip =
      Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}.intersect(screen);
  if (clip.empty()) return;
  const Vec2 origin = rect.centre();
  for (const ListedShape& s : list.shapes) {
    const Vec2 c{origin.x + s.centre.x, origin.y + s.centre.y};
    // Wholly outside the clip (by the circle round it): nothing to draw.
    const float reach = 0.5f * std::hypot(s.size.x, s.size.y);
    // Compared in the list's own units, before any transform. The radius is half the diagonal, so
    // it holds at any angle: a shape of 30 by 40 reaches 25.
    if (c.x + reach < inner.x0 || c.x - reach > inner.x1 || c.y + reach < inner.y0 || c.y - reach > inner.y1)
      continue;
    const float turn = s.angle * 3.14159265f / 180.0f;
    const float cs = std::cos(turn), sn = std::sin(turn);
    // Turns the shape about its own centre and then moves it to c, which is why the rect passed
    // below is centred on zero. Positive angles turn counterclockwise, as y is upwards here.
    const Affine2 place{cs, sn, -sn, cs, c.x, c.y};
    ShapeStyle style;
    style.fill = style.gradient = s.color;
    out.shape(toScreen * place, {-s.size.x / 2, -s.size.y / 2, s.size.x / 2, s.size.y / 2}, style, clip);
  }
}

// Panels are given directly in canvas units, so the transform is that of drawNode without a node's
// own part.
void ScreenBuilder::drawOverlays(App& app, DrawList& out) {
  const UiInput& input = UiInput::of(app);
  const float scale = layout_.scale();
  const Affine2 toScreen{scale, 0, 0, -scale, layout_.screenWidth() / 2.0f, layout_.screenHeight() / 2.0f};
  const Box screen{0, 0, static_cast<float>(layout_.screenWidth()),
                   static_cast<float>(layout_.screenHeight())};
  std::vector<OverlayPanel> panels;
  // All overlays add to one list, which is then drawn in that order, so panels of a later overlay
  // lie on top.
  for (const auto& o : input.overlays()) o->panels(layout_, panels);
  for (const OverlayPanel& p : panels) {
    if (!p.sprite.empty()) {
      // A sprite the table lacks is left out without placeholder or message; the text of the panel
      // is still drawn.
      if (const SpriteLook* look = sprites_.find(p.sprite))
        drawLook(toScreen, p.rect, *look, {1, 1, 1, p.opacity}, screen, {0, 0, 1, 1}, out);
    }
    if (!p.text.empty()) {
      TextStyle style;
      style.face = p.bold ? FontFace::Bold : FontFace::Regular;
      style.size = p.textSize;
      // The top left corner of the screen box comes from x0 and y1, because the upper edge has the
      // larger y on the canvas and the smaller one on the screen.
      const Box clip = Box{layout_.canvasToScreen({p.rect.x0, p.rect.y1}).x,
                           layout_.canvasToScreen({p.rect.x0, p.rect.y1}).y,
                           layout_.canvasToScreen({p.rect.x1, p.rect.y0}).x,
                           layout_.canvasToScreen({p.rect.x1, p.rect.y0}).y}
                           .intersect(screen);
      drawText(toScreen, p.rect, p.text, style, times(p.textColor, {1, 1, 1, p.opacity}), clip, out);
    }
  }
}

}  // namespace mr::screen
