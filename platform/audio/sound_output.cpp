/*
 * Plays sources on SDL_mixer channels. Opening starts the device, renders the clips of a folder
 * and installs two mixing hooks; from then on the facility's callbacks drive it. A play binds a
 * source to a free channel, and sync() brings that channel's pause, level, pitch and direction in
 * line with its source, on changes and once a frame. The device's thread runs pitchedLoop and the
 * hooks alongside the game's thread, so the pitch and the mixing counters are atomic, and what a
 * channel's loop reads is set before the channel starts.
 */
#include "platform/audio/sound_output.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "platform/anim/camera.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/synth.h"
#include "platform/engine/object.h"
#include "platform/engine/world.h"

namespace mr {

namespace {

// ALSA prints its own lines straight to standard error while SDL probes for a device ("ALSA lib
// pcm.c:2666: Unknown PCM default" and seven more on a machine with no sound card). SDL hands the
// same reason back as its error, which the game reports in its one warning line, so ALSA's own
// copies are dropped.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Both the size of the channel array and the number of mixer channels allocated, since a slot's
// index is its mixer channel number.
constexpr int kChannels = 32;
constexpr float kSilentDb = -80;

// The chunk borrows pcm's memory rather than copying it, so pcm must not be resized or destroyed
// while the chunk can play.
struct ClipData {
  std::vector<float> mono;  // for pitched loops
  std::vector<Sint16> pcm;  // interleaved stereo, what the chunk plays
  Mix_Chunk* chunk = nullptr;
};

struct Channel {
  Ref<AudioSource> source;  // empty: free
  const ClipData* clip = nullptr;
  bool paused = false;
  // -1 here and in angle means nothing has been sent to the mixer yet, so the next sync() sends a
  // value whatever it is.
  int volume = -1;
  int angle = -1;
  std::atomic<float> pitch{1};  // read on the device's thread
  double readPos = 0;           // the device's thread only, once playing
};

// Decibels to a linear factor: 0 gives 1, -20 gives 0.1, and anything above 20 is held at 10.
float gainOfDb(float db) {
  if (db <= kSilentDb) return 0;
  return std::pow(10.0f, std::min(db, 20.0f) / 20.0f);
}

// A looping clip played at the channel's pitch: the chunk only keeps the channel going, the
// samples come from the clip read at the pitch's rate.
void pitchedLoop(int, void* stream, int len, void* udata) {
  auto& c = *static_cast<Channel*>(udata);
  const std::vector<float>& mono = c.clip->mono;
  const double n = static_cast<double>(mono.size());
  auto* out = static_cast<Sint16*>(stream);
  // len is in bytes and a stereo frame takes 4, so 4096 bytes are 1024 frames.
  const int frames = len / static_cast<int>(2 * sizeof(Sint16));
  // Read once per buffer. A pitch of 1.5 moves one and a half clip samples for each output frame.
  const double step = c.pitch.load(std::memory_order_relaxed);
  double pos = c.readPos;
  for (int k = 0; k < frames; ++k) {
    const auto i = static_cast<std::size_t>(pos);
    // The last sample blends into the first, which keeps the loop's seam continuous.
    const std::size_t j = i + 1 < mono.size() ? i + 1 : 0;
    const float f = static_cast<float>(pos - static_cast<double>(i));
    const float v = mono[i] + (mono[j] - mono[i]) * f;
    const auto s = static_cast<Sint16>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    out[2 * k] = s;
    out[2 * k + 1] = s;
    pos += step;
    // fmod rather than one subtraction, because a step can be longer than a very short clip.
    if (pos >= n) pos = std::fmod(pos, n);
  }
  // Kept for the next buffer, so the wave carries on where this one stopped.
  c.readPos = pos;
}

}  // namespace

struct SoundOutput::Impl {
  Impl(App& a, Log& l) : app(a), log(l) {}
  // The order matters: the hooks hold a pointer to this object and go first, then the channels
  // stop, and only then are their chunks freed. The sample vectors go after this body, when the
  // device is closed.
  ~Impl() {
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (auto& [name, clip] : clips) Mix_FreeChunk(clip.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // The music hook runs first in every mix (it adds nothing: music plays on channels), the
  // post-mix hook last, so the two time the mixing.
  static void mixStarted(void* udata, Uint8*, int) {
    static_cast<Impl*>(udata)->mixStart = std::chrono::steady_clock::now();
  }
  // The time is taken after the tap has run, so a slow tap counts as mixing time.
  static void postMix(void* udata, Uint8* stream, int len) {
    auto& self = *static_cast<Impl*>(udata);
    const std::size_t frames = static_cast<std::size_t>(len) / (2 * sizeof(std::int16_t));
    if (self.tap) self.tap(reinterpret_cast<const std::int16_t*>(stream), frames);
    const double spent =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - self.mixStart).count();
    self.mixNanoseconds.fetch_add(static_cast<std::uint64_t>(spent * 1e9), std::memory_order_relaxed);
    self.mixedFrames.fetch_add(frames, std::memory_order_relaxed);
  }

  // A source has at most one channel, because play() halts the old one before it takes another.
  Channel* channelOf(const AudioSource& s) {
    for (Channel& c : channels)
      if (c.source.get() == &s) return &c;
    return nullptr;
  }
  int indexOf(const Channel& c) const { return static_cast<int>(&c - channels.data()); }

  // The mixer stops the channel before clip is cleared, since pitchedLoop reads clip on the
  // device's thread.
  void halt(Channel& c) {
    Mix_HaltChannel(indexOf(c));
    c.source = nullptr;
    c.clip = nullptr;
  }

  // Null when the source names no clip, when the clip has no samples, or when no clip was made for
  // the name. The warning is given once per clip name, not per source.
  const ClipData* clipFor(const AudioSource& s) {
    if (s.clip().empty()) return nullptr;
    auto it = clips.find(s.clip());
    if (it != clips.end()) return it->second.chunk ? &it->second : nullptr;
    // A malformed description was reported at start.
    const std::filesystem::path file = folder / (s.clip() + ".sound");
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) return nullptr;
    if (missingLogged.insert(s.clip()).second)
      log.warning("AudioSource on \"" + s.object().path() + "\": no sound description for clip \"" +
                  s.clip() + "\" (" + file.string() + "): it plays nothing");
    return nullptr;
  }

