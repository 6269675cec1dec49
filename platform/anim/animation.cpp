/*
 * Reads keyed animation clips from scene values and plays one at a time on an object.
 * FieldTraits::fromValue() builds a clip from parsed tracks and events and leaves its output
 * untouched on an error. play() looks a clip up by name, resets the clock and sets the first pose;
 * update() then adds the frame time to elapsed_, turns it into a time within the clip by the wrap
 * mode, poses the targets and lastly fires the events passed since the previous frame. The playing
 * clip is remembered by name, not by pointer, so the list may change meanwhile.
 */
#include "platform/anim/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/app.h"
#include "platform/engine/world.h"
#include "platform/log/log.h"

namespace mr {

namespace {

// Indexed by WrapMode and cast back from the index when parsing, so the order must match the enum;
// the property names below follow TrackProperty likewise.
constexpr const char* kWrapNames[] = {"once", "loop", "ping_pong", "clamp_forever"};
constexpr const char* kPropertyNames[] = {"position", "rotation", "scale"};

std::string kindOf(const Value& v) {
  return v.isString() ? "\"" + v.asString() + "\"" : std::string(v.kindName());
}

// Works on a local track and moves it to `out` at the end, so a failed parse changes nothing but
// `error`.
bool parseTrack(const Value& v, TransformTrack& out, std::string& error) {
  if (!v.isList() || v.asList().size() != 3 || !v.asList()[0].isString() || !v.asList()[1].isString() ||
      !v.asList()[2].isList()) {
    error = "expected a track [path, \"position\" | \"rotation\" | \"scale\", [[time, x, y, z], ...]]";
    return false;
  }
  const Value::List& l = v.asList();
  TransformTrack t;
  t.path = l[0].asString();
  bool known = false;
  for (int i = 0; i < 3; ++i)
    if (l[1].asString() == kPropertyNames[i]) {
      t.property = static_cast<TrackProperty>(i);
      known = true;
    }
  if (!known) {
    error = "expected \"position\", \"rotation\" or \"scale\", got " + kindOf(l[1]);
    return false;
  }
  const Value::List& keys = l[2].asList();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!keys[i].isNumberList(4)) {
      error = "key " + std::to_string(i) + ": expected [time, x, y, z]";
      return false;
    }
    const Value::List& k = keys[i].asList();
    Keyframe key;
    if (!numberToFloat(k[0].asNumber(), key.time, error) ||
        !numberToFloat(k[1].asNumber(), key.value.x, error) ||
        !numberToFloat(k[2].asNumber(), key.value.y, error) ||
        !numberToFloat(k[3].asNumber(), key.value.z, error)) {
      error = "key " + std::to_string(i) + ": " + error;
      return false;
    }
    // Equal times are accepted and make a jump: with keys at 1, 1 and 2, sampling just after 1
    // starts from the second of them.
    if (key.time < 0 || (!t.keys.empty() && key.time < t.keys.back().time)) {
      error = "key " + std::to_string(i) + ": times must be 0 or more and in ascending order";
      return false;
    }
    t.keys.push_back(key);
  }
  out = std::move(t);
  return true;
}

bool parseEvent(const Value& v, AnimationEvent& out, std::string& error) {
  const Value::List* l = v.isList() ? &v.asList() : nullptr;
  if (!l || l->size() < 2 || l->size() > 3 || !(*l)[0].isNumber() || !(*l)[1].isString()) {
    error = "expected an event [time, \"Method\"] or [time, \"Method\", argument]";
    return false;
  }
  AnimationEvent e;
  if (!numberToFloat((*l)[0].asNumber(), e.time, error)) {
    error = "an event's time: " + error;
    return false;
  }
  e.method = (*l)[1].asString();
  if (e.time < 0) {
    error = "an event's time must be 0 or more";
    return false;
  }
  if (l->size() == 3) {
    const Value& a = (*l)[2];
    if (!a.isBool() && !a.isNumber() && !a.isString()) {
      error = std::string("an event's argument must be a number, true/false or a text, got ") + a.kindName();
      return false;
    }
    e.argument = a;
  }
  out = std::move(e);
  return true;
}

Vec3 lerpVec(const Vec3& a, const Vec3& b, float t) {
  return a + (b - a) * t;
}

}  // namespace

const char* wrapModeName(WrapMode mode) {
  return kWrapNames[static_cast<int>(mode)];
}

bool parseWrapMode(const Value& v, WrapMode& out, std::string& error) {
  if (v.isString())
    for (int i = 0; i < 4; ++i)
      if (v.asString() == kWrapNames[i]) {
        out = static_cast<WrapMode>(i);
        return true;
      }
  error = "expected a wrap mode \"once\", \"loop\", \"ping_pong\" or \"clamp_forever\", got " + kindOf(v);
  return false;
}

Vec3 TransformTrack::sample(float time) const {
  if (keys.empty()) return {};
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // The checks above leave a time strictly inside the keys, so `next` is neither the first key nor
  // the end, and `prev` exists. Keys at 1 and 3 with x 0 and 10 give x 2.5 at time 1.5, a quarter
  // of the way.
  auto next =
      std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
  auto prev = next - 1;
  float span = next->time - prev->time;
  return span > 0 ? lerpVec(prev->value, next->value, (time - prev->time) / span) : next->value;
}

