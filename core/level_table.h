#pragma once
// Everything the game knows per level in one table: how many levels there are, each one's time
// limit, where its vehicle starts, what the instruction panel tells the player, and the scene
// objects that the level's mission rules look up by name (checked when the level starts).
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"

namespace mr::levels {

// Levels 1 .. kCount exist; 1 .. kStoryCount are the story, the rest are bonus levels.
inline constexpr int kCount = 15;
inline constexpr int kStoryCount = 10;

struct StartPose {
  Vec3 position;  // local position of the player's vehicle
  Vec3 rotation;  // local Euler angles in degrees
};

struct Level {
  int number;
  int minutes, seconds;     // the clock's start value
  const StartPose* start;   // null: the vehicle keeps the pose the scene gives it
  const char* vehicle;      // the object the player drives in this level
  const char* instruction;  // what the instruction panel says
  // Objects the level's rules find by name while it is played (goal volumes, guide targets).
  std::span<const char* const> required;
  // Where the player is headed in each stage (GameManager.count 1, 2, ...): an object under the
  // level's object "Level" + n. The minimap points at it, the result view looks at it.
  std::span<const char* const> goals;
};

// The goal of `stage` (1, 2, ...) in level n; the last stage's once past it; null outside 1 .. kCount.
const char* stageGoal(int n, int stage);

// Level n (1 .. kCount), or null outside that range.
const Level* level(int n);
inline bool valid(int n) {
  return n >= 1 && n <= kCount;
}
// The time limit of level n in seconds; 0 outside 1 .. kCount.
float limitSeconds(int n);

// The stored best time of level n: "BEST_TIME_" + n, a float of seconds used.
std::string bestTimeKey(int n);
// The player's fastest runs, kept under "BEST_RUNS" for the leaderboard: one run a line, fastest
// first, at most kRunsKept, each "level<TAB>seconds<TAB>name" (the name stored when the run was
// won). Several runs of the same level count separately.
inline constexpr const char* kBestRunsKey = "BEST_RUNS";
inline constexpr std::size_t kRunsKept = 8;

struct Run {
  int level = 0;
  float seconds = 0;
  std::string name;
  bool operator==(const Run&) const = default;
};

// The runs of a stored list. A line that is not a run (a level outside 1 .. kCount, a time that is
// not a number of seconds, missing fields) is skipped; the rest come back fastest first.
std::vector<Run> parseRuns(std::string_view text);
std::string formatRuns(const std::vector<Run>& runs);
// `runs` with `run` added in its place, fastest first, cut to kRunsKept. Tabs and line breaks
// in the name become spaces.
std::vector<Run> withRun(std::vector<Run> runs, Run run);

// A time as the player reads it: "1:05.3" (minutes, seconds and tenths).
std::string formatTime(float seconds);

}  // namespace mr::levels
