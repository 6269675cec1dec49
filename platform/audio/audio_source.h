#pragma once
// Audio sources and mixers.
//
// A source plays its clip (a clip name; "clipLength" seconds, 0 when not known, in which case a
// clip that does not loop plays until stopped). Playback runs in real time, so pausing the game
// by the time scale does not hold it; the listener's global pause holds every source that does
// not ignore it. A disabled source or one on an inactive object cannot be played (a logged
// warning); deactivating a playing source stops it, and activating one with "playOnAwake" plays
// it. Settings changed after the source first woke are reported (audio.h); scene values are not.
//
// Scene fields: "clip", "clipLength", "volume" (0 to 1), "mute", "loop", "playOnAwake",
// "ignoreListenerPause", "ignoreListenerVolume". Methods by name: "Play", "Pause", "UnPause", "Stop",
// "SetVolume" (a number, for a slider's binding) and "SetMute" (true or false, for a toggle's).
//
// How it sounds through a sound device: "group" names the mixer parameter whose level (in
// decibels) it plays at, "Music" say; "spatial" sources fade with their distance from the
// listener (the camera that is on), full up to "minDistance" and silent from "maxDistance";
// "pitch" (0.25 to 4, for loops) follows the game every frame and is not reported.
//
// A mixer exposes named float parameters: scene field "parameters" lists them with their start
// values, [["Music", 0], ["BG_Sound", -10]]. Setting one it does not expose is a logged error.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/registry.h"

namespace mr {

class AudioSystem;

class AudioSource : public Component {
 public:
  float clipLength = 0;
  bool playOnAwake = false;
  std::string group;
  bool spatial = false;
  float minDistance = 5;
  float maxDistance = 80;

  void play();
  void pause();
  void unPause();
  void stop();

  // Started and neither paused by itself nor stopped (the listener's pause does not count here).
  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return playing_ && paused_; }
  // Held by the listener's global pause.
  bool heldByListener() const;
  // Volume after the listener's volume.
  float effectiveVolume() const;
  // Playing, not held, not muted and above zero volume: what a player would hear.
  bool isAudible() const;
  // Seconds into the clip.
  double position() const { return position_; }

  std::string clip() const { return clip_; }
  void setClip(const std::string& clip);
  float volume() const { return volume_; }
  void setVolume(float volume);  // kept within 0..1
  bool mute() const { return mute_; }
  void setMute(bool mute);
  bool loop() const { return loop_; }
  void setLoop(bool loop);
  bool ignoreListenerPause() const { return ignoreListenerPause_; }
  void setIgnoreListenerPause(bool ignore);
  bool ignoreListenerVolume() const { return ignoreListenerVolume_; }
  void setIgnoreListenerVolume(bool ignore);
  float pitch() const { return pitch_; }
  void setPitch(float pitch);  // kept within 0.25..4

  void awake() override { awoken_ = true; }
  void onEnable() override;
  void onDisable() override;
  void update() override;
  static void describe(TypeBuilder<AudioSource>& t);

 private:
  void setting(const char* name, Value value);
  AudioSystem* audio() const;

  std::string clip_;
  float volume_ = 1;
  bool mute_ = false;
  bool loop_ = false;
  bool ignoreListenerPause_ = false;
  bool ignoreListenerVolume_ = false;
  bool awoken_ = false;
  bool playing_ = false;
  bool paused_ = false;
  double position_ = 0;
  float pitch_ = 1;
};

struct MixerParameter {
  std::string name;
  float value = 0;
  friend bool operator==(const MixerParameter&, const MixerParameter&) = default;
};

template <>
struct FieldTraits<MixerParameter> {
  static constexpr bool kIsReference = false;
  static const char* expected() { return "a mixer parameter [name, value]"; }
  static Value toValue(const MixerParameter& p) { return Value::List{p.name, p.value}; }
  static bool fromValue(const Value& v, MixerParameter& out, std::string& error) {
    if (!v.isList() || v.asList().size() != 2 || !v.asList()[0].isString() || !v.asList()[1].isNumber()) {
      error = std::string("expected ") + expected() + ", got " + v.kindName();
      return false;
    }
    float value = 0;
    if (!numberToFloat(v.asList()[1].asNumber(), value, error)) return false;
    out = {v.asList()[0].asString(), value};
    return true;
  }
};

class AudioMixer : public Component {
 public:
  std::vector<MixerParameter> parameters;

  // False (and a logged error) when the mixer does not expose `name`.
  bool setFloat(std::string_view name, float value);
  bool getFloat(std::string_view name, float& value) const;
  // The scene's start values reach the sound output (they are not reported).
  void awake() override;
  static void describe(TypeBuilder<AudioMixer>& t);
};

}  // namespace mr
