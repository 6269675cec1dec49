/*
 * Holds the fixed description of each level and handles the text form of the fastest runs. The
 * rows are compile-time data, turned once into Level records that point back into them, and the
 * lookups by number go through that table. Runs travel as one line of text each: they are parsed
 * into a sorted list, a new run is inserted in order, and the list is written back. Both sides of
 * that trip must agree on the separators, and inserting relies on the order that parsing sets up.
 */
#include "core/level_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>

namespace mr::levels {

namespace {

// A short list of object names written in a row of the table.
class Names {
 public:
  // Room for 8 names. In the constexpr table a ninth would be an out-of-range write during
  // constant evaluation, so it fails to compile instead of corrupting memory.
  constexpr Names(std::initializer_list<const char*> names) {
    for (const char* n : names) items_[count_++] = n;
  }
  // The span points into this object's own array, so the Names must outlive it. The rows have
  // static storage, which makes their views lasting.
  std::span<const char* const> view() const { return {items_.data(), count_}; }

 private:
  std::array<const char*, 8> items_{};
  std::size_t count_ = 0;
};

// One row a level: the clock's start value, where its vehicle starts (none: the pose the scene gives
// it), what it is played in, what the instruction panel says, the objects its rules look up, and the
// goal of each stage.
struct Row {
  int minutes, seconds;
  // An empty optional becomes a null start pointer in the Level record.
  std::optional<StartPose> start;
  const char* vehicle;
  const char* instruction;
  Names required;
  Names goals;
};

// A row's position is its level number minus one, so inserting or moving a row renumbers the
// levels after it, along with the best times stored under those numbers. The goals are listed in
// stage order.
constexpr Row kRows[kCount] = {
    {2,
     0,
     std::nullopt,
     "PlayerCar",
     "Deliver the milk: drive out of the village, follow the arrow along the farm road and stop at the farm "
     "gate.",
     {"wining", "1", "Collider1"},
     {"wining"}},
    {2,
     0,
     StartPose{{71.3f, 30.81f, 69.44f}, {1.12f, 142, -0.1f}},
     "PlayerCar",
     "Morning round: drive down from the hill farm and bring the churns to the dairy in the village.",
     {"wining1", "1", "Collider2"},
     {"wining1"}},
    {1,
     30,
     StartPose{{202.5f, 24.65f, 78.9f}, {0, 180, 0}},
     "PlayerCar",
     "Across the river: take the east road north over the bridge to the north bank. Mind the roadblock and "
     "grab the clocks for extra time.",
     {"wining2", "1", "Collider3"},
     {"wining2"}},
    {1,
     20,
     StartPose{{101.4f, 29.06f, 61.46f}, {-4.5f, -90, 0}},
     "PlayerCar",
     "Park in the village: drive down to the south road, park in the marked bay past Main Street, then in "
     "the second bay further west. Keep off the closed road.",
     {"wining3", "1", "Collider4"},
     {"Spot4_0", "Spot4_1"}},
    {0,
     55,
     StartPose{{239.8f, 26.76f, 160.5f}, {0, 180, 0}},
     "PlayerCar",
     "Tight parking: drive down the lookout's ramp to the lane below and park in its two marked bays. "
     "Beware the traffic.",
     {"1", "Collider5"},
     {"Spot5_2", "Spot5_3"}},
    {1,
     15,
     StartPose{{264.8f, 7.63f, 241.42f}, {-4.615f, -25.408f, 1.641f}},
     "PlayerCar",
     "Race down to the river road, through the park and past the turning barrier to the finish line. Don't "
     "crash into the barrier.",
     {"wining4", "Finish Line", "Collider6", "1"},
     {"Finish Line"}},
    {1,
     40,
     std::nullopt,
     "PlayerCar",
     "Two deliveries: take the milk over the village bridge to the farm on the north bank, then up the north "
     "lane to the finish.",
     {"Finish Line", "Collider72", "Collider4", "1"},
     {"Collider4", "Finish Line"}},
    {1,
     50,
     StartPose{{277.76f, 5.7f, 89.5f}, {1.57f, 0, 0}},
     "PlayerCar",
     "Big round: three stops along the river road. Drive to each marker and wait for the delivery.",
     {"Collider1", "Finish Line", "Collider4", "Collider8", "Collider81", "Collider82", "1"},
     {"Collider1", "Collider4", "Collider8"}},
    // at the park gate, where level 6 starts
    {2,
     5,
     StartPose{{264.8f, 7.63f, 241.42f}, {-4.615f, -25.408f, 1.641f}},
     "PlayerCar",
     "Drive down to the river road and west to the bay lane: park at its three marked bays, one after the "
     "other. Keep away from the other truck.",
     {"Arrow", "Collider13", "Model_Trucks_Flatbed"},
     {"Spot9_2", "Spot9_3", "Spot9_4"}},
    {1,
     45,
     StartPose{{256.2f, 16, 124.5f}, {-2, 0, 0}},
     "PlayerCar",
     "Last delivery: ram the four thieves off the road, then reach the milk depot before the clock runs out.",
     {"wining5", "Arrow", "Collider17"},
     {"wining5"}},
    {1,
     30,
     std::nullopt,
     "PlayerBike",
     "Motorbike course: ride the loop and reach the chequered gate before the clock runs out.",
     {"wining6", "PlayerBike"},
     {"wining6"}},
    {1,
     45,
     std::nullopt,
     "Ship",
     "Harbour run: push the lever to steer the boat out of the harbour to the buoy gate.",
     {"wining7", "Ship"},
     {"wining7"}},
    {1,
     45,
     std::nullopt,
     "ice cram cycle",
     "Ice-cream round: pedal the tricycle along the lane and bring the ice cream to the farmer. Keep away "
     "from the dog.",
     {"FarmerDelivery", "ice cram cycle"},
     {"FarmerDelivery"}},
    // the bonus levels played in the milk van start at their own courses
    {2,
     0,
     StartPose{{-420, 1.1f, 100}, {0, -90, 0}},
     "PlayerCar",
     "Cross the jet-ski park: drive over the jumps to the exit gate without wrecking the car.",
     {"JetSkiParkExit"},
     {"JetSkiParkExit"}},
    // beside the trail, clear of its riders
    {1,
     50,
     StartPose{{447.4f, 1.1f, -664.6f}, {0, 45, 0}},
     "PlayerCar",
     "Figure of eight: follow the trail round both loops and over the bridge to the finish.",
     {"TrailFinish"},
     {"TrailFinish"}},
};

// Built on the first call and kept for the rest of the run, so pointers handed out by level() stay
// valid.
const std::array<Level, kCount>& table() {
  static const std::array<Level, kCount> levels = [] {
    std::array<Level, kCount> out{};
    for (std::size_t i = 0; i < kCount; ++i) {
      // Must stay a reference: the start pointer and the spans below point into the row, and a
      // copy would leave them dangling after each pass.
      const Row& r = kRows[i];
      out[i] = {
          static_cast<int>(i) + 1, r.minutes,         r.seconds,     r.start ? &*r.start : nullptr, r.vehicle,
          r.instruction,           r.required.view(), r.goals.view()};
    }
    return out;
  }();
  return levels;
}

}  // namespace

const Level* level(int n) {
  return valid(n) ? &table()[static_cast<std::size_t>(n - 1)] : nullptr;
}

// Stages count from 1 and are clamped to the goals the level has. Level 7 has two, so stage 0
// gives "Collider4" and stage 5 gives "Finish Line". The empty check comes first because clamping
// to an upper bound of 0 would be invalid.
const char* stageGoal(int n, int stage) {
  const Level* l = level(n);
  if (!l || l->goals.empty()) return nullptr;
  const std::size_t k = static_cast<std::size_t>(std::clamp(stage, 1, static_cast<int>(l->goals.size())));
  return l->goals[k - 1];
}

// Level 3 is listed as 1 minute 30, giving 90. An unknown level gives 0, which callers cannot tell
// from a level without time.
float limitSeconds(int n) {
  const Level* l = level(n);
  return l ? static_cast<float>(l->minutes * 60 + l->seconds) : 0.0f;
}

std::string bestTimeKey(int n) {
  return "BEST_TIME_" + std::to_string(n);
}

// Reads lines of level, tab, seconds, tab, name. A malformed line is skipped alone, so one bad
// entry does not lose the others, and empty text gives an empty list.
std::vector<Run> parseRuns(std::string_view text) {
  std::vector<Run> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still read: the remainder becomes empty and the loop ends
    // after it.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::size_t tab1 = line.find('\t');
    // When the first tab is missing, npos is passed on, so the single test below covers both
    // missing separators.
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) continue;
    const std::string levelText(line.substr(0, tab1));
    const std::string secondsText(line.substr(tab1 + 1, tab2 - tab1 - 1));
    char* rest = nullptr;
    const long level = std::strtol(levelText.c_str(), &rest, 10);
    // The leftover check rejects text such as "3x", which strtol would otherwise accept as 3.
    if (levelText.empty() || *rest || !valid(static_cast<int>(level))) continue;
    const float seconds = std::strtof(secondsText.c_str(), &rest);
    // strtof also accepts "nan" and "inf". A NaN would break the ordering that the sort below
    // depends on.
    if (secondsText.empty() || *rest || !std::isfinite(seconds) || seconds < 0) continue;
    out.push_back({static_cast<int>(level), seconds, std::string(line.substr(tab2 + 1))});
  }
  // Text may arrive in any order, but withRun needs ascending times. The stable sort keeps equal
  // times in their stored order, and cutting only afterwards drops the slowest runs.
  std::stable_sort(out.begin(), out.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  if (out.size() > kRunsKept) out.resize(kRunsKept);
  return out;
}

