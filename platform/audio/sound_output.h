#pragma once
// Sound a player hears: the audio facility's output through the sound device (SDL2_mixer).
//
// Opening it makes every clip from its description (clips.h) and gives each playing source a
// mixer channel. Sources play, pause, stop and loop as the facility says; a source plays at its
// volume, times the listener's volume unless it ignores it, times the level of its mixer group
// (the mixer parameter its "group" names, in decibels: 0 is full, -80 and below silent); the
// listener's pause holds every source that does not ignore it. Spatial sources fade with their
// distance from the camera that is on and pan to its left or right. A looping source's pitch
// follows the game every frame. A clip with no description plays nothing and is logged once.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/audio/audio.h"

namespace mr {

struct SoundOutputOptions {
  std::filesystem::path clipFolder;  // NAME.sound for the clip NAME
  int sampleRate = 44100;
  int bufferFrames = 1024;
  Log* log = nullptr;  // where its lines go; the app's log when empty
};

class SoundOutput : public AudioOutput {
 public:
  // Opens the sound device and makes the clips; null when there is no device (one log line:
  // the game plays on silently). A malformed description is one logged error; that clip is silent.
  static std::unique_ptr<SoundOutput> open(App& app, const SoundOutputOptions& options);
  ~SoundOutput() override;

  // Sees every mixed buffer, on the sound device's thread: interleaved stereo, 16 bit.
  using Tap = std::function<void(const std::int16_t* samples, std::size_t frames)>;
  void setTap(Tap tap);

  // Time the device's thread spent mixing, and the stereo frames it mixed in that time.
  struct MixCost {
    double seconds = 0;
    std::uint64_t frames = 0;
  };
  MixCost mixCost() const;

  int sampleRate() const;
  std::size_t clipCount() const;
  double synthesisSeconds() const;  // how long making the clips took

  void sourceChanged(const AudioSource& source, std::string_view action) override;
  void mixerChanged(const AudioMixer& mixer, std::string_view parameter, float value) override;
  void listenerChanged(bool paused, float volume) override;
  void frame(App& app) override;

  struct Impl;

 private:
  explicit SoundOutput(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace mr