// An event after the last key lengthens the clip: keys up to 1 and an event at 1.5 give 1.5, with
// the last pose held in between. A clip with neither has length 0.
float AnimationClip::length() const {
  float l = 0;
  for (const TransformTrack& t : tracks)
    if (!t.keys.empty()) l = std::max(l, t.keys.back().time);
  for (const AnimationEvent& e : events) l = std::max(l, e.time);
  return l;
}

Value FieldTraits<AnimationClip>::toValue(const AnimationClip& clip) {
  Value::List tracks;
  for (const TransformTrack& t : clip.tracks) {
    Value::List keys;
    for (const Keyframe& k : t.keys) keys.push_back(Value::List{k.time, k.value.x, k.value.y, k.value.z});
    tracks.push_back(Value::List{t.path, kPropertyNames[static_cast<int>(t.property)], std::move(keys)});
  }
  Value::List out{clip.name, wrapModeName(clip.wrap), std::move(tracks)};
  if (!clip.events.empty()) {
    Value::List events;
    for (const AnimationEvent& e : clip.events) {
      Value::List ev{e.time, e.method};
      if (!e.argument.isNull()) ev.push_back(e.argument);
      events.push_back(std::move(ev));
    }
    out.push_back(std::move(events));
  }
  return out;
}

bool FieldTraits<AnimationClip>::fromValue(const Value& v, AnimationClip& out, std::string& error) {
  const Value::List* l = v.isList() ? &v.asList() : nullptr;
  if (!l || l->size() < 3 || l->size() > 4 || !(*l)[0].isString() || !(*l)[2].isList() ||
      (l->size() == 4 && !(*l)[3].isList())) {
    error = std::string("expected ") + expected() + ", got " + v.kindName();
    return false;
  }
  AnimationClip clip;
  clip.name = (*l)[0].asString();
  // Puts the clip's name before an inner message, as in: clip "Walk": track 1: key 0: and so on.
  // `what` may be `error` itself, as the new text is complete before it is assigned.
  auto fail = [&](const std::string& what) {
    error = "clip \"" + clip.name + "\": " + what;
    return false;
  };
  if (!parseWrapMode((*l)[1], clip.wrap, error)) return fail(error);
  const Value::List& tracks = (*l)[2].asList();
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    TransformTrack t;
    if (!parseTrack(tracks[i], t, error)) return fail("track " + std::to_string(i) + ": " + error);
    clip.tracks.push_back(std::move(t));
  }
  if (l->size() == 4) {
    const Value::List& events = (*l)[3].asList();
    for (std::size_t i = 0; i < events.size(); ++i) {
      AnimationEvent e;
      if (!parseEvent(events[i], e, error)) return fail("event " + std::to_string(i) + ": " + error);
      clip.events.push_back(std::move(e));
    }
    // fireEvents() takes the events in list order, so they must ascend by time; the stable sort
    // keeps events of equal time in the order they were given.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  }
  out = std::move(clip);
  return true;
}

// ---- Animation ----

