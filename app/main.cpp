// milkrun: the game's command line: the game in a window, or headless fed by a script.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop/desktop.h"
#include "app/game_config.h"
#include "app/levels_report.h"
#include "app/runner/runner.h"
#include "app/runner/summary.h"

namespace {

// First part of the help text; main prints the runner's own list of steps and conditions right
// after it, so it ends on the words that introduce that list.
constexpr const char* kUsage = R"(milkrun - a small 3D driving game of short missions

usage:
  milkrun [--size WxH] [--fullscreen] [--no-shadows] [--no-ui] [--overlay] [--save-dir DIR | --fresh] [--stats]
          [--record FILE]
                                play the game in a window (without a display: the bundled demo,
                                played headless, and what happened)
  milkrun --window --script FILE [--trace FILE] [--save-dir DIR | --fresh] [--fps N] [--seed N] [--stats]
  milkrun --headless --script FILE [--trace FILE] [--save-dir DIR | --fresh] [--fps N] [--seed N]
  milkrun --levels              play every level's win walkthrough headless and print a table
  milkrun --help | --version

--window          run the script in a window: the same steps, frames and trace as headless, every
                  frame drawn; the "screenshot" step works only here
--size WxH        the window's size in pixels (default 1280x720)
--fullscreen      start fullscreen (F11 switches)
--no-shadows      draw without the sun's shadows (cheaper)
--no-ui           draw the 3D world alone, without the screen layer (menus, HUD, dialogs)
--overlay         start with the debug overlay shown (F1 shows and hides it)
--record FILE     write the play as a script (the start, then what the player did at which frame
                  and how long each frame took): `milkrun --headless --fresh --script FILE` plays it
                  again; attach it to a bug report
--trace FILE      (also for the played game) write what the game did there
--stats           at exit, one JSON line on standard error: the frames drawn and the median, 95th
                  percentile and worst frame times in ms (game logic, drawing, whole frame)

--headless        run without a window at a fixed frame rate, fed by a script
--script FILE     the script: {"start": {...}, "ads": {...}, "steps": [...]}
--trace FILE      write the trace (JSON lines) there instead of standard output
--save-dir DIR    keep the store (prefs.sqlite3) and analytics in DIR
                  (default $XDG_DATA_HOME/milkrun, else ~/.local/share/milkrun)
--fresh           start from an empty in-memory store that nothing is saved to
--fps N           frames per real second (default 30); each frame is 1/N s
--seed N          the random seed (default 1)
--summary         after the run, print a short human summary to standard error
--levels          level, result and time used of its limit, for each level's win walkthrough

Script "start": "scene" (build index or name, default 0), "level", "network"
("none" | "carrier" | "local"), "screen" [w, h], "prefs" (keys stored before launch:
integers as ints, other numbers as floats, texts as strings, {"float": 1} forces a float).
Steps run in order after the first scene has loaded. O names an object: "Name" (the first
active object of that name) or {"with": "ComponentType"} (the first active object carrying it).
)";

// Last part of the help, printed after the list. The raw string opens with a line break, which
// sets it off from what precedes it.
constexpr const char* kUsageEnd = R"(
Every trace line has "frame" (frames since the first launch, counted on across restarts),
"t" and "rt" (scaled and real seconds since the first launch) and "type".

exit status: 0 every step ran and every expectation held; 1 a step could not be done or an
expectation failed (the run stops there); 2 bad arguments, an unreadable or invalid script
(larger than 64 MB, not a regular file, nested deeper than 256 levels, a number out of range),
or a trace that could not be written.
)";

// Reads the whole of s as a decimal number and accepts it only between lo and hi, both included. A
// false result does not mean out is untouched: "2000" against 1 to 1000 leaves 2000 there, so
// callers use out only on success.
bool parseInt(std::string_view s, long long lo, long long hi, long long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // from_chars stops at the first character that does not fit, so the end is compared too: "30x"
  // stops after "30" and is refused. An empty text and an overflowing number fail through ec.
  return ec == std::errc() && p == s.data() + s.size() && out >= lo && out <= hi;
}

}  // namespace

