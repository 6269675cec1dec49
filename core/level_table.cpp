#include "core/level_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace mr::levels {

namespace {

constexpr StartPose kPose2{{71.3f, 30.81f, 69.44f}, {1.12f, 142, -0.1f}};
constexpr StartPose kPose3{{205.83f, 24.65f, 78.9f}, {0, 45, 0}};
constexpr StartPose kPose4{{101.4f, 29.06f, 61.46f}, {-4.5f, -90, 0}};
constexpr StartPose kPose5{{239.8f, 26.76f, 160.5f}, {0, 180, 0}};
constexpr StartPose kPose6{{264.8f, 7.63f, 241.42f}, {-4.615f, -25.408f, 1.641f}};  // level 9 starts here too
constexpr StartPose kPose8{{277.76f, 5.7f, 89.5f}, {1.57f, 0, 0}};
constexpr StartPose kPose10{{256.2f, 16, 124.5f}, {-2, 0, 0}};
// The bonus levels played in the milk van start at their own courses.
constexpr StartPose kPose14{{-420, 1.1f, 100}, {0, -90, 0}};
constexpr StartPose kPose15{{447.4f, 1.1f, -664.6f}, {0, 45, 0}};  // beside the trail, clear of its riders

constexpr const char* kNeeds1[] = {"wining", "1", "Collider1"};
constexpr const char* kNeeds2[] = {"wining1", "1", "Collider2"};
constexpr const char* kNeeds3[] = {"wining2", "1", "Collider3"};
constexpr const char* kNeeds4[] = {"wining3", "1", "Collider4"};
constexpr const char* kNeeds5[] = {"1", "Collider5"};
constexpr const char* kNeeds6[] = {"wining4", "Finish Line", "Collider6", "1"};
constexpr const char* kNeeds7[] = {"Finish Line", "Collider72", "Collider4", "1"};
constexpr const char* kNeeds8[] = {"Collider1",  "Finish Line", "Collider4", "Collider8",
                                   "Collider81", "Collider82",  "1"};
constexpr const char* kNeeds9[] = {"Arrow", "Collider13", "Model_Trucks_Flatbed"};
constexpr const char* kNeeds10[] = {"wining5", "Arrow", "Collider17"};
constexpr const char* kNeeds11[] = {"wining6", "PlayerBike"};
constexpr const char* kNeeds12[] = {"wining7", "Ship"};
constexpr const char* kNeeds13[] = {"FarmerDelivery", "ice cram cycle"};
constexpr const char* kNeeds14[] = {"JetSkiParkExit"};
constexpr const char* kNeeds15[] = {"TrailFinish"};

constexpr const char* kGoals1[] = {"wining"};
constexpr const char* kGoals2[] = {"wining1"};
constexpr const char* kGoals3[] = {"wining2"};
constexpr const char* kGoals4[] = {"Spot4_0", "Spot4_1"};
constexpr const char* kGoals5[] = {"Spot5_2", "Spot5_3"};
constexpr const char* kGoals6[] = {"Finish Line"};
constexpr const char* kGoals7[] = {"Collider4", "Finish Line"};
constexpr const char* kGoals8[] = {"Collider1", "Collider4", "Collider8"};
constexpr const char* kGoals9[] = {"Spot9_2", "Spot9_3", "Spot9_4"};
constexpr const char* kGoals10[] = {"wining5"};
constexpr const char* kGoals11[] = {"wining6"};
constexpr const char* kGoals12[] = {"wining7"};
constexpr const char* kGoals13[] = {"FarmerDelivery"};
constexpr const char* kGoals14[] = {"JetSkiParkExit"};
constexpr const char* kGoals15[] = {"TrailFinish"};

constexpr std::array<Level, kCount> kLevels = {{
    {1, 2, 0, nullptr, "PlayerCar",
     "Deliver the milk: drive out of the village, follow the arrow along the farm road and stop at the farm "
     "gate.",
     kNeeds1, kGoals1},
    {2, 2, 0, &kPose2, "PlayerCar",
     "Morning round: drive down from the hill farm and bring the churns to the dairy in the village.",
     kNeeds2, kGoals2},
    {3, 1, 30, &kPose3, "PlayerCar",
     "Across the river: take the east road over the bridge to the harbour. Mind the roadblock and grab the "
     "clocks for extra time.",
     kNeeds3, kGoals3},
    {4, 1, 20, &kPose4, "PlayerCar",
     "Park at the shops: drive into the village, park in the marked bay, then in the second bay by the "
     "bakery. Keep off the closed road.",
     kNeeds4, kGoals4},
    {5, 0, 55, &kPose5, "PlayerCar",
     "Tight parking: reverse out, follow the arrow to the two marked bays by the dairy. Beware the traffic.",
     kNeeds5, kGoals5},
    {6, 1, 15, &kPose6, "PlayerCar",
     "Race through the park to the finish line. Don't crash into the barrier.", kNeeds6, kGoals6},
    {7, 1, 40, nullptr, "PlayerCar",
     "Two deliveries: take the milk to the shop in the village, then to the farm across the river.", kNeeds7,
     kGoals7},
    {8, 1, 50, &kPose8, "PlayerCar",
     "Big round: three stops along the river road. Drive to each marker and wait for the delivery.", kNeeds8,
     kGoals8},
    {9, 2, 5, &kPose6, "PlayerCar",
     "Park at the three marked bays on the lane west of the mill, one after the other. Keep away from "
     "the other truck.",
     kNeeds9, kGoals9},
    {10, 1, 45, &kPose10, "PlayerCar",
     "Last delivery: ram the four thieves off the road, then reach the dairy before the clock runs out.",
     kNeeds10, kGoals10},
    {11, 1, 30, nullptr, "PlayerBike",
     "Motorbike course: ride the loop and reach the chequered gate before the clock runs out.", kNeeds11,
     kGoals11},
    {12, 1, 45, nullptr, "Ship",
     "Harbour run: push the lever to steer the boat out of the harbour to the buoy gate.", kNeeds12,
     kGoals12},
    {13, 1, 45, nullptr, "ice cram cycle",
     "Ice-cream round: pedal the tricycle along the lane and bring the ice cream to the farmer. Keep away "
     "from the dog.",
     kNeeds13, kGoals13},
    {14, 2, 0, &kPose14, "PlayerCar",
     "Cross the jet-ski park: drive over the jumps to the exit gate without wrecking the car.", kNeeds14,
     kGoals14},
    {15, 1, 50, &kPose15, "PlayerCar",
     "Figure of eight: follow the trail round both loops and over the bridge to the finish.", kNeeds15,
     kGoals15},
}};

}  // namespace

