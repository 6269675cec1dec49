// Soak: 1,000 plays of level 1 in one headless run, as a player replaying it would, with the
// runner's trace written away. The resident memory is read every 100 plays; the counters give it
// at play 100 and play 1,000 and the growth in between, which should stay under 5 MB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/runner.h"
#include "tests/support/scratch_dir.h"

namespace mr {
namespace {

double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// One play of level 1: into the gameplay scene, the instruction panel confirmed, the car to the
// goal, the win sequence to its dialog.
std::string levelOnePlays(int plays) {
  const std::string play =
      R"({"set": {"game_manager": {"i_CurrentLevel": 1, "gamewin": false, "gameover": false}}},)"
      R"({"load": "Gameplay"}, {"frames": 1},)"
      R"({"call": {"object": "GamePlay", "component": "GameController", "method": "okbtn"}}, {"frames": 1},)"
      R"({"drive": {"object": "PlayerCar", "to": "wining", "speed": 20}},)"
      R"({"expect": {"game_manager": {"gamewin": true}}}, {"seconds": 5.5},)";
  std::string steps;
  for (int i = 1; i <= plays; ++i) {
    steps += play;
    if (i % 100 == 0) steps += R"({"sample_memory": )" + std::to_string(i) + "},";
  }
  steps.pop_back();
  return R"({"start": {"prefs": {"FIRSTTIME": 0}, "scene": "Gameplay", "level": 1}, "steps": [)" + steps +
         "]}";
}

void BM_SoakLevelOneThousandPlays(benchmark::State& state) {
  const test::ScratchDir scratch;
  const auto script = scratch.write("soak.json", levelOnePlays(1000));
  for (auto _ : state) {
    runner::Options options;
    options.script = script;
    options.trace = "/dev/null";
    options.fresh = true;
    std::ostringstream err;
    runner::Runner r(options, err);
    std::vector<std::pair<int, double>> samples;
    r.addStep("sample_memory", "N  note the resident memory after N plays",
              [&samples](runner::Runner&, const runner::json& v) {
                samples.emplace_back(v.get<int>(), residentMegabytes());
              });
    if (!r.load() || r.run() != 0) {
      state.SkipWithError(("the soak script failed: " + err.str()).c_str());
      break;
    }
    for (const auto& [plays, mb] : samples)
      std::fprintf(stderr, "soak: after %4d plays: %.1f MB resident\n", plays, mb);
    if (samples.size() == 10) {
      state.counters["rss_at_100_MB"] = samples.front().second;
      state.counters["rss_at_1000_MB"] = samples.back().second;
      state.counters["growth_MB"] = samples.back().second - samples.front().second;
    }
    state.counters["trace_lines"] = static_cast<double>(r.traceLineCount());
  }
}
BENCHMARK(BM_SoakLevelOneThousandPlays)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mr