// Reads the arguments, checks how they combine, then takes one of the paths: the level table, a
// window, or the headless runner at the end. The mode checks wait until the loop is over, so the
// order of the flags on the command line does not matter to them.
int main(int argc, char** argv) {
  mr::runner::Options options;
  mr::desktop::DesktopOptions desktop;
  bool headless = false, window = false, summary = false, haveScript = false, levelTable = false;
  // Returns the status for bad arguments, so a caller can report and leave main in one statement.
  auto bad = [](const std::string& what) {
    std::cerr << "milkrun: " << what << "\n(see milkrun --help)\n";
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it again as a flag. Empty when the command line ends here.
    auto value = [&](const char* flag) -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      (void)flag;
      return std::string(argv[++i]);
    };
    // Help and version answer as soon as the loop reaches them: a bad argument before them is
    // reported first, one after them is not looked at.
    if (a == "--help" || a == "-h") {
      // The steps and conditions describe themselves to the runner.
      mr::runner::Runner described({}, std::cerr);
      // The headless run below makes this same call on its runner, so the help is printed from a
      // runner prepared alike.
      mr::desktop::rejectWindowSteps(described);
      std::cout << kUsage << described.usage() << kUsageEnd;
      return 0;
    } else if (a == "--version") {
      std::cout << "milkrun " << MILKRUN_VERSION << "\n";
      return 0;
    } else if (a == "--headless") {
      headless = true;
    } else if (a == "--window") {
      window = true;
    } else if (a == "--fullscreen") {
      desktop.window.fullscreen = true;
    } else if (a == "--no-shadows") {
      desktop.shadows = false;
    } else if (a == "--no-ui") {
      desktop.screenLayer = false;
    } else if (a == "--stats") {
      desktop.stats = true;
    } else if (a == "--overlay") {
      desktop.overlay = true;
    } else if (a == "--size") {
      auto v = value(argv[i]);
      long long w = 0, h = 0;
      // A missing value becomes npos, so it shares the error of a value without an 'x'.
      std::size_t x = v ? v->find('x') : std::string::npos;
      // The npos test must stay first, as it also guards the use of *v. "1280x720" splits at 4
      // into "1280" and "720"; "1280x720x2" leaves "720x2" for the height, which parseInt refuses.
      if (x == std::string::npos || !parseInt(std::string_view(*v).substr(0, x), 64, 16384, w) ||
          !parseInt(std::string_view(*v).substr(x + 1), 64, 16384, h))
        return bad("--size: expected WIDTHxHEIGHT in pixels, e.g. 1280x720");
      desktop.window.width = static_cast<int>(w);
      desktop.window.height = static_cast<int>(h);
    } else if (a == "--record") {
      auto v = value(argv[i]);
      if (!v || v->empty()) return bad("--record needs the file to write the play to");
      desktop.record = *v;
    } else if (a == "--summary") {
      summary = true;
    } else if (a == "--levels") {
      levelTable = true;
    } else if (a == "--fresh") {
      options.fresh = true;
    } else if (a == "--script" || a == "--trace" || a == "--save-dir" || a == "--fps" || a == "--seed") {
      // value() moves i, but a still views the flag itself, so the comparisons below keep working.
      auto v = value(argv[i]);
      if (!v) return bad(std::string(a) + " needs a value");
      if (a == "--script") {
        options.script = *v;
        haveScript = true;
      } else if (a == "--trace") {
        options.trace = *v;
      } else if (a == "--save-dir") {
        options.saveDir = *v;
      } else {
        long long n = 0;
        if (a == "--fps") {
          // The lower bound of 1 matters because the frame length is 1/N and other code divides by
          // the rate.
          if (!parseInt(*v, 1, 1000, n))
            return bad("--fps: expected a whole number from 1 to 1000, got \"" + *v + "\"");
          options.fps = static_cast<int>(n);
        } else {
          // The upper bound is the largest 32-bit unsigned number, so the cast below loses
          // nothing.
          if (!parseInt(*v, 0, 4294967295LL, n))
            return bad("--seed: expected a whole number from 0 to 4294967295, got \"" + *v + "\"");
          options.seed = static_cast<std::uint32_t>(n);
        }
      }
    } else {
      return bad("unknown argument \"" + std::string(a) + "\"");
    }
  }
  if (options.fresh && options.saveDir) return bad("--fresh and --save-dir exclude each other");
  // Looked up before any mode starts, since the level table, the window and the headless run come
  // after it. The message lists the places tried, joined by commas.
  if (auto assets = mr::game::findAssets(); !assets.found) {
    std::string places;
    for (const auto& p : assets.tried) places += (places.empty() ? "" : ", ") + p.string();
    std::cerr << "milkrun: cannot find the game's assets (looked in " << places
              << "; set MILKRUN_ASSETS to the folder that holds scenes/)\n";
    return 1;
  }
  // Comes ahead of the mode checks below, so with --levels the flags --headless, --window and
  // --script have no effect.
  if (levelTable) return mr::game::playLevelWalkthroughs(std::cout, std::cerr);
  if (headless && window) return bad("--headless and --window exclude each other");
  if (window && !haveScript) return bad("--window needs --script FILE");
  if (headless && !haveScript) return bad("--headless needs --script FILE");
  if (desktop.record && (headless || window))
    return bad("--record records a play in the window: it goes without --headless, --window and --script");
  if (!headless && !window) {
    if (haveScript) return bad("--script needs --headless or --window");
    // The game itself, in a window; without a display, the bundled demo played headless.
    if (desktop.record && !mr::Window::displayNamed())
      return bad(
          "--record records a play in the window, and there is no display (DISPLAY and WAYLAND_DISPLAY are "
          "unset)");
    if (mr::Window::displayNamed()) {
      // Works on a copy, so options stays as parsed if the window does not open and the demo below
      // takes over.
      mr::runner::Options played = options;
      // Without a file the trace would go to standard output, which is not wanted from a game
      // being played.
      if (!played.trace) played.trace = "/dev/null";
      mr::desktop::Outcome o = mr::desktop::run(played, desktop, std::cerr);
      // When the window did not open there is no return here, and control falls through to the
      // demo.
      if (o.opened) return o.status;
    } else {
      std::cerr << "milkrun: no display (DISPLAY and WAYLAND_DISPLAY are unset): playing the demo headless\n";
    }
    // The demo runs on an in-memory store, and saveDir is cleared because the two exclude each
    // other; the player's saved game is left alone.
    options.script = mr::game::assetsFolder() / "scripts" / "demo.json";
    options.fresh = true;
    options.saveDir.reset();
    options.trace = "/dev/null";
    // The demo's trace is thrown away, so the summary is switched on to tell the user how it went.
    headless = haveScript = summary = true;
  }
  // A script asked for in a window has no headless fallback: failing to open ends with status 1.
  if (window) {
    mr::desktop::Outcome o = mr::desktop::run(options, desktop, std::cerr);
    return o.opened ? o.status : 1;
  }

  mr::runner::Runner runner(options, std::cerr);
  mr::desktop::rejectWindowSteps(runner);
  // A script that does not load gives 2, as bad arguments do, and run() is not reached.
  if (!runner.load()) return 2;
  mr::runner::RunSummary seen;
  // Added before run() so that the lines written during the run are counted. The observer keeps a
  // reference to seen, so seen must stay in scope until run() has returned.
  if (summary) runner.addTraceObserver([&seen](const mr::runner::json& line) { seen.add(line); });
  int status = runner.run();
  if (summary) seen.print(std::cerr, status);
  return status;
}