  void play(const AudioSource& s) {
    // Playing again restarts the sound from its beginning.
    if (Channel* old = channelOf(s)) halt(*old);
    const ClipData* clip = clipFor(s);
    if (!clip) return;
    Channel* free = nullptr;
    for (Channel& c : channels) {
      // A paused channel still counts as playing for the mixer, so a held source keeps its place.
      // A one-shot that has run out leaves its channel free even before syncAll() clears it.
      if (c.source && Mix_Playing(indexOf(c))) continue;
      free = &c;
      break;
    }
    if (!free) return;  // every channel busy: this sound is dropped
    Channel& c = *free;
    const int index = indexOf(c);
    // Halting also drops the effects left on the channel, so the previous sound's loop or panning
    // does not carry over.
    Mix_HaltChannel(index);
    c.source = Ref<AudioSource>(const_cast<AudioSource*>(&s));
    c.clip = clip;
    c.paused = false;
    c.volume = -1;
    c.angle = -1;
    // The read position and pitch are set before the channel starts, because pitchedLoop may run
    // as soon as it does.
    c.readPos = 0;
    c.pitch.store(s.pitch(), std::memory_order_relaxed);
    // Silent until sync() sets the real level, so no buffer goes out at the volume the channel's
    // last sound had.
    Mix_Volume(index, 0);
    // Registered before sync() can add panning. Effects run in the order they were registered, and
    // this one overwrites the buffer, so the other way round it would wipe the panning out.
    if (s.loop() && !clip->mono.empty()) Mix_RegisterEffect(index, pitchedLoop, nullptr, &c);
    // -1 repeats without end, 0 plays once.
    if (Mix_PlayChannel(index, clip->chunk, s.loop() ? -1 : 0) < 0) {
      log.warning(std::string("Sound: cannot play \"") + s.clip() + "\": " + Mix_GetError());
      c.source = nullptr;
      return;
    }
    sync(c, s);
  }

