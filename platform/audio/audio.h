#pragma once
// Audio: the listener's global pause and volume, and where sound goes. Sources and mixers are
// components (audio_source.h). Every source action (play, pause, unpause, stop, and a clip
// playing to its end) and every change of a source's settings, of a mixer parameter and of the
// listener is written as a notice ("audio", "audio_listener") and handed to the output. The
// headless output makes no sound; a desktop output is plugged in with setOutput().
//
//   "audio"          {"object", "action": "play" | "pause" | "unpause" | "stop" | "end", "clip", "audible"}
//                    {"object", "action": "clip" | "volume" | "mute" | "loop" | "ignore_listener_pause" |
//                                         "ignore_listener_volume", "clip", "value"}
//                    {"object", "action": "mixer", "parameter", "value"}
//   "audio_listener" {"pause", "volume"}
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/app.h"

namespace mr {

class AudioSource;
class AudioMixer;

// Where the sound goes. It hears the same things the notices tell.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void sourceChanged(const AudioSource& source, std::string_view action) = 0;
  virtual void mixerChanged(const AudioMixer& mixer, std::string_view parameter, float value) = 0;
  virtual void listenerChanged(bool paused, float volume) = 0;
  // End of every frame: sources follow their objects and the listener.
  virtual void frame(App& /*app*/) {}
};

class AudioSystem : public Facility {
 public:
  explicit AudioSystem(App& app);
  // The app's audio, created on first use.
  static AudioSystem& of(App& app);

  // The listener's global pause: every source that does not ignore it is held.
  bool paused() const { return paused_; }
  void setPaused(bool paused);
  // The listener's global volume, 0 to 1; sources that ignore it play at their own volume.
  float volume() const { return volume_; }
  void setVolume(float volume);

  void setOutput(std::unique_ptr<AudioOutput> output);

  // ---- used by sources and mixers ----
  void sourceAction(const AudioSource& source, const char* action);
  void sourceSetting(const AudioSource& source, const char* setting, Value value);
  void mixerChanged(const AudioMixer& mixer, const std::string& parameter, float value);
  // A scene's start value: to the output only.
  void mixerStarted(const AudioMixer& mixer, const std::string& parameter, float value);

  void endOfFrame() override;

 private:
  void listenerChanged();
  App& app_;
  bool paused_ = false;
  float volume_ = 1;
  std::unique_ptr<AudioOutput> output_;
};

}  // namespace mr
