#pragma once
// Listens to what the sound device plays: the sound output opened on SDL's "disk" driver (no
// sound card, no window), every mixed buffer kept, and the game run frame by frame in step with
// the device so that a change in the game is heard a buffer or two later, as a player hears it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/game_config.h"
#include "platform/audio/audio.h"
#include "platform/audio/sound_output.h"
#include "platform/engine/app.h"
#include "tests/support/scratch_dir.h"

namespace mr::test {

class Ear {
 public:
  // The device's file: one path for the whole test process, since SDL reads it from the
  // environment.
  static std::filesystem::path deviceFile() { return processScratchDir() / "sound.raw"; }
  static void useDiskDevice() {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", deviceFile().c_str(), 1);
  }

  // Opens the output on `app` with the clips of `folder`; false when it could not be opened.
  bool open(App& app, std::filesystem::path folder = game::assetsFolder() / "audio") {
    useDiskDevice();
    app_ = &app;
    auto out = SoundOutput::open(app, {folder});
    if (!out) return false;
    out_ = out.get();
    out->setTap([this](const std::int16_t* s, std::size_t frames) {
      std::lock_guard<std::mutex> lock(m_);
      heard_.insert(heard_.end(), s, s + 2 * frames);
    });
    rate_ = out->sampleRate();
    AudioSystem::of(app).setOutput(std::move(out));
    return true;
  }
  ~Ear() {
    std::error_code ec;
    std::filesystem::remove(deviceFile(), ec);
  }

  struct Span {
    std::size_t from, to;  // stereo frames
  };
  // Runs the game in real time, about 60 frames a second, while the device plays `seconds` more.
  // Each frame is as long as it really took (at most 0.1 s), as in the window, so the game
  // keeps pace with the device however slow the build.
  Span listen(double seconds) {
    using Clock = std::chrono::steady_clock;
    const std::size_t from = frames();
    const auto want = from + static_cast<std::size_t>(seconds * rate_);
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds * 10 + 2);
    while (frames() < want) {
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "the sound device stopped playing";
        break;
      }
      frame();
    }
    return {from, frames()};
  }
  // One game frame of the real time since the last.
  void frame() {
    using Clock = std::chrono::steady_clock;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    const auto now = Clock::now();
    const double dt = std::chrono::duration<double>(now - lastFrame_).count();
    lastFrame_ = now;
    app_->frame(std::clamp(dt, 0.001, 0.1));
  }
  // The loudest sample in a span, 0 to 32767.
  int peak(Span s) const {
    std::lock_guard<std::mutex> lock(m_);
    int p = 0;
    for (std::size_t i = 2 * s.from; i < 2 * s.to && i < heard_.size(); ++i)
      p = std::max(p, std::abs(int{heard_[i]}));
    return p;
  }
  // Rising zero crossings per second of the left channel: the pitch of a plain wave.
  double pitch(Span s) const {
    std::lock_guard<std::mutex> lock(m_);
    int crossings = 0;
    for (std::size_t i = s.from + 1; i < s.to && 2 * i < heard_.size(); ++i)
      crossings += heard_[2 * (i - 1)] < 0 && heard_[2 * i] >= 0;
    return crossings * static_cast<double>(rate_) / static_cast<double>(s.to - s.from);
  }
  // Loudest left and right samples.
  std::pair<int, int> sides(Span s) const {
    std::lock_guard<std::mutex> lock(m_);
    int l = 0, r = 0;
    for (std::size_t i = s.from; i < s.to && 2 * i + 1 < heard_.size(); ++i) {
      l = std::max(l, std::abs(int{heard_[2 * i]}));
      r = std::max(r, std::abs(int{heard_[2 * i + 1]}));
    }
    return {l, r};
  }
  std::size_t frames() const {
    std::lock_guard<std::mutex> lock(m_);
    return heard_.size() / 2;
  }
  SoundOutput& output() { return *out_; }

 private:
  App* app_ = nullptr;
  std::chrono::steady_clock::time_point lastFrame_ = std::chrono::steady_clock::now();
  SoundOutput* out_ = nullptr;
  int rate_ = 44100;
  mutable std::mutex m_;
  std::vector<std::int16_t> heard_;
};

}  // namespace mr::test
