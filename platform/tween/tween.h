#pragma once
// Tweens: an object's position, rotation or scale driven to (or by) a value over time.
//
//   auto& tweens = Tweens::of(app());
//   tweens.rotateTo(object(), Axes::Z, -1080).speed(250).loop(LoopType::Loop).local().start();
//   tweens.moveTo(world().find("PauseDialog"), Axes::X, 0)
//       .time(0).easing(ease::kInCubic).local().onComplete(&GameController::EnableTimeScale,
//       object()).start();
//
// The rules game code relies on:
// - A tween of one axis changes only that axis (of the local or world values, by its space); the
//   others keep whatever they hold, even when other code changes them meanwhile.
// - Rotate-to travels from the angle as reported (0 <= a < 360) to the target by d = target - a,
//   brought into [-180, 180] by one turn: from 0, a target of -1080 travels -720.
// - With a speed the duration is |distance travelled| / speed; with a time it is that time.
// - Loop restarts from the start values at each end; ping-pong runs back to them and forth again;
//   neither ends. None ends and calls its completion method.
// - A delay holds the tween back after the request. Tweens count scaled time (unless real-time),
//   are held while their object is inactive in the hierarchy and dropped when it is destroyed.
// - A request identical to the tween of that kind (move, rotate or scale) already running on the
//   object is dropped, so requesting every frame starts it once; a different one replaces it.
// - Pause and resume act on all of an object's tweens; a running tween's duration can be changed
//   (its progress stays, the rest follows the new duration).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/method_key.h"
#include "platform/engine/object.h"
#include "platform/math/math.h"
#include "platform/tween/easing.h"