const AnimationClip* Animation::findClip(std::string_view name) const {
  // The first clip wins when names repeat. The pointer goes into `clips` and holds only until that
  // list changes.
  for (const AnimationClip& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

bool Animation::isPlaying(std::string_view name) const {
  return playing_ && current_ == name;
}

bool Animation::play() {
  if (clip.empty()) {
    world().log().error("Animation on \"" + object().name() + "\": no default clip to play");
    return false;
  }
  return play(clip);
}

bool Animation::play(std::string_view name) {
  const AnimationClip* c = findClip(name);
  if (!c) {
    world().log().error("Animation on \"" + object().name() + "\": no clip \"" + std::string(name) + "\"");
    return false;
  }
  if (!isActiveAndEnabled()) {
    world().log().warning("Animation on \"" + object().name() + "\": cannot play \"" + std::string(name) +
                          "\" while the object is inactive");
    return false;
  }
  // Returns before the clock is reset, so repeated calls with the same name do not restart the
  // clip; calling stop() first does.
  if (playing_ && current_ == name) return true;
  current_ = std::string(name);
  elapsed_ = 0;
  playing_ = true;
  warnedMissing_ = false;
  // Poses the object at once instead of at the next update. Events at time 0 are not fired here
  // but by update(), whose first range starts at 0.
  apply(*c, 0);
  return true;
}

void Animation::stop() {
  playing_ = false;
  elapsed_ = 0;
}

void Animation::onEnable() {
  playing_ = false;
  if (playAutomatically && !clip.empty()) play();
}

void Animation::onDisable() {
  playing_ = false;
}

namespace {
float clipTimeAt(const AnimationClip& c, double elapsed) {
  double len = c.length();
  // A clip of length 0 must not reach fmod() below, which would divide by zero and give NaN.
  if (len <= 0) return 0;
  switch (c.wrap) {
    case WrapMode::Once:
    case WrapMode::ClampForever:
      return static_cast<float>(std::min(elapsed, len));
    case WrapMode::Loop:
      return static_cast<float>(std::fmod(elapsed, len));
    case WrapMode::PingPong: {
      // One round is there and back. With length 2, elapsed 3 gives 4 - 3 = 1 on the way back, and
      // elapsed 5 wraps to 1 on the way forward.
      double p = std::fmod(elapsed, 2 * len);
      return static_cast<float>(p <= len ? p : 2 * len - p);
    }
  }
  return 0;
}
}  // namespace

void Animation::apply(const AnimationClip& c, float clipTime) {
  for (const TransformTrack& t : c.tracks) {
    if (t.keys.empty()) continue;
    GameObject* target = t.path.empty() ? &object() : object().findChild(t.path);
    if (!target) {
      // Logged once per play, since play() resets the flag; the other tracks are still applied.
      if (!warnedMissing_)
        world().log().error("Animation on \"" + object().name() + "\": clip \"" + c.name +
                            "\": no object \"" + t.path + "\" below it");
      warnedMissing_ = true;
      continue;
    }
    Vec3 v = t.sample(clipTime);
    switch (t.property) {
      case TrackProperty::Position:
        target->setLocalPosition(v);
        break;
      case TrackProperty::Rotation:
        target->setLocalEulerAngles(v);
        break;
      case TrackProperty::Scale:
        target->setLocalScale(v);
        break;
    }
  }
}

void Animation::fireEvents(const AnimationClip& c, double from, double to, bool includeEnd) {
  if (c.events.empty()) return;
  double len = c.length();
  // Events whose moment falls in [from, to) of the elapsed time, in order.
  std::vector<const AnimationEvent*> due;
  auto consider = [&](double at, const AnimationEvent& e) {
    // The half-open range keeps an event on the boundary between two frames from counting in both.
    // includeEnd is for a Once clip that ends in this frame: no later frame would pick up an event
    // at its very end.
    if ((at >= from && at < to) || (includeEnd && at == to)) due.push_back(&e);
  };
  if (c.wrap == WrapMode::Once || c.wrap == WrapMode::ClampForever || len <= 0) {
    for (const AnimationEvent& e : c.events) consider(e.time, e);
  } else {
    double period = c.wrap == WrapMode::Loop ? len : 2 * len;
    // A frame rarely spans more than a cycle; the cap keeps a tiny clip from looping for long.
    double first = std::floor(from / period);
    double last = std::min(std::floor(to / period), first + 1000);
    for (double k = first; k <= last; ++k) {
      for (const AnimationEvent& e : c.events) consider(k * period + e.time, e);
      // The way back visits the events in reverse at mirrored moments: with length 2, an event at
      // 0.5 is due at 0.5, 3.5 and 4.5. Events at 0 and at the full length are left out here,
      // because both directions share those turning points and they would fire twice.
      if (c.wrap == WrapMode::PingPong)
        for (auto it = c.events.rbegin(); it != c.events.rend(); ++it)
          if (it->time > 0 && it->time < len) consider(k * period + 2 * len - it->time, *it);
    }
  }
  std::string name = object().name();
  for (const AnimationEvent* e : due) {
    bool reached = false;
    std::vector<Component*> targets;
    for (const auto& comp : object().components()) targets.push_back(comp.get());
    for (Component* comp : targets)
      if (comp->type().method(e->method)) {
        reached = true;
        comp->call(e->method, e->argument);
      }
    if (!reached)
      world().log().error("Animation on \"" + name + "\": clip \"" + c.name +
                          "\": no component has a method \"" + e->method + "\" for its event");
  }
}

void Animation::update() {
  if (!playing_) return;
  const AnimationClip* c = findClip(current_);
  if (!c) {
    playing_ = false;
    return;
  }
  double from = elapsed_;
  elapsed_ += app().time().frameTime();
  bool ends = c->wrap == WrapMode::Once && elapsed_ >= c->length();
  // Stops the clock at the clip's end: length 2 with 1.9 + 0.2 gives 2, not 2.1, so an event at
  // exactly 2 matches `at == to`. The max keeps the clock from running backwards if the clip
  // became shorter during play.
  if (ends) elapsed_ = std::max(from, static_cast<double>(c->length()));
  apply(*c, clipTimeAt(*c, elapsed_));
  // Cleared before the events fire, so that a method called by the last event can play the same
  // clip again instead of meeting the already-playing return in play().
  if (ends) playing_ = false;
  if (c->events.empty()) return;
  AnimationClip copy = *c;  // an event may change the clip list
  fireEvents(copy, from, elapsed_, ends);
}

// The cast picks the overload without arguments. PlayClip stands in for the one with a name,
// taking a std::string and dropping the result.
void Animation::describe(TypeBuilder<Animation>& t) {
  t.field("clips", &Animation::clips)
      .field("clip", &Animation::clip)
      .field("playAutomatically", &Animation::playAutomatically)
      .method("Play", static_cast<bool (Animation::*)()>(&Animation::play))
      .method("PlayClip", &Animation::PlayClip)
      .method("Stop", &Animation::stop);
}

}  // namespace mr
