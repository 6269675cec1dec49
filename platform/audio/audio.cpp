/*
 * Holds the listener's pause and volume, and passes audio changes on to the notices and then to
 * the current output. Sources and mixers call in after changing their own state, because notices
 * and outputs read it back from them. Start values and the end of a frame go to the output alone.
 * output_ is never null: a silent one stands in until another is set.
 */
#include "platform/audio/audio.h"

#include <algorithm>

#include "platform/audio/audio_source.h"
#include "platform/engine/object.h"

namespace mr {

namespace {
// Headless: nothing to play through.
class SilentOutput : public AudioOutput {
 public:
  void sourceChanged(const AudioSource&, std::string_view) override {}
  void mixerChanged(const AudioMixer&, std::string_view, float) override {}
  void listenerChanged(bool, float) override {}
};
}  // namespace

AudioSystem::AudioSystem(App& app) : app_(app), output_(std::make_unique<SilentOutput>()) {}

AudioSystem& AudioSystem::of(App& app) {
  if (AudioSystem* a = app.facility<AudioSystem>()) return *a;
  return app.addFacility(std::make_unique<AudioSystem>(app));
}

void AudioSystem::setOutput(std::unique_ptr<AudioOutput> output) {
  // Null brings back the silent output, so the other methods can call output_ without a check.
  output_ = output ? std::move(output) : std::make_unique<SilentOutput>();
  // A new output would otherwise not hear the listener's state until its next change.
  output_->listenerChanged(paused_, volume_);
}

void AudioSystem::setPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  listenerChanged();
}

void AudioSystem::setVolume(float volume) {
  // Clamping comes before the comparison, so asking for 1.5 when the volume is already 1 reports
  // nothing.
  volume = std::clamp(volume, 0.0f, 1.0f);
  if (volume_ == volume) return;
  volume_ = volume;
  listenerChanged();
}

void AudioSystem::listenerChanged() {
  app_.notices().emit("audio_listener", {{"pause", paused_}, {"volume", volume_}});
  output_->listenerChanged(paused_, volume_);
}

void AudioSystem::sourceAction(const AudioSource& source, const char* action) {
  app_.notices().emit("audio", {{"object", source.object().name()},
                                {"action", action},
                                {"clip", source.clip()},
                                {"audible", source.isAudible()}});
  output_->sourceChanged(source, action);
}

void AudioSystem::sourceSetting(const AudioSource& source, const char* setting, Value value) {
  app_.notices().emit("audio", {{"object", source.object().name()},
                                {"action", setting},
                                {"clip", source.clip()},
                                {"value", std::move(value)}});
  // The output gets only the setting's name and has to read the new value from the source.
  output_->sourceChanged(source, setting);
}

void AudioSystem::mixerChanged(const AudioMixer& mixer, const std::string& parameter, float value) {
  app_.notices().emit(
      "audio",
      {{"object", mixer.object().name()}, {"action", "mixer"}, {"parameter", parameter}, {"value", value}});
  output_->mixerChanged(mixer, parameter, value);
}

}  // namespace mr

namespace mr {

void AudioSystem::mixerStarted(const AudioMixer& mixer, const std::string& parameter, float value) {
  // No notice is emitted, unlike in mixerChanged().
  output_->mixerChanged(mixer, parameter, value);
}

void AudioSystem::endOfFrame() {
  output_->frame(app_);
}

}  // namespace mr