std::string formatRuns(const std::vector<Run>& runs) {
  std::string out;
  char seconds[32];
  for (const Run& r : runs) {
    // Every digit of the run's time: read back, it is the very time the result dialog showed, so
    // the board rounds it to the same tenth (kept to hundredths, 12.749 came back as 12.75 and
    // the board showed 0:12.8 beside the dialog's 0:12.7).
    std::snprintf(seconds, sizeof seconds, "%.9g", static_cast<double>(r.seconds));
    // The name goes last and is written unescaped, so it must not contain a newline; withRun
    // replaces those before a run enters the list.
    out += std::to_string(r.level) + '\t' + seconds + '\t' + r.name + '\n';
  }
  return out;
}

// Expects runs sorted by ascending time, as parseRuns returns them. Tabs and line breaks in the
// name become spaces, because they would split the stored line in the wrong place.
std::vector<Run> withRun(std::vector<Run> runs, Run run) {
  for (char& c : run.name)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  // After the runs of the same time already kept, so an equal time does not push an older run out.
  auto at = std::upper_bound(runs.begin(), runs.end(), run.seconds,
                             [](float s, const Run& r) { return s < r.seconds; });
  // With 10, 12, 12 and 15 kept, a new 12 goes in at index 3, before the 15. If the list is then
  // too long, the slowest run falls off, which may be the new one.
  runs.insert(at, std::move(run));
  if (runs.size() > kRunsKept) runs.resize(kRunsKept);
  return runs;
}

// Rounds to whole tenths before splitting, so a carry reaches the minutes: 59.96 becomes 600
// tenths and prints 1:00.0, not 0:60.0. Likewise 75.34 gives 753 tenths and prints 1:15.3.
// Negative times print as 0:00.0, and minutes run on past 59.
std::string formatTime(float seconds) {
  const long tenths = std::lround(std::max(0.0f, seconds) * 10.0f);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, (tenths / 10) % 60, tenths % 10);
  return text;
}

}  // namespace mr::levels
