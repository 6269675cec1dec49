#include "platform/tween/tween.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <sstream>
#include <utility>

#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/log/log.h"

namespace mr {

// ---------------------------------------------------------------- names

std::optional<Axes> parseAxes(std::string_view text) {
  std::string t;
  for (char c : text) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (t == "all" || t == "xyz") return Axes::All;
  if (t.empty() || t.size() > 3) return std::nullopt;
  unsigned mask = 0;
  for (char c : t) {
    unsigned bit = c == 'x' ? 1u : c == 'y' ? 2u : c == 'z' ? 4u : 0u;
    if (bit == 0 || (mask & bit)) return std::nullopt;
    mask |= bit;
  }
  return static_cast<Axes>(mask);
}

std::optional<LoopType> parseLoopType(std::string_view text) {
  std::string t;
  for (char c : text)
    if (c != '-' && c != '_' && c != ' ') t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (t == "none") return LoopType::None;
  if (t == "loop") return LoopType::Loop;
  if (t == "pingpong") return LoopType::PingPong;
  return std::nullopt;
}

const char* tweenKindName(TweenKind kind) {
  switch (kind) {
    case TweenKind::Move:
      return "move";
    case TweenKind::Rotate:
      return "rotate";
    case TweenKind::Scale:
      return "scale";
  }
  return "?";
}

// ---------------------------------------------------------------- internals

struct Tweens::Running {
  GameObject* object = nullptr;  // checked through request.object before each use in a frame
  std::uint32_t slot = 0;
  TweenRequest request;
  EasingFn ease = nullptr;
  std::uint64_t bornFrame = 0;
  double wait = 0;  // delay still to run
  bool dead = false;
  bool paused = false;
  bool started = false;
  bool backward = false;              // on the way back of a ping-pong
  double elapsed = 0;                 // within the current run
  double duration = 0;                // of one run
  std::optional<double> durationSet;  // a duration given before the tween started
  double from[3] = {};
  double travel[3] = {};
  double lastPos = 0;  // eased position last applied (0 at the start values, 1 at the end)
  // Rotations keep the Euler angles they wrote, unwrapped, and the rotation that made: as long as
  // the object still has that rotation, the angles are ours and not the engine's re-reading (which
  // may describe the same rotation with other angles, x beyond 90 degrees for one).
  double euler[3] = {};
  Quat written;
  // Sine and cosine of half of each angle; those of undriven axes are worked out once.
  float sn[3] = {0, 0, 0};
  float cs[3] = {1, 1, 1};
};

struct TweenObjectState {
  static constexpr std::uint32_t kNone = Tweens::kNone;
  std::uint32_t slot[3] = {kNone, kNone, kNone};  // the running tween of each kind
  // The Euler angles the last rotation tween left (0..360), with the rotation they made. The
  // engine reads angles back from the rotation alone, so -100 about x comes back as 280 with y and
  // z turned half round; while the object still has this rotation, the next rotation tween starts
  // from the angles as they were set, and a swing between -100 and -160 stays one.
  bool hasAngles = false;
  Space anglesSpace = Space::Local;
  double angles[3] = {};
  Quat anglesRotation;
  bool idle() const { return slot[0] == kNone && slot[1] == kNone && slot[2] == kNone; }
};

namespace {

int kindIndex(TweenKind k) {
  return static_cast<int>(k);
}

std::string describe(const GameObject& o, TweenKind kind) {
  return std::string(tweenKindName(kind)) + " tween of \"" + o.name() + "\"";
}

std::string number(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

bool nearQuat(const Quat& a, const Quat& b) {
  constexpr float e = 1e-6f;
  return std::abs(a.x - b.x) < e && std::abs(a.y - b.y) < e && std::abs(a.z - b.z) < e &&
         std::abs(a.w - b.w) < e;
}

double wrap360(double degrees) {
  double w = degrees - 360.0 * std::floor(degrees / 360.0);
  return w >= 360.0 ? 0.0 : w;
}

// Half of an angle's sine and cosine, for the rotation about one axis.
void halfAngle(double degrees, float& sn, float& cs) {
  const float half = static_cast<float>(wrap360(degrees) * (std::numbers::pi / 360.0));
  sn = std::sin(half);
  cs = std::cos(half);
}

// The rotation of Euler angles from the half angles: about z, then x, then y (qy * qx * qz),
// multiplied out since each factor turns about one axis only.
Quat fromHalfAngles(const float sn[3], const float cs[3]) {
  const float ax = cs[1] * sn[0], ay = sn[1] * cs[0], az = -sn[1] * sn[0], aw = cs[1] * cs[0];
  return {ax * cs[2] + ay * sn[2], ay * cs[2] - ax * sn[2], aw * sn[2] + az * cs[2], aw * cs[2] - az * sn[2]};
}

// Shortest signed turn from a to b, in degrees.
double turn(double a, double b) {
  double d = std::fmod(b - a, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

}  // namespace

// ---------------------------------------------------------------- handle

bool TweenHandle::running() const {
  return tweens_ && tweens_->find(slot_, generation_);
}

bool TweenHandle::paused() const {
  const Tweens::Running* r = tweens_ ? std::as_const(*tweens_).find(slot_, generation_) : nullptr;
  return r && r->paused;
}

void TweenHandle::pause() {
  if (Tweens::Running* r = tweens_ ? tweens_->find(slot_, generation_) : nullptr) r->paused = true;
}

void TweenHandle::resume() {
  if (Tweens::Running* r = tweens_ ? tweens_->find(slot_, generation_) : nullptr) r->paused = false;
}

void TweenHandle::stop() {
  if (Tweens::Running* r = tweens_ ? tweens_->find(slot_, generation_) : nullptr) tweens_->kill(*r);
}

double TweenHandle::duration() const {
  const Tweens::Running* r = tweens_ ? std::as_const(*tweens_).find(slot_, generation_) : nullptr;
  if (!r) return 0;
  if (r->started) return r->duration;
  if (r->durationSet) return *r->durationSet;
  return r->request.speed ? 0 : r->request.time;
}

void TweenHandle::setDuration(double seconds) {
  if (Tweens::Running* r = tweens_ ? tweens_->find(slot_, generation_) : nullptr)
    tweens_->setDuration(*r, seconds);
}

double TweenHandle::progress() const {
  const Tweens::Running* r = tweens_ ? std::as_const(*tweens_).find(slot_, generation_) : nullptr;
  if (!r || !r->started) return 0;
  return r->duration > 0 ? std::min(r->elapsed / r->duration, 1.0) : 1.0;
}

// ---------------------------------------------------------------- builder

TweenBuilder TweenBuilder::time(double seconds) && {
  request_.time = seconds;
  request_.speed.reset();
  return std::move(*this);
}
TweenBuilder TweenBuilder::speed(double unitsPerSecond) && {
  request_.speed = unitsPerSecond;
  return std::move(*this);
}
TweenBuilder TweenBuilder::delay(double seconds) && {
  request_.delay = seconds;
  return std::move(*this);
}
TweenBuilder TweenBuilder::easing(EasingName name) && {
  request_.easing = name.c_str();
  return std::move(*this);
}
TweenBuilder TweenBuilder::loop(LoopType type) && {
  request_.loop = type;
  return std::move(*this);
}
TweenBuilder TweenBuilder::space(Space space) && {
  request_.space = space;
  return std::move(*this);
}
TweenBuilder TweenBuilder::onComplete(MethodKey method, ObjectArg target) && {
  const TypeRegistry& types = tweens_->app_.types();
  if (const std::string* name = types.methodName(method)) {
    request_.onComplete = *name;
    request_.onCompleteTarget = target.ref();
    return std::move(*this);
  }
  const GameObject* o = request_.object.get();
  const TypeInfo* owner = types.find(method.owner());
  tweens_->app_.log().error("tween of \"" + (o ? o->name() : std::string("?")) +
                            "\": its completion, a method of " +
                            (owner ? owner->name : std::string("an unregistered class")) +
                            ", is not registered to be called by name; the tween runs without it");
  return std::move(*this);
}
TweenBuilder TweenBuilder::realTime(bool on) && {
  request_.realTime = on;
  return std::move(*this);
}
TweenHandle TweenBuilder::start() && {
  return tweens_->start(std::move(request_));
}

// ---------------------------------------------------------------- facility

// The tweens' part in the frame: they move after the sequences, and an object's tweens end with it.
class TweenFacility final : public Facility, public ObjectListener {
 public:
  explicit TweenFacility(App& app) : tweens(app) { app.world().addListener(this); }
  void afterSequences() override { tweens.afterSequences(); }
  void onDestroying(GameObject& object) override { tweens.onDestroying(object); }
  Tweens tweens;
};

Tweens& Tweens::of(App& app) {
  if (TweenFacility* f = app.facility<TweenFacility>()) return f->tweens;
  return app.addFacility(std::make_unique<TweenFacility>(app)).tweens;
}

Tweens::Tweens(App& app) : app_(app) {}

Tweens::~Tweens() = default;

TweenBuilder Tweens::tween(ObjectArg object, TweenKind kind, TweenMode mode, Axes axes, const Vec3& value) {
  TweenRequest r;
  r.object = object.ref();
  r.kind = kind;
  r.mode = mode;
  r.axes = axes;
  r.value = value;
  return TweenBuilder(*this, std::move(r));
}

bool Tweens::validate(const TweenRequest& r, const GameObject& o) const {
  auto fail = [&](const std::string& what) {
    app_.log().error(describe(o, r.kind) + ": " + what + "; the request is dropped");
    return false;
  };
  if (static_cast<unsigned>(r.kind) > 2) return fail("unknown tween kind");
  if (static_cast<unsigned>(r.mode) > 2) return fail("unknown tween mode (expected to, by or add)");
  if (static_cast<unsigned>(r.loop) > 2) return fail("unknown loop type (expected none, loop or ping-pong)");
  if (r.space != Space::World && r.space != Space::Local)
    return fail("unknown space (expected local or world)");
  unsigned axes = static_cast<unsigned>(r.axes);
  if (axes == 0 || axes > 7) return fail("no axis to drive (expected x, y, z or a combination)");
  for (int i = 0; i < 3; ++i)
    if (hasAxis(r.axes, i) && !std::isfinite(r.value[i]))
      return fail("value " + number(r.value[i]) + " is not a finite number");
  if (r.speed) {
    if (!std::isfinite(*r.speed) || *r.speed <= 0)
      return fail("speed " + number(*r.speed) + " must be a number above 0");
  } else if (!std::isfinite(r.time) || r.time < 0) {
    return fail("time " + number(r.time) + " must be a number of seconds, 0 or more");
  }
  if (!std::isfinite(r.delay) || r.delay < 0)
    return fail("delay " + number(r.delay) + " must be 0 or more seconds");
  return true;
}

TweenHandle Tweens::start(TweenRequest request) {
  GameObject* o = request.object.get();
  if (!o) {
    app_.log().error(std::string(tweenKindName(request.kind)) + " tween requested for a missing object (" +
                     (request.object.isEmptyHandle() ? "none given" : "destroyed") +
                     "); the request is dropped");
    return {};
  }
  if (&o->world() != &app_.world()) {
    app_.log().error(describe(*o, request.kind) +
                     ": the object belongs to another app; the request is dropped");
    return {};
  }
  if (!validate(request, *o)) return {};
  if (request.onComplete.empty())
    request.onCompleteTarget = {};
  else if (request.onCompleteTarget.isEmptyHandle())
    request.onCompleteTarget = request.object;

  const int k = kindIndex(request.kind);
  if (PerObject* p = perObject(*o); p && p->slot[k] != kNone) {
    const std::uint32_t slot = p->slot[k];
    Running& current = running_[slots_[slot].index];
    if (current.request == request) return TweenHandle(this, slot, slots_[slot].generation);
    kill(current);
  }

  EasingFn ease = findEasing(request.easing);
  if (!ease) {
    app_.log().error(describe(*o, request.kind) + ": unknown easing \"" + request.easing +
                     "\", using linear (expected one of " + easingNameList() + ")");
    ease = &easeLinear;
  }

  std::uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  slots_[slot].index = static_cast<std::uint32_t>(running_.size());
  const double delay = request.delay;
  Running& r = running_.emplace_back();
  r.object = o;
  r.slot = slot;
  r.request = std::move(request);
  r.ease = ease;
  r.bornFrame = app_.time().frameCount();
  r.wait = delay;
  perObjectMaking(*o).slot[k] = slot;
  ++live_;
  return TweenHandle(this, slot, slots_[slot].generation);
}

Tweens::Running* Tweens::find(std::uint32_t slot, std::uint32_t generation) {
  return const_cast<Running*>(std::as_const(*this).find(slot, generation));
}

const Tweens::Running* Tweens::find(std::uint32_t slot, std::uint32_t generation) const {
  if (slot >= slots_.size()) return nullptr;
  const Slot& s = slots_[slot];
  if (s.generation != generation || s.index == kNone) return nullptr;
  return &running_[s.index];
}

Tweens::PerObject* Tweens::perObject(const GameObject& o) const {
  return o.facilitySlots().tweens;
}

Tweens::PerObject& Tweens::perObjectMaking(GameObject& o) {
  if (PerObject* p = perObject(o)) return *p;
  PerObject* p;
  if (!freePerObjects_.empty()) {
    p = freePerObjects_.back();
    freePerObjects_.pop_back();
  } else {
    perObjects_.push_back(std::make_unique<PerObject>());
    p = perObjects_.back().get();
  }
  *p = PerObject{};
  o.facilitySlots().tweens = p;
  return *p;
}

void Tweens::kill(Running& r) {
  if (r.dead) return;
  r.dead = true;
  --live_;
  ++dead_;
  Slot& s = slots_[r.slot];
  s.index = kNone;
  ++s.generation;
  freeSlots_.push_back(r.slot);
  // The object is normally alive here (the world reports destroys first); a tween started on it
  // while it was being torn down is the exception, and then there is no record to tidy.
  GameObject* o = app_.world().get(r.request.object);
  if (PerObject* p = o ? perObject(*o) : nullptr) {
    int k = kindIndex(r.request.kind);
    if (p->slot[k] == r.slot) p->slot[k] = kNone;
    if (r.request.kind == TweenKind::Rotate && r.started) {
      p->hasAngles = true;
      p->anglesSpace = r.request.space;
      for (int i = 0; i < 3; ++i) p->angles[i] = wrap360(r.euler[i]);
      p->anglesRotation = r.written;
    }
    if (p->idle() && !p->hasAngles) release(*o, p);
  }
}

void Tweens::release(GameObject& object, PerObject* p) {
  object.facilitySlots().tweens = nullptr;
  freePerObjects_.push_back(p);
}

void Tweens::stopAll(GameObject& object) {
  PerObject* p = perObject(object);
  if (!p) return;
  const PerObject copy = *p;  // kill() may release the record with the last tween
  for (std::uint32_t slot : copy.slot)
    if (slot != kNone) kill(running_[slots_[slot].index]);
}

void Tweens::onDestroying(GameObject& object) {
  stopAll(object);
  if (PerObject* p = perObject(object)) release(object, p);
}

void Tweens::pause(ObjectArg object) {
  GameObject* o = object.ref().get();
  if (PerObject* p = o ? perObject(*o) : nullptr)
    for (std::uint32_t slot : p->slot)
      if (slot != kNone) running_[slots_[slot].index].paused = true;
}

void Tweens::resume(ObjectArg object) {
  GameObject* o = object.ref().get();
  if (PerObject* p = o ? perObject(*o) : nullptr)
    for (std::uint32_t slot : p->slot)
      if (slot != kNone) running_[slots_[slot].index].paused = false;
}

void Tweens::stop(ObjectArg object) {
  if (GameObject* o = object.ref().get()) stopAll(*o);
}

void Tweens::stop(ObjectArg object, TweenKind kind) {
  GameObject* o = object.ref().get();
  PerObject* p = o ? perObject(*o) : nullptr;
  if (p && p->slot[kindIndex(kind)] != kNone) kill(running_[slots_[p->slot[kindIndex(kind)]].index]);
}

TweenHandle Tweens::running(ObjectArg object, TweenKind kind) {
  GameObject* o = object.ref().get();
  PerObject* p = o ? perObject(*o) : nullptr;
  if (!p || p->slot[kindIndex(kind)] == kNone) return {};
  std::uint32_t slot = p->slot[kindIndex(kind)];
  return TweenHandle(this, slot, slots_[slot].generation);
}

bool Tweens::isTweening(ObjectArg object) const {
  GameObject* o = object.ref().get();
  const PerObject* p = o ? perObject(*o) : nullptr;
  return p && !p->idle();
}

void Tweens::setDuration(Running& r, double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) {
    const GameObject* o = app_.world().get(r.request.object);
    app_.log().error((o ? describe(*o, r.request.kind) : std::string("tween")) + ": duration " +
                     number(seconds) + " must be 0 or more seconds; the duration is kept");
    return;
  }
  if (!r.started) {
    r.durationSet = seconds;
    return;
  }
  r.elapsed = r.duration > 0 ? r.elapsed / r.duration * seconds : 0;
  r.duration = seconds;
}

// ---------------------------------------------------------------- the frame

void Tweens::begin(Running& r) {
  GameObject& o = *r.object;
  const TweenRequest& q = r.request;
  const bool local = q.space == Space::Local;
  Vec3 now;
  switch (q.kind) {
    case TweenKind::Move:
      now = local ? o.localPosition() : o.position();
      break;
    case TweenKind::Rotate: {
      const Quat current = local ? o.localRotation() : o.rotation();
      const PerObject* p = perObject(o);
      if (p && p->hasAngles && p->anglesSpace == q.space && nearQuat(current, p->anglesRotation)) {
        now = {static_cast<float>(p->angles[0]), static_cast<float>(p->angles[1]),
               static_cast<float>(p->angles[2])};
      } else {
        now = current.toEuler();
      }
      break;
    }
    case TweenKind::Scale:
      now = local ? o.localScale() : o.lossyScale();
      break;
  }
  double distance2 = 0;
  for (int i = 0; i < 3; ++i) {
    r.from[i] = now[i];
    r.euler[i] = now[i];
    r.travel[i] = 0;
    if (!hasAxis(q.axes, i)) continue;
    const double v = q.value[i];
    double d = 0;
    switch (q.mode) {
      case TweenMode::To:
        d = v - now[i];
        if (q.kind == TweenKind::Rotate) {
          // One turn at most: from a reported 0, -1080 travels -720 and 1080 travels +720.
          if (d < -180)
            d += 360;
          else if (d > 180)
            d -= 360;
        }
        break;
      case TweenMode::By:
        d = q.kind == TweenKind::Scale ? now[i] * v - now[i] : v;
        break;
      case TweenMode::Add:
        d = v;
        break;
    }
    r.travel[i] = d;
    distance2 += d * d;
  }
  if (q.kind == TweenKind::Rotate) {
    r.written = local ? o.localRotation() : o.rotation();
    for (int i = 0; i < 3; ++i) halfAngle(r.euler[i], r.sn[i], r.cs[i]);
  }
  if (r.durationSet)
    r.duration = *r.durationSet;
  else if (q.speed)
    r.duration = std::sqrt(distance2) / *q.speed;
  else
    r.duration = q.time;
  r.started = true;
  r.elapsed = 0;
  r.lastPos = 0;
}

void Tweens::apply(Running& r, double pos) {
  GameObject& o = *r.object;
  const TweenRequest& q = r.request;
  const bool local = q.space == Space::Local;
  const bool add = q.mode == TweenMode::Add;
  const double step = pos - r.lastPos;
  r.lastPos = pos;

  if (q.kind == TweenKind::Rotate) {
    Quat current = local ? o.localRotation() : o.rotation();
    if (!nearQuat(current, r.written)) {
      // Someone else turned the object: take their rotation, read as the one of its two Euler
      // descriptions that is nearer to the angles this tween drives.
      Vec3 a = current.toEuler();
      Vec3 b{180.0f - a.x, a.y + 180.0f, a.z + 180.0f};
      double da = 0, db = 0;
      for (int i = 0; i < 3; ++i)
        if (hasAxis(q.axes, i)) {
          da += std::abs(turn(r.euler[i], a[i]));
          db += std::abs(turn(r.euler[i], b[i]));
        }
      const Vec3& pick = db < da ? b : a;
      for (int i = 0; i < 3; ++i) {
        if (!hasAxis(q.axes, i))
          r.euler[i] = wrap360(pick[i]);
        else if (add)
          r.euler[i] += turn(r.euler[i], pick[i]);
        halfAngle(r.euler[i], r.sn[i], r.cs[i]);
      }
    }
    for (int i = 0; i < 3; ++i)
      if (hasAxis(q.axes, i)) {
        r.euler[i] = add ? r.euler[i] + r.travel[i] * step : r.from[i] + r.travel[i] * pos;
        halfAngle(r.euler[i], r.sn[i], r.cs[i]);
      }
    const Quat rotation = fromHalfAngles(r.sn, r.cs);
    if (local) {
      o.setLocalRotation(rotation);
      r.written = o.localRotation();
    } else {
      o.setRotation(rotation);
      r.written = o.rotation();
    }
    return;
  }

  Vec3 v;
  if (q.kind == TweenKind::Move)
    v = local ? o.localPosition() : o.position();
  else
    v = local ? o.localScale() : o.lossyScale();
  for (int i = 0; i < 3; ++i)
    if (hasAxis(q.axes, i))
      v[i] = static_cast<float>(add ? v[i] + r.travel[i] * step : r.from[i] + r.travel[i] * pos);

  if (q.kind == TweenKind::Move) {
    if (local)
      o.setLocalPosition(v);
    else
      o.setPosition(v);
  } else if (local) {
    o.setLocalScale(v);
  } else {
    // A world scale is the local one times the parents'; an axis the parents flatten to 0 stays.
    Vec3 parent = o.parent() ? o.parent()->lossyScale() : Vec3::one();
    Vec3 s = o.localScale();
    for (int i = 0; i < 3; ++i)
      if (hasAxis(q.axes, i) && parent[i] != 0) s[i] = v[i] / parent[i];
    o.setLocalScale(s);
  }
}

void Tweens::advance(std::size_t index, double dt) {
  Running& r = running_[index];
  if (!r.started) {
    r.wait -= dt;
    if (r.wait > 0) return;
    dt = -r.wait;  // what is left of this frame after the delay
    r.wait = 0;
    begin(r);
  }
  r.elapsed += dt;

  bool ended = false;   // a run came to its end this frame
  bool finish = false;  // and the tween is over
  switch (r.request.loop) {
    case LoopType::None:
      if (r.elapsed >= r.duration) {
        apply(r, 1.0);
        ended = finish = true;
      } else {
        apply(r, r.ease(r.elapsed / r.duration));
      }
      break;
    case LoopType::Loop:
      if (r.duration <= 0) {  // nothing to repeat: it holds its end values
        apply(r, 1.0);
        break;
      }
      if (r.elapsed >= r.duration) {
        r.elapsed = std::fmod(r.elapsed, r.duration);
        ended = true;
      }
      apply(r, r.ease(r.elapsed / r.duration));
      break;
    case LoopType::PingPong:
      if (r.duration <= 0) {
        apply(r, 1.0);
        break;
      }
      if (r.elapsed >= r.duration) {
        const double runs = std::floor(r.elapsed / r.duration);
        r.elapsed -= runs * r.duration;
        if (std::fmod(runs, 2.0) == 1.0) r.backward = !r.backward;
        ended = true;
      }
      {
        const double p = r.elapsed / r.duration;
        apply(r, r.backward ? r.ease(1.0 - p) : r.ease(p));
      }
      break;
  }
  if (!ended) return;
  // The completion call comes last: it may start tweens, which moves running_ about.
  const std::string method = r.request.onComplete;
  const ObjectRef target = r.request.onCompleteTarget;
  const ObjectRef tweened = r.object->ref();
  if (finish) kill(r);
  if (!method.empty()) complete(method, target, *tweened.get());
}

void Tweens::complete(const std::string& method, const ObjectRef& target, const GameObject& tweened) {
  GameObject* t = target.get();
  if (!t) {
    app_.log().warning("tween of \"" + tweened.name() + "\" ended, but the object to call \"" + method +
                       "\" on is gone");
    return;
  }
  const ObjectRef keep = t->ref();
  bool found = false;
  for (std::size_t i = 0; keep.get() && i < t->components().size(); ++i) {
    Component& c = *t->components()[i];
    if (!c.type().method(method)) continue;
    found = true;
    c.call(method);
  }
  if (!found)
    app_.log().error("tween of \"" + tweened.name() + "\" ended: no component of \"" + t->name() +
                     "\" has a method \"" + method + "\" to call by name");
}

void Tweens::afterSequences() {
  const std::uint64_t frame = app_.time().frameCount();
  const double scaled = app_.time().frameTime();
  const double real = app_.time().realFrameTime();
  // Tweens started by completion calls during the pass wait for the next frame, so that a chain of
  // zero-length tweens cannot spin here for ever.
  const std::size_t n = running_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Running& r = running_[i];
    if (r.dead || r.paused) continue;
    // Checked through the handle, not the pointer: an object's own teardown could still start a
    // tween on it after the world told us it was going.
    GameObject* o = app_.world().get(r.request.object);
    if (!o) {
      kill(r);
      continue;
    }
    if (!o->activeInHierarchy()) continue;
    r.object = o;
    // A tween requested during this frame starts counting from its request.
    const double dt = r.bornFrame == frame ? 0.0 : (r.request.realTime ? real : scaled);
    advance(i, dt);
  }
  compact();
}

void Tweens::compact() {
  if (dead_ == 0) return;
  std::size_t out = 0;
  for (std::size_t i = 0; i < running_.size(); ++i) {
    if (running_[i].dead) continue;
    if (out != i) running_[out] = std::move(running_[i]);
    slots_[running_[out].slot].index = static_cast<std::uint32_t>(out);
    ++out;
  }
  running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(out), running_.end());
  dead_ = 0;
}

}  // namespace mr
