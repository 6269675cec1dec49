#pragma once
// Named animation clips on an object. A clip is a set of keyed tracks, each moving the local
// position, local rotation (Euler degrees) or local scale of this object or of a descendant, plus
// optional events that call a method by name on this object's components at a moment of the clip.
// Clips count scaled time and stand still while the object is inactive.
//
// In a scene file "clips" is a list of clips, each
//   [name, wrap, [track, ...]]  or  [name, wrap, [track, ...], [event, ...]]
// with wrap "once" (stops at its end, the last pose kept), "loop", "ping_pong" or "clamp_forever"
// (holds the last pose and counts as playing until stopped); a track is
//   [path, "position" | "rotation" | "scale", [[time, x, y, z], ...]]
// where path names a descendant ("Wheel/Rim") or is "" for this object and keys are in
// ascending time; an event is [time, "Method"] or [time, "Method", argument].
// "clip" names the default clip; with "playAutomatically" it plays whenever the object is activated.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/registry.h"

namespace mr {

enum class WrapMode { Once, Loop, PingPong, ClampForever };
const char* wrapModeName(WrapMode mode);
bool parseWrapMode(const Value& v, WrapMode& out, std::string& error);

struct Keyframe {
  float time = 0;
  Vec3 value;
  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

enum class TrackProperty { Position, Rotation, Scale };

struct TransformTrack {
  std::string path;
  TrackProperty property = TrackProperty::Position;
  std::vector<Keyframe> keys;  // ascending time
  // Linear between keys, held before the first and after the last.
  Vec3 sample(float time) const;
  friend bool operator==(const TransformTrack&, const TransformTrack&) = default;
};

struct AnimationEvent {
  float time = 0;
  std::string method;
  Value argument;  // null: none
  friend bool operator==(const AnimationEvent&, const AnimationEvent&) = default;
};

struct AnimationClip {
  std::string name;
  WrapMode wrap = WrapMode::Once;
  std::vector<TransformTrack> tracks;
  std::vector<AnimationEvent> events;
  // The time of its last key or event.
  float length() const;
  friend bool operator==(const AnimationClip&, const AnimationClip&) = default;
};

template <>
struct FieldTraits<AnimationClip> {
  static constexpr bool kIsReference = false;
  static const char* expected() {
    return "a clip [name, wrap, [track, ...]] or [name, wrap, [track, ...], [event, ...]]";
  }
  static Value toValue(const AnimationClip& clip);
  static bool fromValue(const Value& v, AnimationClip& out, std::string& error);
};

class Animation : public Component {
 public:
  std::vector<AnimationClip> clips;
  std::string clip;  // the default clip
  bool playAutomatically = true;

  // Plays the default clip / the clip of that name from its start; a clip that is already
  // playing goes on where it is. A name without a clip is a logged error and changes nothing.
  bool play();
  bool play(std::string_view name);
  void stop();
  bool isPlaying() const { return playing_; }
  bool isPlaying(std::string_view name) const;
  // Name of the clip playing or last played ("" when none has played).
  const std::string& currentClip() const { return current_; }
  // Seconds since the current clip started.
  double elapsed() const { return elapsed_; }
  const AnimationClip* findClip(std::string_view name) const;

  void onEnable() override;
  void onDisable() override;
  void update() override;
  static void describe(TypeBuilder<Animation>& t);

 private:
  void apply(const AnimationClip& clip, float clipTime);
  void fireEvents(const AnimationClip& clip, double from, double to, bool includeEnd);
  void PlayClip(std::string name) { play(name); }

  std::string current_;
  double elapsed_ = 0;
  bool playing_ = false;
  bool warnedMissing_ = false;  // a track's object was missing during this play
};

}  // namespace mr
