/*
 * Registers the drawable components' scene fields, keeps fill and clip values within the picture,
 * reads sprite clips and plays them. SpriteAnimator remembers a clip by name with the time it has
 * run; update works out the frame from that time and show writes its sprite name to the Sprite on
 * the same object. Playback therefore changes only which sprite is named.
 */
#include "platform/ui/graphics.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/app.h"
#include "platform/engine/world.h"
#include "platform/log/log.h"

namespace mr {

void Image::setFillAmount(float amount) {
  // NaN is tested first because std::clamp would hand it back unchanged.
  fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void Image::describe(TypeBuilder<Image>& t) {
  // fillAmount goes through its setter, so a scene value is clamped as well.
  t.field("color", &Image::color)
      .property("fillAmount", &Image::fillAmount, &Image::setFillAmount)
      .field("sprite", &Image::sprite)
      .field("material", &Image::material);
}

void TextLabel::describe(TypeBuilder<TextLabel>& t) {
  t.field("text", &TextLabel::text)
      .field("color", &TextLabel::color)
      .field("fontSize", &TextLabel::fontSize)
      .field("bold", &TextLabel::bold)
      .field("alignment", &TextLabel::alignment)
      .field("wrap", &TextLabel::wrap);
}

void Sprite::describe(TypeBuilder<Sprite>& t) {
  describeSprite(t);
}

Rect ClippedSprite::visibleRect() const {
  // Works on a copy, so clipRect stays as set. Position comes before size, because the room left
  // depends on it: x 0.75 with width 0.5 leaves width 0.25. With x already within 0..1, the upper
  // bound 1 - x cannot fall below 0.
  Rect r = clipRect;
  r.x = std::clamp(r.x, 0.0f, 1.0f);
  r.y = std::clamp(r.y, 0.0f, 1.0f);
  r.width = std::clamp(r.width, 0.0f, 1.0f - r.x);
  r.height = std::clamp(r.height, 0.0f, 1.0f - r.y);
  return r;
}

void ClippedSprite::describe(TypeBuilder<ClippedSprite>& t) {
  t.alias("Sprite");
  // The helper is a template on the described class, so the inherited sprite and color are
  // registered for ClippedSprite itself.
  describeSprite(t);
  t.field("clipRect", &ClippedSprite::clipRect);
}

void ShapeList::describe(TypeBuilder<ShapeList>& t) {
  t.field("clipInset", &ShapeList::clipInset);
}

void TextMesh::describe(TypeBuilder<TextMesh>& t) {
  t.field("text", &TextMesh::text).field("color", &TextMesh::color);
}

// ---- sprite clips ----

Value FieldTraits<SpriteClip>::toValue(const SpriteClip& c) {
  Value::List frames;
  for (const std::string& f : c.frames) frames.push_back(f);
  return Value::List{c.name, c.fps, wrapModeName(c.wrap), std::move(frames)};
}

bool FieldTraits<SpriteClip>::fromValue(const Value& v, SpriteClip& out, std::string& error) {
  const Value::List* l = v.isList() ? &v.asList() : nullptr;
  // The size test must come before the indexing. The wrap element is left to parseWrapMode, which
  // reports its own error.
  if (!l || l->size() != 4 || !(*l)[0].isString() || !(*l)[1].isNumber() || !(*l)[3].isList()) {
    error = std::string("expected ") + expected() + ", got " + v.kindName();
    return false;
  }
  SpriteClip c;
  c.name = (*l)[0].asString();
  if (!numberToFloat((*l)[1].asNumber(), c.fps, error)) {
    // The helper's message is already in error; the clip's name is put in front of it.
    error = "sprite clip \"" + c.name + "\": frames per second: " + error;
    return false;
  }
  // Written as a negation so that NaN would be refused along with zero and negative rates.
  if (!(c.fps > 0)) {
    error = "sprite clip \"" + c.name + "\": frames per second must be above 0";
    return false;
  }
  if (!parseWrapMode((*l)[2], c.wrap, error)) {
    error = "sprite clip \"" + c.name + "\": " + error;
    return false;
  }
  for (const Value& f : (*l)[3].asList()) {
    if (!f.isString()) {
      error = "sprite clip \"" + c.name + "\": expected sprite names as texts, got " + f.kindName();
      return false;
    }
    c.frames.push_back(f.asString());
  }
  // An empty frame list is accepted; update and show both allow for it.
  out = std::move(c);
  return true;
}

// ---- SpriteAnimator ----

const SpriteClip* SpriteAnimator::findClip(std::string_view name) const {
  // The first clip wins when names repeat. The pointer leads into clips and holds only until that
  // list changes.
  for (const SpriteClip& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

bool SpriteAnimator::play() {
  if (defaultClip.empty()) {
    world().log().error("SpriteAnimator on \"" + object().name() + "\": no default clip to play");
    return false;
  }
  return play(defaultClip);
}

bool SpriteAnimator::play(std::string_view name) {
  const SpriteClip* c = findClip(name);
  if (!c) {
    world().log().error("SpriteAnimator on \"" + object().name() + "\": no clip \"" + std::string(name) +
                        "\"");
    return false;
  }
  // Only a clip still running goes on; after stop(), or once a "once" clip has ended, the same
  // name starts again from frame 0.
  if (playing_ && current_ == name) return true;
  current_ = std::string(name);
  elapsed_ = 0;
  playing_ = true;
  // Shows the first frame now rather than at the next update.
  show(*c, 0);
  return true;
}

void SpriteAnimator::stop() {
  // The sprite keeps the frame it last showed, and the next play() resets the time.
  playing_ = false;
}

void SpriteAnimator::onEnable() {
  // An empty default is tested here because play() would log it as an error.
  if (playAutomatically && !defaultClip.empty()) play();
}

void SpriteAnimator::show(const SpriteClip& clip, std::size_t frame) {
  // Covers frame 0 of an empty clip: the sprite stays as it is.
  if (frame >= clip.frames.size()) return;
  if (Sprite* s = object().getComponent<Sprite>()) s->sprite = clip.frames[frame];
}

void SpriteAnimator::update() {
  if (!playing_) return;
  // Looked up by name on each update, since clips is public and may have changed; a clip that has
  // vanished ends the playback.
  const SpriteClip* c = findClip(current_);
  if (!c) {
    playing_ = false;
    return;
  }
  elapsed_ += app().time().frameTime();
  std::size_t n = c->frames.size();
  // The frame follows from total time, so a slow update skips frames instead of lagging: at 10
  // frames per second, 0.35 seconds gives step 3.
  auto step = static_cast<std::size_t>(std::floor(elapsed_ * c->fps));
  // Must come before the switch, where n - 1 would wrap around and step % n would divide by zero.
  if (n == 0) {
    if (c->wrap == WrapMode::Once) playing_ = false;
    return;
  }
  std::size_t frame = 0;
  switch (c->wrap) {
    case WrapMode::Once:
      // The last frame gets its full time: four frames at 10 per second end at 0.4 seconds, with
      // frame 3 left showing.
      if (step >= n) playing_ = false;
      frame = std::min(step, n - 1);
      break;
    case WrapMode::ClampForever:
      // Holds the last frame as "once" does, but isPlaying() stays true.
      frame = std::min(step, n - 1);
      break;
    case WrapMode::Loop:
      frame = step % n;
      break;
    case WrapMode::PingPong: {
      // The two end frames appear once per round: four frames give period 6 and the order 0, 1, 2,
      // 3, 2, 1. A single frame would give period 0, so it uses 1.
      std::size_t period = n > 1 ? 2 * n - 2 : 1;
      std::size_t p = step % period;
      frame = p < n ? p : period - p;
      break;
    }
  }
  show(*c, frame);
}

void SpriteAnimator::describe(TypeBuilder<SpriteAnimator>& t) {
  // The cast picks the play() without a name. PlayClip takes the clip's name, so a binding can
  // pass it as its argument.
  t.field("clips", &SpriteAnimator::clips)
      .field("defaultClip", &SpriteAnimator::defaultClip)
      .field("playAutomatically", &SpriteAnimator::playAutomatically)
      .method("Play", static_cast<bool (SpriteAnimator::*)()>(&SpriteAnimator::play))
      .method("PlayClip", &SpriteAnimator::PlayClip)
      .method("Stop", &SpriteAnimator::stop);
}

void SpriteButton::describe(TypeBuilder<SpriteButton>& t) {
  t.field("onClick", &SpriteButton::onClick)
      .field("onDown", &SpriteButton::onDown)
      .field("onUp", &SpriteButton::onUp);
}

}  // namespace mr