  // Works out the level from 0 to 1. A group whose parameter has not been set leaves the volume as
  // it is, and without a listener a spatial source does not fade.
  float gainOf(const AudioSource& s) const {
    if (s.mute()) return 0;
    float g = s.effectiveVolume();
    if (!s.group.empty())
      if (auto it = groupDb.find(s.group); it != groupDb.end()) g *= gainOfDb(it->second);
    if (s.spatial && listener)
      if (GameObject* l = listener.get()) {
        const float d = distance(l->position(), s.object().position());
        // far is kept at least 0.01 beyond near, so the fade never divides by zero.
        const float near = std::max(0.0f, s.minDistance), far = std::max(near + 0.01f, s.maxDistance);
        if (d >= far) return 0;
        // A straight-line fade: with distances 2 and 10, a source 6 away gets 1 - 4 / 8 = 0.5.
        if (d > near) g *= 1 - (d - near) / (far - near);
      }
    return std::clamp(g, 0.0f, 1.0f);
  }

  // The channel follows its source: held or not, its level, pitch and direction.
  void sync(Channel& c, const AudioSource& s) {
    const int index = indexOf(c);
    const bool paused = !s.isPlaying() || s.heldByListener();
    // The mixer is told of pause, volume and angle only when they differ from what was last sent.
    if (paused != c.paused) {
      if (paused)
        Mix_Pause(index);
      else
        Mix_Resume(index);
      c.paused = paused;
    }
    // Rounded to the mixer's whole steps of 0 to 128, so a gain of 0.5 becomes 64.
    const int volume = static_cast<int>(std::lround(gainOf(s) * MIX_MAX_VOLUME));
    if (volume != c.volume) {
      Mix_Volume(index, volume);
      c.volume = volume;
    }
    c.pitch.store(s.pitch(), std::memory_order_relaxed);
    int angle = 0;
    if (s.spatial)
      if (GameObject* l = listener.get()) {
        const Vec3 local = l->inverseTransformPoint(s.object().position());
        // Straight above, below or at the listener there is no direction, and the angle stays 0,
        // ahead.
        if (local.x != 0 || local.z != 0) {
          // The mixer counts degrees clockwise from straight ahead. A source at x = -1, z = 0
          // gives -90, which the next line turns into 270, the left.
          angle = static_cast<int>(std::lround(std::atan2(local.x, local.z) * 180 / std::numbers::pi));
          angle = (angle + 360) % 360;
        }
      }
    if (angle != c.angle) {
      // The distance is passed as 0 because gainOf() has already done the fading.
      Mix_SetPosition(index, static_cast<Sint16>(angle), 0);
      c.angle = angle;
    }
  }

  void syncAll() {
    for (Channel& c : channels) {
      if (!c.source) continue;
      AudioSource* s = c.source.get();
      // A channel whose source is gone or whose sound has run out is released here.
      if (!s || !Mix_Playing(indexOf(c))) {
        halt(c);
        continue;
      }
      sync(c, *s);
    }
  }

  App& app;
  Log& log;
  std::filesystem::path folder;
  // A map keeps its entries in place, so the clip pointers held by channels stay valid.
  std::map<std::string, ClipData> clips;
  std::set<std::string> missingLogged;
  std::array<Channel, kChannels> channels;
  std::map<std::string, float, std::less<>> groupDb;
  // Set by frame() while a spatial source has a channel; gainOf() and sync() read it in between.
  ObjectRef listener;
  int rate = 44100;
  double synthesisSeconds = 0;
  Tap tap;
  std::chrono::steady_clock::time_point mixStart;  // the device's thread only
  std::atomic<std::uint64_t> mixNanoseconds{0}, mixedFrames{0};
};

std::unique_ptr<SoundOutput> SoundOutput::open(App& app, const SoundOutputOptions& options) {
  Log& log = options.log ? *options.log : app.log();
  auto silent = [&](const std::string& why) {
    log.warning("Sound: no sound device (" + why + "): the game plays on silently");
    return nullptr;
  };
  // Set before SDL starts its audio, since that is when the probing happens.
  snd_lib_error_set_handler(&quietAlsa);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return silent(SDL_GetError());
  // The final 0 allows no change of format, so SDL converts if the hardware differs, and
  // pitchedLoop and the hooks can count on 16-bit stereo.
  if (Mix_OpenAudioDevice(options.sampleRate, AUDIO_S16SYS, 2, options.bufferFrames, nullptr, 0) != 0) {
    // Copied before the subsystem is shut down, as later SDL calls can replace the error text.
    std::string why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return silent(why);
  }
  auto impl = std::make_unique<Impl>(app, log);
  impl->rate = options.sampleRate;
  impl->folder = options.clipFolder;
  Mix_AllocateChannels(kChannels);

  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> errors;
  for (auto& [name, clip] : synth::makeClips(options.clipFolder, options.sampleRate, errors)) {
    ClipData& data = impl->clips[name];
    data.pcm.resize(clip.samples.size() * 2);
    for (std::size_t i = 0; i < clip.samples.size(); ++i)
      data.pcm[2 * i] = data.pcm[2 * i + 1] = static_cast<Sint16>(std::lround(clip.samples[i] * 32767.0f));
    data.mono = std::move(clip.samples);
    // An empty clip keeps a null chunk, which clipFor() treats as nothing to play.
    if (data.pcm.empty()) continue;
    data.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(data.pcm.data()),
                                   static_cast<Uint32>(data.pcm.size() * sizeof(Sint16)));
  }
  impl->synthesisSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The hooks get the address of the Impl itself, which stays the same when the unique_ptr is
  // moved into the SoundOutput.
  Mix_HookMusic(&Impl::mixStarted, impl.get());
  Mix_SetPostMix(&Impl::postMix, impl.get());
  for (const std::string& e : errors) log.error("Sound: " + e);
  log.info("Sound: " + std::to_string(impl->clips.size()) + " clips made in " +
           std::to_string(static_cast<int>(impl->synthesisSeconds * 1000 + 0.5)) + " ms");
  return std::unique_ptr<SoundOutput>(new SoundOutput(std::move(impl)));
}

