// Sound: making every clip of assets/audio at start-up (the budget is 50 ms in all), the share
// of real time the sound device's thread spends mixing a busy moment of play (music, an engine
// whose pitch changes, the clock's tick, a bell in 3D, a click; the budget is 2 % of a frame),
// and the game's side of the output, once a frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/game_config.h"
#include "platform/anim/anim_types.h"
#include "platform/anim/camera.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_types.h"
#include "platform/audio/sound_output.h"
#include "platform/audio/synth.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"

namespace mr {
namespace {

void BM_SynthesiseEveryClip(benchmark::State& state) {
  std::size_t samples = 0, clips = 0;
  for (auto _ : state) {
    std::vector<std::string> errors;
    auto made = synth::makeClips(game::assetsFolder() / "audio", 44100, errors);
    clips = made.size();
    samples = 0;
    for (const auto& [name, clip] : made) samples += clip.samples.size();
    benchmark::DoNotOptimize(made);
  }
  state.counters["clips"] = static_cast<double>(clips);
  state.counters["seconds_of_sound"] = static_cast<double>(samples) / 44100;
}
BENCHMARK(BM_SynthesiseEveryClip)->Unit(benchmark::kMillisecond);

struct BusyMoment {
  TypeRegistry types;
  std::unique_ptr<App> app;
  SoundOutput* out = nullptr;
  AudioSource* engine = nullptr;

  BusyMoment() {
    registerAudioTypes(types);
    registerAnimTypes(types);
    app = std::make_unique<App>(types, AppConfig{});
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto o = SoundOutput::open(*app, {game::assetsFolder() / "audio"});
    if (!o) return;
    out = o.get();
    AudioSystem::of(*app).setOutput(std::move(o));
    World& w = app->world();
    w.create("Camera").addComponent<Camera>();
    auto play = [&](const char* name, const char* clip, bool loop, Vec3 at = {}) {
      GameObject& g = w.create(name);
      g.setPosition(at);
      auto& s = g.addComponent<AudioSource>();
      s.setClip(clip);
      s.setLoop(loop);
      s.spatial = at.z != 0;
      s.play();
      return &s;
    };
    play("Music", "gameplay_music", true);
    engine = play("Engine", "engine", true, {2, 0, 6});
    play("Tick", "timer_tick", true);
    play("Bell", "finish_bell", true, {-10, 0, 30});
    play("Click", "button_click", true);
  }
};

void BM_MixingABusyMoment(benchmark::State& state) {
  BusyMoment m;
  if (!m.out) {
    state.SkipWithError("no sound device");
    return;
  }
  const auto before = m.out->mixCost();
  for (auto _ : state) {
    // Each iteration waits for the device to mix one more buffer while the engine revs.
    const auto start = m.out->mixCost();
    while (m.out->mixCost().frames == start.frames) {
      m.engine->setPitch(0.7f + 0.0005f * static_cast<float>(start.frames % 2000));
      m.app->frame(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    state.SetIterationTime(m.out->mixCost().seconds - start.seconds);
  }
  const auto after = m.out->mixCost();
  const double audio = static_cast<double>(after.frames - before.frames) / m.out->sampleRate();
  // The device's thread's share of real time: the same share of every frame.
  state.counters["percent_of_frame"] = 100 * (after.seconds - before.seconds) / audio;
  state.counters["frames_per_buffer"] =
      static_cast<double>(after.frames - before.frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MixingABusyMoment)->UseManualTime()->Iterations(60)->Unit(benchmark::kMicrosecond);

void BM_SoundOutputFrame(benchmark::State& state) {
  BusyMoment m;
  if (!m.out) {
    state.SkipWithError("no sound device");
    return;
  }
  float pitch = 1;
  for (auto _ : state) {
    pitch = pitch > 2 ? 0.7f : pitch + 0.01f;
    m.engine->setPitch(pitch);
    m.out->frame(*m.app);
  }
}
BENCHMARK(BM_SoundOutputFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mr
