#pragma once
// Everything the game knows per level in one table: how many levels there are, each one's time
// limit, where its vehicle starts, what the instruction panel tells the player, and the scene
// objects that the level's mission rules look up by name (checked when the level starts).
#include <span>
#include <string>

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
};

// Level n (1 .. kCount), or null outside that range.
const Level* level(int n);
inline bool valid(int n) {
  return n >= 1 && n <= kCount;
}
// The time limit of level n in seconds; 0 outside 1 .. kCount.
float limitSeconds(int n);

// The stored best time of level n: "BEST_TIME_" + n, a float of seconds used.
std::string bestTimeKey(int n);
// A time as the player reads it: "1:05.3" (minutes, seconds and tenths).
std::string formatTime(float seconds);

}  // namespace mr::levels
