/*
 * Tracks the playback of sources and the parameters of mixers, and reports changes to the
 * AudioSystem. A source's state is two flags, playing_ and paused_, plus a position that update()
 * advances. Actions and setters store the new state first and report afterwards, since the
 * receiver reads the source. Setters skip unchanged values and stay silent until awake() has run.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/engine/world.h"
#include "platform/log/log.h"

namespace mr {

AudioSystem* AudioSource::audio() const {
  // Creates the audio system if there is none yet, so the result is not null.
  return &AudioSystem::of(app());
}

void AudioSource::play() {
  // A refused play leaves flags and position alone and sends no "play" action.
  if (!isActiveAndEnabled()) {
    world().log().warning("AudioSource on \"" + object().name() + "\": cannot play \"" + clip_ +
                          "\" while the source is disabled or its object inactive");
    return;
  }
  playing_ = true;
  // Playing a paused source starts it over from the beginning; unPause() is what resumes.
  paused_ = false;
  position_ = 0;
  audio()->sourceAction(*this, "play");
}

void AudioSource::pause() {
  // An idle source must not become paused, but the action is reported either way.
  if (playing_) paused_ = true;
  audio()->sourceAction(*this, "pause");
}

void AudioSource::unPause() {
  // position_ is left alone, so playback goes on from where it was held.
  paused_ = false;
  audio()->sourceAction(*this, "unpause");
}

void AudioSource::stop() {
  playing_ = false;
  paused_ = false;
  position_ = 0;
  audio()->sourceAction(*this, "stop");
}

bool AudioSource::heldByListener() const {
  // Looks the system up without creating it, so a mere query has no side effect; no system means
  // no global pause.
  AudioSystem* a = app().facility<AudioSystem>();
  return a && a->paused() && !ignoreListenerPause_;
}

float AudioSource::effectiveVolume() const {
  AudioSystem* a = app().facility<AudioSystem>();
  // A source at 0.5 under a listener at 0.5 plays at 0.25, or at 0.5 if it ignores the listener's
  // volume.
  return ignoreListenerVolume_ || !a ? volume_ : volume_ * a->volume();
}

bool AudioSource::isAudible() const {
  return isPlaying() && !heldByListener() && !mute_ && effectiveVolume() > 0;
}

void AudioSource::setting(const char* name, Value value) {
  // Values set while the scene loads are stored without a report.
  if (awoken_) audio()->sourceSetting(*this, name, std::move(value));
}

void AudioSource::setClip(const std::string& clip) {
  if (clip_ == clip) return;
  clip_ = clip;
  setting("clip", clip_);
}

void AudioSource::setVolume(float volume) {
  // Clamped before the comparison, so an out-of-range request that lands on the current volume
  // counts as no change.
  volume = std::clamp(volume, 0.0f, 1.0f);
  if (volume_ == volume) return;
  volume_ = volume;
  setting("volume", volume_);
}

void AudioSource::setMute(bool mute) {
  if (mute_ == mute) return;
  mute_ = mute;
  setting("mute", mute_);
}

void AudioSource::setLoop(bool loop) {
  if (loop_ == loop) return;
  loop_ = loop;
  setting("loop", loop_);
}

void AudioSource::setIgnoreListenerPause(bool ignore) {
  if (ignoreListenerPause_ == ignore) return;
  ignoreListenerPause_ = ignore;
  setting("ignore_listener_pause", ignore);
}

void AudioSource::setIgnoreListenerVolume(bool ignore) {
  if (ignoreListenerVolume_ == ignore) return;
  ignoreListenerVolume_ = ignore;
  setting("ignore_listener_volume", ignore);
}

void AudioSource::setPitch(float pitch) {
  // Does not go through setting(), so no notice or output call follows.
  pitch_ = std::clamp(pitch, 0.25f, 4.0f);
}

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

void AudioSource::onDisable() {
  // Tests playing_ rather than isPlaying(), so a paused source is stopped too, while an idle one
  // sends no "stop".
  if (playing_) stop();
}

void AudioSource::update() {
  // The position stands still while the source is paused or held by the listener.
  if (!isPlaying() || heldByListener()) return;
  position_ += app().time().realFrameTime();
  // With no known length the end is never reached, and position_ just keeps growing.
  if (clipLength <= 0 || position_ < clipLength) return;
  if (loop_) {
    // The remainder carries the overshoot into the next round, even across several lengths: 7.5
    // seconds into a 3-second clip becomes 1.5.
    position_ = std::fmod(position_, static_cast<double>(clipLength));
    return;
  }
  // Cleared before the report, so "end" is sent once and the source already counts as inaudible.
  playing_ = false;
  position_ = 0;
  audio()->sourceAction(*this, "end");
}

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
  // Properties pass through the setters and so get their clamping and reports; plain fields are
  // written directly.
  t.property("clip", &AudioSource::clip, &AudioSource::setClip)
      .field("clipLength", &AudioSource::clipLength)
      .property("volume", &AudioSource::volume, &AudioSource::setVolume)
      .property("mute", &AudioSource::mute, &AudioSource::setMute)
      .property("loop", &AudioSource::loop, &AudioSource::setLoop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .property("ignoreListenerPause", &AudioSource::ignoreListenerPause,
                &AudioSource::setIgnoreListenerPause)
      .property("ignoreListenerVolume", &AudioSource::ignoreListenerVolume,
                &AudioSource::setIgnoreListenerVolume)
      .field("group", &AudioSource::group)
      .field("spatial", &AudioSource::spatial)
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance)
      .property("pitch", &AudioSource::pitch, &AudioSource::setPitch)
      .method("Play", &AudioSource::play)
      .method("Pause", &AudioSource::pause)
      .method("UnPause", &AudioSource::unPause)
      .method("Stop", &AudioSource::stop)
      .method("SetVolume", &AudioSource::setVolume)
      .method("SetMute", &AudioSource::setMute);
}

// ---- AudioMixer ----

bool AudioMixer::setFloat(std::string_view name, float value) {
  for (MixerParameter& p : parameters)
    if (p.name == name) {
      // Setting the value it already has still succeeds, but nothing is reported.
      if (p.value != value) {
        p.value = value;
        AudioSystem::of(app()).mixerChanged(*this, p.name, value);
      }
      return true;
    }
  world().log().error("AudioMixer on \"" + object().name() + "\": no exposed parameter \"" +
                      std::string(name) + "\"");
  return false;
}

bool AudioMixer::getFloat(std::string_view name, float& value) const {
  for (const MixerParameter& p : parameters)
    if (p.name == name) {
      value = p.value;
      return true;
    }
  // `value` is left untouched and nothing is logged, unlike in setFloat().
  return false;
}

void AudioMixer::awake() {
  AudioSystem& audio = AudioSystem::of(app());
  // mixerStarted() is used because setFloat() would see equal values and pass nothing on.
  for (const MixerParameter& p : parameters) audio.mixerStarted(*this, p.name, p.value);
}

void AudioMixer::describe(TypeBuilder<AudioMixer>& t) {
  t.field("parameters", &AudioMixer::parameters);
}

}  // namespace mr
