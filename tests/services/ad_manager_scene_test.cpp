// The ad manager and the consent screen in the main menu, run headless through the game binary:
// the order in which the service hears of consent and start-up, the real-time retry, the banner on
// screen and the one manager kept when the menu loads again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/run_binary.h"

namespace mr {
namespace {

using nlohmann::json;

test::RunResult run(const std::string& start, const std::string& steps) {
  test::ScratchDir dir;
  return test::runScript(dir, R"({"start": )" + start + R"(, "steps": [)" + steps + "]}");
}

// Indexes of the trace lines of `type` whose fields include `with`.
std::vector<std::size_t> find(const test::RunResult& r, const std::string& type,
                              const json& with = json::object()) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < r.trace.size(); ++i) {
    const json& l = r.trace[i];
    if (l["type"] != type) continue;
    bool all = true;
    for (auto it = with.begin(); it != with.end() && all; ++it)
      all = l.contains(it.key()) && l[it.key()] == it.value();
    if (all) out.push_back(i);
  }
  return out;
}

TEST(AdManagerSceneTest, ConsentReachesTheServiceBeforeEachStart) {
  // On the first launch the main menu starts the adverts before the player has answered; the
  // answer is stored and passed on at once (the service is already starting), and passed on again
  // before every later start.
  auto r =
      run("{}", R"({"frames": 1}, {"press": "AcceptBtn"}, {"seconds": 1}, {"restart": {}}, {"seconds": 1})");
  ASSERT_EQ(r.status, 0) << r.err;
  auto consent = find(r, "ad", {{"call", "set_consent"}, {"consent", true}});
  auto init = find(r, "ad", {{"call", "initialize"}});
  auto answered = find(r, "prefs", {{"key", "ConsentSet"}});
  ASSERT_EQ(consent.size(), 2u);
  ASSERT_EQ(init.size(), 2u);
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_LT(init[0], answered[0]);
  EXPECT_LT(answered[0], consent[0]);
  EXPECT_EQ(r.trace[consent[0]]["frame"], r.trace[answered[0]]["frame"]) << "in the frame of the press";
  EXPECT_LT(consent[1], init[1]);
  // Asked once: the answer is written on the first launch only.
  EXPECT_EQ(find(r, "prefs", {{"key", "ConsentSet"}}).size(), 1u);
}

TEST(AdManagerSceneTest, OfflineStartRetriesOnRealSecondsAndStartsOnce) {
  auto r = run(R"({"network": "none", "prefs": {"ConsentSet": 0}})",
               R"({"frames": 1}, {"call": {"component": "MobAdsNetwork", "method": "InitializeAds"}},
                  {"seconds": 7}, {"network": "local"}, {"seconds": 5})");
  ASSERT_EQ(r.status, 0) << r.err;
  auto init = find(r, "ad", {{"call", "initialize"}});
  ASSERT_EQ(init.size(), 1u);
  // The consent screen asked on the first frame: retries near 5 s (still offline) and 10 s, each
  // a frame or two late as a frame ends after its time.
  const double at = r.trace[init[0]]["rt"].get<double>();
  EXPECT_GE(at, 10.0);
  EXPECT_LT(at, 10.0 + 4.0 / 30.0);
  for (const char* kind : {"interstitial", "banner", "rewarded"}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(find(r, "ad", {{"call", "create"}, {"ad", kind}}).size(), 1u);
    EXPECT_EQ(find(r, "ad",
                   {{"call", "load"},
                    {"ad", kind},
                    {"request", {{"keywords", {"game"}}, {"extras", {{"npa", "1"}}}}}})
                  .size(),
              1u);
  }
  EXPECT_TRUE(find(r, "log", {{"level", "error"}}).empty());
}

TEST(AdManagerSceneTest, AHiddenBannerIsNotOnScreenOnceLoaded) {
  auto r = run(R"({"prefs": {"ConsentSet": 1}})",
               R"({"call": {"component": "MobAdsNetwork", "method": "HideBanner"}}, {"seconds": 1},
                  {"ads": {"click": "banner"}})");
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(find(r, "step_failed").size(), 1u);
  EXPECT_NE(r.trace[find(r, "step_failed")[0]]["reason"].get<std::string>().find("no banner is on screen"),
            std::string::npos);
  EXPECT_EQ(find(r, "ad_event", {{"ad", "banner"}, {"event", "loaded"}}).size(), 1u);
}

TEST(AdManagerSceneTest, TheMenuLoadedAgainKeepsTheFirstManager) {
  auto r = run(R"({"prefs": {"ConsentSet": 1}})",
               R"({"seconds": 1}, {"load": 0}, {"frames": 2}, {"dump": "scene"})");
  ASSERT_EQ(r.status, 0) << r.err;
  auto dumps = find(r, "dump", {{"what", "scene"}});
  ASSERT_EQ(dumps.size(), 1u);
  const json& data = r.trace[dumps[0]]["data"];
  auto count = [](const json& names, const std::string& name) {
    return std::count(names.begin(), names.end(), json(name));
  };
  EXPECT_EQ(count(data[0]["objects"], "MobAdsNetwork"), 0) << "the copy that came with the menu is gone";
  EXPECT_EQ(count(data[1]["objects"], "MobAdsNetwork"), 1);
  EXPECT_EQ(count(data[0]["objects"], "ConcentAndPolicy"), 1);
  EXPECT_EQ(find(r, "scene", {{"index", 0}}).size(), 2u);
  EXPECT_EQ(find(r, "ad", {{"call", "initialize"}}).size(), 1u)
      << "the reloaded consent screen finds it started";
  EXPECT_EQ(find(r, "log", {{"text", "Package Name IS :com.example.milkrun"}}).size(), 1u);
}

}  // namespace
}  // namespace mr