namespace mr {

class App;

enum class TweenKind : std::uint8_t { Move, Rotate, Scale };
// To: to the value. By: move and rotate by the value, scale multiplied by it, from the start
// values. Add: the value is added bit by bit each frame, on top of what else moves the object.
enum class TweenMode : std::uint8_t { To, By, Add };
enum class LoopType : std::uint8_t { None, Loop, PingPong };
// Which axes a tween drives: one, two or all three.
enum class Axes : std::uint8_t { X = 1, Y = 2, Z = 4, XY = 3, XZ = 5, YZ = 6, All = 7 };

constexpr bool hasAxis(Axes axes, int axis) {
  return (static_cast<unsigned>(axes) >> axis) & 1u;
}
constexpr Axes operator|(Axes a, Axes b) {
  return static_cast<Axes>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// "x", "y", "z", "xy", "xz", "yz", "xyz" or "all" (any case); nothing for other text.
std::optional<Axes> parseAxes(std::string_view text);
// "none", "loop", "pingPong" (or "ping-pong", "pingpong"); nothing for other text.
std::optional<LoopType> parseLoopType(std::string_view text);
const char* tweenKindName(TweenKind kind);

constexpr EasingName kDefaultEasing = ease::kOutExpo;

// One tween as asked for. What a request leaves out takes the defaults: time 1 s, no delay, no
// loop, world space, easing "easeOutExpo".
struct TweenRequest {
  ObjectRef object;
  TweenKind kind = TweenKind::Move;
  TweenMode mode = TweenMode::To;
  Axes axes = Axes::All;
  Vec3 value;                   // per axis; only the driven axes count
  double time = 1.0;            // seconds, when no speed is given
  std::optional<double> speed;  // units (degrees for rotations) per second, instead of a time
  double delay = 0;
  std::string easing = kDefaultEasing.c_str();
  LoopType loop = LoopType::None;
  Space space = Space::World;
  // The method called by name when the tween ends (or a loop comes round), on every component of
  // onCompleteTarget that has one of that name; a name none has is a logged error then. C++ code
  // names it by member pointer (TweenBuilder::onComplete); a name from data is set here as it is.
  std::string onComplete;
  ObjectRef onCompleteTarget;  // the tweened object when left empty
  bool realTime = false;       // counts real time instead of scaled time

  friend bool operator==(const TweenRequest&, const TweenRequest&) = default;
};

// An object as a tween names it: a GameObject&, a GameObject* (null when a find came up empty) or
// an ObjectRef.
class ObjectArg {
 public:
  ObjectArg(GameObject& object) : ref_(object.ref()) {}  // NOLINT: implicit by design
  ObjectArg(GameObject* object) : ref_(object) {}        // NOLINT
  ObjectArg(const ObjectRef& ref) : ref_(ref) {}         // NOLINT
  ObjectArg(std::nullptr_t) {}                           // NOLINT
  const ObjectRef& ref() const { return ref_; }

 private:
  ObjectRef ref_;
};

class Tweens;

// A running tween. Reads empty once the tween has ended, was stopped or replaced, or its object
// was destroyed; every operation on an empty handle does nothing. A handle lives no longer than
// its app.
class TweenHandle {
 public:
  TweenHandle() = default;
  explicit operator bool() const { return running(); }
  bool running() const;
  bool paused() const;
  void pause();
  void resume();
  void stop();  // ends it where it stands, without the completion call
  // Seconds of one run (one leg of a ping-pong); before a delayed tween starts, the duration it
  // was given (0 while a speed still has to be turned into one).
  double duration() const;
  // Changes the duration; the position within the run stays where it is.
  void setDuration(double seconds);
  // 0..1 within the current run (before easing); 0 while delayed.
  double progress() const;

 private:
  friend class Tweens;
  TweenHandle(Tweens* tweens, std::uint32_t slot, std::uint32_t generation)
      : tweens_(tweens), slot_(slot), generation_(generation) {}
  Tweens* tweens_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

// Fills in a request step by step; start() hands it to the facility. A builder left without
// start() is a compile error (the chain's result may not be dropped).
class [[nodiscard]] TweenBuilder {
 public:
  TweenBuilder(Tweens& tweens, TweenRequest request) : tweens_(&tweens), request_(std::move(request)) {}

  TweenBuilder time(double seconds) &&;
  TweenBuilder speed(double unitsPerSecond) &&;
  TweenBuilder delay(double seconds) &&;
  TweenBuilder easing(EasingName name) &&;
  TweenBuilder loop(LoopType type) &&;
  TweenBuilder space(Space space) &&;
  TweenBuilder local() && { return std::move(*this).space(Space::Local); }
  TweenBuilder world() && { return std::move(*this).space(Space::World); }
  // The completion, named by member pointer so that a misspelt one does not build:
  // .onComplete(&moveup::stop2, object()). `target` is the tweened object when left out. A method
  // that no class registers to be called by name is a logged error, and the tween has none.
  TweenBuilder onComplete(MethodKey method, ObjectArg target = nullptr) &&;
  TweenBuilder realTime(bool on = true) &&;

  TweenHandle start() &&;
  const TweenRequest& request() const { return request_; }

 private:
  Tweens* tweens_;
  TweenRequest request_;
};

class Tweens final {
 public:
  // The app's tween facility, created on first use (and only so: the app destroys it after its
  // world, which is why it never has to leave the world's listeners itself).
  static Tweens& of(App& app);
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  // Starts a tween (or keeps the identical one already running). A request that cannot be carried
  // out (missing object, bad numbers) is a logged error and gives an empty handle.
  TweenHandle start(TweenRequest request);

  // Builders. The float forms set the same value on every named axis; the Vec3 forms default to
  // all three axes.
  TweenBuilder tween(ObjectArg object, TweenKind kind, TweenMode mode, Axes axes, const Vec3& value);
  TweenBuilder moveTo(ObjectArg o, Axes axes, float v) {
    return one(o, TweenKind::Move, TweenMode::To, axes, v);
  }
  TweenBuilder moveTo(ObjectArg o, const Vec3& v, Axes axes = Axes::All) {
    return tween(o, TweenKind::Move, TweenMode::To, axes, v);
  }
  TweenBuilder moveBy(ObjectArg o, Axes axes, float v) {
    return one(o, TweenKind::Move, TweenMode::By, axes, v);
  }
  TweenBuilder moveBy(ObjectArg o, const Vec3& v, Axes axes = Axes::All) {
    return tween(o, TweenKind::Move, TweenMode::By, axes, v);
  }
  TweenBuilder moveAdd(ObjectArg o, Axes axes, float v) {
    return one(o, TweenKind::Move, TweenMode::Add, axes, v);
  }
  TweenBuilder moveAdd(ObjectArg o, const Vec3& v, Axes axes = Axes::All) {
    return tween(o, TweenKind::Move, TweenMode::Add, axes, v);
  }
  TweenBuilder rotateTo(ObjectArg o, Axes axes, float v) {
    return one(o, TweenKind::Rotate, TweenMode::To, axes, v);
  }
  TweenBuilder rotateTo(ObjectArg o, const Vec3& v, Axes axes = Axes::All) {
    return tween(o, TweenKind::Rotate, TweenMode::To, axes, v);
  }
  TweenBuilder rotateBy(ObjectArg o, Axes axes, float v) {
    return one(o, TweenKind::Rotate, TweenMode::By, axes, v);
  }
  TweenBuilder rotateBy(ObjectArg o, const Vec3& v, Axes axes = Axes::All) {
    return tween(o, TweenKind::Rotate, TweenMode::By, axes, v);
  }
  TweenBuilder rotateAdd(ObjectArg o, Axes axes, float v) {
    return one(o, TweenKind::Rotate, TweenMode::Add, axes, v);
  }
  TweenBuilder rotateAdd(ObjectArg o, const Vec3& v, Axes axes = Axes::All) {
    return tween(o, TweenKind::Rotate, TweenMode::Add, axes, v);
  }
  TweenBuilder scaleTo(ObjectArg o, Axes axes, float v) {
    return one(o, TweenKind::Scale, TweenMode::To, axes, v);
  }
  TweenBuilder scaleTo(ObjectArg o, const Vec3& v, Axes axes = Axes::All) {
    return tween(o, TweenKind::Scale, TweenMode::To, axes, v);
  }
  TweenBuilder scaleBy(ObjectArg o, Axes axes, float v) {
    return one(o, TweenKind::Scale, TweenMode::By, axes, v);
  }
  TweenBuilder scaleBy(ObjectArg o, const Vec3& v, Axes axes = Axes::All) {
    return tween(o, TweenKind::Scale, TweenMode::By, axes, v);
  }
  TweenBuilder scaleAdd(ObjectArg o, Axes axes, float v) {
    return one(o, TweenKind::Scale, TweenMode::Add, axes, v);
  }
  TweenBuilder scaleAdd(ObjectArg o, const Vec3& v, Axes axes = Axes::All) {
    return tween(o, TweenKind::Scale, TweenMode::Add, axes, v);
  }

  // All tweens of an object.
  void pause(ObjectArg object);
  void resume(ObjectArg object);
  void stop(ObjectArg object);
  void stop(ObjectArg object, TweenKind kind);
  // The running tween of that kind on the object (an empty handle when there is none).
  TweenHandle running(ObjectArg object, TweenKind kind);
  bool isTweening(ObjectArg object) const;
  // Tweens running now, delayed and paused ones included.
  std::size_t count() const { return live_; }

 private:
  friend class TweenHandle;
  friend class TweenBuilder;   // resolves completions through the app's type registry
  friend class TweenFacility;  // the frame loop's and the world's side, in tween.cpp
  friend struct TweenObjectState;
  struct Running;
  using PerObject = TweenObjectState;
  struct Slot {
    std::uint32_t generation = 1;
    std::uint32_t index = kNone;  // into running_, kNone when free
  };
  static constexpr std::uint32_t kNone = 0xffffffffu;

  explicit Tweens(App& app);
  void afterSequences();
  void onDestroying(GameObject& object);
  TweenBuilder one(ObjectArg o, TweenKind kind, TweenMode mode, Axes axes, float v) {
    return tween(o, kind, mode, axes, Vec3{v, v, v});
  }
  bool validate(const TweenRequest& r, const GameObject& o) const;
  Running* find(std::uint32_t slot, std::uint32_t generation);
  const Running* find(std::uint32_t slot, std::uint32_t generation) const;
  PerObject* perObject(const GameObject& o) const;
  PerObject& perObjectMaking(GameObject& o);
  void kill(Running& r);
  void release(GameObject& object, PerObject* p);
  void stopAll(GameObject& object);
  void begin(Running& r);
  void advance(std::size_t index, double dt);
  void apply(Running& r, double pos);
  void complete(const std::string& method, const ObjectRef& target, const GameObject& tweened);
  void compact();
  void setDuration(Running& r, double seconds);

  App& app_;
  std::vector<Running> running_;  // in request order; ended ones are removed after each pass
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<std::unique_ptr<PerObject>> perObjects_;
  std::vector<PerObject*> freePerObjects_;
  std::size_t live_ = 0;
  std::size_t dead_ = 0;
};

}  // namespace mr
