#include "app/desktop/desktop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/desktop/frame_stats.h"
#include "app/desktop/recorder.h"
#include "app/game_config.h"
#include "app/game_sound.h"
#include "app/input_bindings.h"
#include "platform/debug/overlay.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"
#include "platform/input/sdl_input.h"
#include "platform/render/render.h"
#include "platform/ui/notice_toast.h"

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
constexpr const char* kWindowSizeUsage =
    "[W, H]  the window's drawing is W x H pixels (with --window; the player resizes it or presses F11)";

void checkWindowSize(const runner::Runner&, const runner::json& v) {
  if (!v.is_array() || v.size() != 2 || !v[0].is_number_unsigned() || !v[1].is_number_unsigned())
    throw runner::ShapeError("", "expected [width, height] in pixels");
}
}  // namespace

void rejectWindowSteps(runner::Runner& runner) {
  runner.addStep(
      "screenshot", kScreenshotUsage, [](runner::Runner&, const runner::json&) {},
      [](const runner::Runner&, const runner::json&) {
        throw runner::ShapeError("", "a screenshot needs a window: run the script with --window");
      });
  runner.addCondition(
      "window_size", kWindowSizeUsage, [](runner::Runner&, const runner::json&) { return false; },
      [](const runner::Runner&, const runner::json&) {
        throw runner::ShapeError("", "a window size needs a window: run the script with --window");
      });
}

Outcome run(runner::Options options, const DesktopOptions& desktop, std::ostream& err) {
  Outcome outcome;
  std::string error;
  bool noDisplay = false;
  // A recording that cannot be written is said now, before anything is played.
  std::unique_ptr<Recorder> recorder;
  if (desktop.record) {
    recorder = Recorder::open(*desktop.record, error);
    if (!recorder) {
      err << "milkrun: " << error << "\n";
      outcome.opened = true;
      outcome.status = 2;
      return outcome;
    }
  }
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
  // Every program built before the first frame (the window shows nothing until its first swap),
  // so that no frame of play stalls while the driver builds one.
  const Clock::time_point warmStart = Clock::now();
  renderer->warm(window->width(), window->height());
  stats.noteWarm(msSince(warmStart));
  Clock::time_point frameStart = Clock::now(), logicStart = frameStart;
  bool first = true;
  double logicMs = 0, drawMs = 0;

  auto drawFrame = [&] {
    renderer->draw(runner.app().world(), window->width(), window->height());
    overlay.draw(runner.app(), stats.recent());
  };

  // Keys, mouse and pads reach the game through its player input; the device's vibration is a
  // rumble on the pads.
  bool launched = false;
  SdlInput sdlInput([&]() -> PlayerInput* { return launched ? PlayerInput::of(runner.app()) : nullptr; });
  window->addEventHandler(&sdlInput);
  runner.addLaunchHook([&](runner::Runner& r, App& app) {
    launched = true;
    PlayerInput& input = PlayerInput::install(app, game::inputBindings());
    input.setRumble([&sdlInput] { sdlInput.rumble(); });
    // What the player must know (progress that cannot be saved) shows over every screen.
    NoticeToast::install(app);
    if (!recorder) return;
    recorder->begin(app.store(), r.options().seed);
    input.setObserver(
        [&recorder, &app](const InputDone& done) { recorder->step(Recorder::stepFor(done, app.world())); });
  });

  runner::FrameHooks hooks;
  hooks.length = [&]() -> double {
    Clock::time_point now = Clock::now();
    double real = std::chrono::duration<double>(now - frameStart).count();
    if (!first) stats.add(logicMs, drawMs, real * 1000.0);
    first = false;
    frameStart = now;
    logicStart = now;
    if (!played) return runner.frameTime();
    // Kept to the microsecond, so that the recording holds exactly the time the frame used.
    const double length = std::round(std::clamp(real, 0.0, kLongestFrame) * 1e6) / 1e6;
    if (recorder) recorder->frame(length);
    return length;
  };
  hooks.after = [&] {
    logicMs = msSince(logicStart);
    window->pumpEvents();
    if (window->overlayToggled()) overlay.toggle();
    if (window->closeRequested()) runner.app().device().quit();
    Device& device = runner.app().device();
    if (recorder && (device.screenWidth() != window->width() || device.screenHeight() != window->height()))
      recorder->step(runner::json{{"screen", {window->width(), window->height()}}});
    device.setScreenSize(window->width(), window->height());
    Clock::time_point drawStart = Clock::now();
    drawFrame();
    window->swap();
    drawMs = msSince(drawStart);
    const RenderStats& drawn = renderer->stats();
    stats.noteDrawn(drawn.meshes, drawn.drawCalls);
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
  runner.addCondition(
      "window_size", kWindowSizeUsage,
      [&](runner::Runner&, const runner::json& v) {
        return window->width() == v[0].get<int>() && window->height() == v[1].get<int>();
      },
      checkWindowSize);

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
  window->removeEventHandler(&sdlInput);
  if (recorder && !recorder->finish(error)) {
    err << "milkrun: " << error << "\n";
    if (outcome.status == 0) outcome.status = 1;
  }
  if (desktop.stats) err << stats.json() << "\n";
  return outcome;
}

}  // namespace mr::desktop
