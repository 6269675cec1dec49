#pragma once
// The desktop client: the game in a window, on the same frame as the headless runner. With a
// script (--window) the steps, the frame lengths and the trace are the headless ones and every
// frame is drawn; without one it is the game a player plays, in real time, until the window
// closes or the game quits.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/runner/runner.h"
#include "platform/window/window.h"

namespace mr::desktop {

struct DesktopOptions {
  WindowOptions window;
  bool shadows = true;
  bool screenLayer = true;  // false: the 3D world alone
  bool stats = false;       // one JSON line of frame times on the error stream at exit
  bool overlay = false;     // start with the debug overlay shown (F1 switches it)
  // Record the play as a runner script there (a played game only, not a script in a window).
  std::optional<std::filesystem::path> record;
};

// The result of a run: `opened` is false when there was no display to open a window on (the
// reason is on the error stream); otherwise `status` is the exit status (1 when the display
// offers no OpenGL 3.3).
struct Outcome {
  bool opened = false;
  int status = 0;
};

Outcome run(runner::Options options, const DesktopOptions& desktop, std::ostream& err);

// Rejects the window's own steps in a headless run, so a script that asks for them is invalid.
void rejectWindowSteps(runner::Runner& runner);

}  // namespace mr::desktop