SoundOutput::SoundOutput(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying impl_ needs the complete Impl.
SoundOutput::~SoundOutput() = default;

void SoundOutput::setTap(Tap tap) {
  // Unhooked while it changes: the hook runs on the device's thread.
  Mix_SetPostMix(nullptr, nullptr);
  impl_->tap = std::move(tap);
  Mix_SetPostMix(&Impl::postMix, impl_.get());
}

// Seconds divided by frames / sampleRate() is the share of real time spent: 0.01 s for 44100
// frames at 44100 Hz is 1%.
SoundOutput::MixCost SoundOutput::mixCost() const {
  return {static_cast<double>(impl_->mixNanoseconds.load()) * 1e-9, impl_->mixedFrames.load()};
}

int SoundOutput::sampleRate() const {
  return impl_->rate;
}
std::size_t SoundOutput::clipCount() const {
  return impl_->clips.size();
}
double SoundOutput::synthesisSeconds() const {
  return impl_->synthesisSeconds;
}

void SoundOutput::sourceChanged(const AudioSource& source, std::string_view action) {
  Impl& m = *impl_;
  if (action == "play") {
    m.play(source);
    return;
  }
  Channel* c = m.channelOf(source);
  if (!c) return;
  if (action == "stop" || action == "end") {
    m.halt(*c);
  } else if (action == "clip") {
    // The channel still plays the old clip, so it is given up, and a playing source starts the new
    // one from the beginning.
    m.halt(*c);
    if (source.isPlaying()) m.play(source);
  } else {
    m.sync(*c, source);
  }
}

void SoundOutput::mixerChanged(const AudioMixer&, std::string_view parameter, float value) {
  // Every parameter is kept, whether or not a source's group names it; gainOf() looks it up by the
  // group's name.
  impl_->groupDb[std::string(parameter)] = value;
  impl_->syncAll();
}

// The arguments are not needed: sync() asks each source for its effective volume and whether the
// listener holds it.
void SoundOutput::listenerChanged(bool, float) {
  impl_->syncAll();
}

void SoundOutput::frame(App& app) {
  Impl& m = *impl_;
  bool spatial = false;
  for (Channel& c : m.channels)
    if (AudioSource* s = c.source.get()) spatial = spatial || s->spatial;
  // The search for a camera is skipped while no spatial source has a channel.
  if (spatial) {
    // The listener is the camera that is on and draws the world last (on top), not a 2D one.
    m.listener = nullptr;
    // Each match replaces the one before, so the last one stays. With no match the listener is
    // null, and spatial sources play unfaded and straight ahead.
    for (Camera* cam : camerasOn(app.world()))
      if (!cam->orthographic && cam->drawsWorld) m.listener = cam->object().ref();
  }
  m.syncAll();
}

}  // namespace mr
