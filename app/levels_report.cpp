/*
 * Plays the winning script of each level in its own fresh headless runner, reads the outcome back
 * from the trace lines, and prints one table row per level. The exit status is 0 only when each
 * level was won and also stored a best time.
 */
#include "app/levels_report.h"

#include <cstdio>
#include <string>

#include "app/game_config.h"
#include "app/runner/runner.h"
#include "core/level_table.h"

namespace mr::game {

namespace {

struct Outcome {
  bool won = false;
  // Stays -1 when the trace shows no best time being stored.
  float used = -1;  // seconds of the clock used, as the level's best time stores them
  std::string why;  // when not won
};

Outcome play(int n, std::ostream& err) {
  char name[32];
  std::snprintf(name, sizeof name, "level-%02d-win.json", n);
  runner::Options options;
  options.script = assetsFolder() / "scripts" / "levels" / name;
  // The trace file is discarded; the result comes from traceLines() in memory.
  options.trace = "/dev/null";
  options.fresh = true;
  runner::Runner r(options, err);
  Outcome o;
  if (!r.load()) {
    o.why = "script unreadable";
    return o;
  }
  const int status = r.run();
  // The event's parameter carries an equals sign: "=3" for level 3.
  const std::string completed = "=" + std::to_string(n);
  for (const runner::json& line : r.traceLines()) {
    if (line.value("type", "") == "analytics" && line.value("event", "") == "GamePlay" &&
        line.contains("params") && line["params"].value("LevelCompleted", "") == completed)
      o.won = true;
    if (line.value("type", "") == "prefs" && line.value("key", "") == levels::bestTimeKey(n))
      o.used = line["value"].get<float>();
    if (line.value("type", "") == "step_failed") o.why = line.value("reason", "");
  }
  if (status != 0 && o.why.empty()) o.why = "an expectation failed";
  // A script can complete the level and still fail elsewhere; that does not count as won.
  if (status != 0) o.won = false;
  return o;
}

}  // namespace

int playLevelWalkthroughs(std::ostream& out, std::ostream& err) {
  out << "level  result  time used  limit   of limit\n";
  bool all = true;
  for (int n = 1; n <= levels::kCount; ++n) {
    const Outcome o = play(n, err);
    const float limit = levels::limitSeconds(n);
    char row[160];
    if (o.won && o.used >= 0) {
      // 45 s used of a 60 s limit prints 75 %.
      std::snprintf(row, sizeof row, "%5d  won     %9s  %-6s  %5.0f %%\n", n,
                    levels::formatTime(o.used).c_str(), levels::formatTime(limit).c_str(),
                    100.0f * o.used / limit);
    } else {
      all = false;
      std::snprintf(row, sizeof row, "%5d  NOT WON %9s  %-6s  %s\n", n, "-",
                    levels::formatTime(limit).c_str(), o.why.c_str());
    }
    out << row;
  }
  return all ? 0 : 1;
}

}  // namespace mr::game