const Level* level(int n) {
  return valid(n) ? &kLevels[static_cast<std::size_t>(n - 1)] : nullptr;
}

const char* stageGoal(int n, int stage) {
  const Level* l = level(n);
  if (!l || l->goals.empty()) return nullptr;
  const std::size_t k = static_cast<std::size_t>(std::clamp(stage, 1, static_cast<int>(l->goals.size())));
  return l->goals[k - 1];
}

float limitSeconds(int n) {
  const Level* l = level(n);
  return l ? static_cast<float>(l->minutes * 60 + l->seconds) : 0.0f;
}

std::string bestTimeKey(int n) {
  return "BEST_TIME_" + std::to_string(n);
}

std::vector<Run> parseRuns(std::string_view text) {
  std::vector<Run> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) continue;
    const std::string levelText(line.substr(0, tab1));
    const std::string secondsText(line.substr(tab1 + 1, tab2 - tab1 - 1));
    char* rest = nullptr;
    const long level = std::strtol(levelText.c_str(), &rest, 10);
    if (levelText.empty() || *rest || !valid(static_cast<int>(level))) continue;
    const float seconds = std::strtof(secondsText.c_str(), &rest);
    if (secondsText.empty() || *rest || !std::isfinite(seconds) || seconds < 0) continue;
    out.push_back({static_cast<int>(level), seconds, std::string(line.substr(tab2 + 1))});
  }
  std::stable_sort(out.begin(), out.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  if (out.size() > kRunsKept) out.resize(kRunsKept);
  return out;
}

std::string formatRuns(const std::vector<Run>& runs) {
  std::string out;
  char seconds[32];
  for (const Run& r : runs) {
    std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(r.seconds));
    out += std::to_string(r.level) + '\t' + seconds + '\t' + r.name + '\n';
  }
  return out;
}

std::vector<Run> withRun(std::vector<Run> runs, Run run) {
  for (char& c : run.name)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  // After the runs of the same time already kept, so an equal time does not push an older run out.
  auto at = std::upper_bound(runs.begin(), runs.end(), run.seconds,
                             [](float s, const Run& r) { return s < r.seconds; });
  runs.insert(at, std::move(run));
  if (runs.size() > kRunsKept) runs.resize(kRunsKept);
  return runs;
}

std::string formatTime(float seconds) {
  const long tenths = std::lround(std::max(0.0f, seconds) * 10.0f);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, (tenths / 10) % 60, tenths % 10);
  return text;
}

}  // namespace mr::levels
