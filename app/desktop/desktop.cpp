#include "app/desktop/desktop.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/desktop/frame_stats.h"
#include "app/game_config.h"
#include "app/game_sound.h"
#include "platform/debug/overlay.h"
#include "platform/render/render.h"

namespace mr::desktop {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A stall (a breakpoint, a dragged window) counts as this long at most, so the physics does not
// try to catch up on seconds at once.
constexpr double kLongestFrame = 0.1;
// Without vsync (as on Xvfb) the played game waits out the rest of a 60 Hz frame.
constexpr double kPlayedFrame = 1.0 / 60.0;

}  // namespace

namespace {
constexpr const char* kScreenshotUsage =
    "FILE.png  write the window's current image as a PNG (with --window)";
}

void rejectWindowSteps(runner::Runner& runner) {
  runner.addStep(
      "screenshot", kScreenshotUsage, [](runner::Runner&, const runner::json&) {},
      [](const runner::Runner&, const runner::json&) {
        throw runner::ShapeError("", "a screenshot needs a window: run the script with --window");
      });
}

Outcome run(runner::Options options, const DesktopOptions& desktop, std::ostream& err) {
  Outcome outcome;
  std::string error;
  bool noDisplay = false;
  std::unique_ptr<Window> window = Window::open(desktop.window, error, noDisplay);
  if (!window) {
    err << "milkrun: " << error << "\n";
    outcome.opened = !noDisplay;
    outcome.status = 1;
    return outcome;
  }
  outcome.opened = true;
  std::unique_ptr<SceneRenderer> renderer =
      SceneRenderer::create(game::assetsFolder() / "materials.json", err, error);
  if (!renderer) {
    err << "milkrun: " << error << "\n";
    outcome.status = 1;
    return outcome;
  }
  renderer->settings().shadows = desktop.shadows;
  renderer->settings().screenLayer = desktop.screenLayer;
  DebugOverlay overlay(*window);
  overlay.setVisible(desktop.overlay);

  const bool played = options.script.empty();
  runner::Runner runner(options, err);
  FrameStats stats;
  Clock::time_point frameStart = Clock::now(), logicStart = frameStart;
  bool first = true;
  double logicMs = 0, drawMs = 0;

  auto drawFrame = [&] {
    renderer->draw(runner.app().world(), window->width(), window->height());
    overlay.draw(runner.app(), stats.recent());
  };

  runner::FrameHooks hooks;
  hooks.length = [&]() -> double {
    Clock::time_point now = Clock::now();
    double real = std::chrono::duration<double>(now - frameStart).count();
    if (!first) stats.add(logicMs, drawMs, real * 1000.0);
    first = false;
    frameStart = now;
    logicStart = now;
    return played ? std::clamp(real, 0.0, kLongestFrame) : runner.frameTime();
  };
  hooks.after = [&] {
    logicMs = msSince(logicStart);
    window->pumpEvents();
    if (window->overlayToggled()) overlay.toggle();
    if (window->closeRequested()) runner.app().device().quit();
    runner.app().device().setScreenSize(window->width(), window->height());
    Clock::time_point drawStart = Clock::now();
    drawFrame();
    window->swap();
    drawMs = msSince(drawStart);
    if (played) {
      double spent = std::chrono::duration<double>(Clock::now() - frameStart).count();
      if (spent < kPlayedFrame)
        std::this_thread::sleep_for(std::chrono::duration<double>(kPlayedFrame - spent));
    }
  };
  runner.setFrameHooks(hooks);
  runner.addStep(
      "screenshot", kScreenshotUsage,
      [&](runner::Runner&, const runner::json& v) {
        drawFrame();  // what the last frame showed, drawn again into the back buffer
        std::string why;
        if (!window->screenshot(v.get<std::string>(), why)) throw runner::StepError("screenshot: " + why);
      },
      [](const runner::Runner&, const runner::json& v) {
        if (!v.is_string() || v.get<std::string>().empty())
          throw runner::ShapeError("", "expected the PNG file's name");
      });

  // Heard through the sound device. The sound's own lines (no device, a malformed clip) go to
  // the error stream, where a player sees them, and stay out of the trace, which is the headless one.
  Log soundLog;
  soundLog.setEcho(true);
  runner.addLaunchHook([&](runner::Runner&, App& app) { game::startSound(app, &soundLog); });

  if (!runner.load()) {
    outcome.status = 2;
    return outcome;
  }
  outcome.status = played ? runner.runUntilQuit() : runner.run();
  if (desktop.stats) err << stats.json() << "\n";
  return outcome;
}

}  // namespace mr::desktop
