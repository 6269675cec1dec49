// The headless runner's "ads" section and step, and where analytics goes in a headless run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/runner/runner.h"
#include "platform/ads/simulated_ads.h"
#include "platform/analytics/analytics.h"
#include "tests/support/empty_scenes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/trace_query.h"

namespace mr::runner {
namespace {

namespace fs = std::filesystem;

// Drives the headless runner end to end: each test writes a JSON script to a scratch folder, runs
// it through a real Runner, and judges it by the exit code and the trace lines. The "game" step
// added here calls the advert and analytics services as game code would, while the built-in "ads"
// step and section steer the simulated network. Advert handles made by one step are kept in the
// harness so that a later step can show them. The trace is read back from the runner, so the
// counting helpers work only after run() has created one.
struct RunnerHarness {
  // Members are initialised before this body in declaration order, so the scratch folder and its
  // path are ready when the scenes are made under "assets".
  RunnerHarness() { scenes = std::make_unique<test::EmptyScenes>(dir / "assets"); }
  // The body of a destructor runs before members are destroyed, so the scenes go while the runner
  // still exists.
  ~RunnerHarness() { scenes.reset(); }

  // Runs `script` with a "game" step standing in for the game's ad manager:
  // "init", "interstitial" (create and load), "show", "banner" (create and load), "report".
  int run(const json& script, bool fresh = true) {
    const fs::path file = dir / "script.json";
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before load() reads it.
    std::ofstream(file) << script.dump();
    Options o;
    o.script = file;
    o.trace = dir / "trace.jsonl";
    o.fresh = fresh;
    // Only a run that is not fresh gets a save folder; a fresh one leaves saveDir at its default,
    // which the analytics test relies on.
    if (!fresh) o.saveDir = dir / "save";
    runner = std::make_unique<Runner>(o, err);
    // The step captures the harness itself, so the harness has to stay where it is for as long as
    // the runner can run steps.
    runner->addStep("game", "WHAT  an advert call as the game makes it", [this](Runner& r, const json& v) {
      // The service is looked up from the runner at each step and not kept, because a "restart"
      // step may come between two calls.
      AdService& ads = AdService::of(r.app());
      const std::string what = v.get<std::string>();
      if (what == "init") {
        // The completion is ignored on purpose: tests read the outcome from the "initialized" line
        // in the trace.
        ads.initialize([](const AdInitStatus&) {});
      } else if (what == "interstitial") {
        // A second "interstitial" step replaces the handle and so lets go of the earlier advert.
        interstitial = ads.createInterstitial(AdService::kTestInterstitialUnit);
        interstitial->load(AdRequest{}.addKeyword("game"));
      } else if (what == "show") {
        // Uses the handle stored by an "interstitial" step, so a script must have one before
        // "show".
        interstitial->show();
      } else if (what == "banner") {
        banner = ads.createBanner(AdService::kTestBannerUnit, AdSize::smartBanner(), AdPosition::Top);
        banner->load({});
      } else if (what == "report") {
        AnalyticsService& a = AnalyticsService::of(r.app());
        a.customEvent("GamePlay", {{"LevelRestarted", " = 7"}});
        a.flush();
      }
    });
    // 2 means the script did not load; any other value is the runner's own result, so a test can
    // tell the two apart.
    if (!runner->load()) return 2;
    return runner->run();
  }

  // The trace lines of `type` whose fields include `with`.
  std::size_t count(const std::string& type, const json& with = json::object()) const {
    return test::countLines(runner->traceLines(), type, with);
  }
  std::string failure() const { return test::firstFailure(runner->traceLines()); }

  // Order matters below: the path comes from the scratch folder, and the error stream is declared
  // before the runner that is given it, so it is destroyed after the runner.
  test::ScratchDir scratch;
  fs::path dir = scratch.path();
  std::unique_ptr<test::EmptyScenes> scenes;
  std::ostringstream err;
  std::unique_ptr<Runner> runner;
  // Holding the adverts here keeps them alive between steps, since an advert that nobody holds
  // raises no more events.
  std::shared_ptr<InterstitialAd> interstitial;
  std::shared_ptr<BannerAd> banner;
};

// With show_seconds at 1, the check 0.5 s after the show must find no "closed" line, and the one
// after a further 0.6 s, at 1.1 s, must find it.
TEST(AdsStepsTest, TheSectionSetsTheNetworkAndTheStepChangesIt) {
  RunnerHarness h;
  json script = {
      {"ads", {{"fill", 0}, {"fail_load_message", "nothing today"}, {"load_seconds", 0.2}}},
      {"steps",
       {{{"game", "interstitial"}},
        {{"seconds", 0.2}},
        {{"expect",
          {{"trace", {{"type", "ad_event"}, {"event", "failed_to_load"}, {"message", "nothing today"}}}}}},
        {{"ads", {{"fill", 1}, {"show_seconds", 1}}}},
        {{"game", "interstitial"}},
        {{"seconds", 0.2}},
        {{"expect", {{"trace", {{"type", "ad_event"}, {"event", "loaded"}}}}}},
        {{"game", "show"}},
        {{"seconds", 0.5}},
        {{"expect", {{"not", {{"trace", {{"type", "ad_event"}, {"event", "closed"}}}}}}}},
        {{"seconds", 0.6}},
        {{"expect", {{"trace", {{"type", "ad_event"}, {"event", "closed"}}}}}}}},
  };
  ASSERT_EQ(h.run(script), 0) << h.err.str();
  // Two loads are expected because the refused one is traced as a call just like the filled one.
  EXPECT_EQ(h.count("ad", {{"call", "load"},
                           {"ad", "interstitial"},
                           {"request", {{"keywords", {"game"}}, {"extras", json::object()}}}}),
            2u);
  EXPECT_EQ(h.count("ad_event", {{"event", "opened"}}), 1u);
}

// The section says fill 0 and a step raises it to 1 before the restart. If the restart went back
// to the section's value, the last load would fail and no "loaded" line would appear.
TEST(AdsStepsTest, ARestartKeepsWhatTheStepsSetAndTheNetworkState) {
  RunnerHarness h;
  json script = {
      {"ads", {{"fill", 0}}},
      {"start", {{"network", "none"}}},
      {"steps",
       {{{"game", "init"}},
        {{"frames", 1}},
        {{"ads", {{"fill", 1}}}},
        {{"restart", json::object()}},
        {{"network", "local"}},
        {{"game", "init"}},
        {{"game", "interstitial"}},
        {{"seconds", 1}}}},
  };
  ASSERT_EQ(h.run(script), 0) << h.err.str();
  // Both start-ups are counted in one trace: the one before the restart is offline, the one after
  // "network local" is ready.
  EXPECT_EQ(h.count("ad_event", {{"event", "initialized"}, {"ready", false}}), 1u);
  EXPECT_EQ(h.count("ad_event", {{"event", "initialized"}, {"ready", true}}), 1u);
  EXPECT_EQ(h.count("ad_event", {{"event", "loaded"}}), 1u);
}

TEST(AdsStepsTest, AClickOnTheBannerOpensItsPage) {
  RunnerHarness h;
  json script = {
      {"steps", {{{"game", "banner"}}, {{"seconds", 1}}, {{"ads", {{"click", "banner"}}}}, {{"frames", 1}}}}};
  ASSERT_EQ(h.run(script), 0) << h.err.str();
  // The click itself is only a request; the one frame after it delivers both events.
  EXPECT_EQ(h.count("ad_event", {{"ad", "banner"}, {"event", "opened"}}), 1u);
  EXPECT_EQ(h.count("ad_event", {{"ad", "banner"}, {"event", "left_application"}}), 1u);
}

// Each script must end with 1, not the 2 of a failed load(), so even a bad "ads" section is
// reported as a failure of the run.
TEST(AdsStepsTest, BadValuesStopTheRunWithTheReason) {
  const struct {
    const char* name;
    json script;
    const char* reason;
  } cases[] = {
      {"fill out of range",
       {{"ads", {{"fill", 2}}}, {"steps", json::array()}},
       "fill must be a number from 0 to 1"},
      {"unknown section key",
       {{"ads", {{"colour", 1}}}, {"steps", json::array()}},
       "ads/colour: unknown key"},
      {"click in the section",
       {{"ads", {{"click", "banner"}}}, {"steps", json::array()}},
       "ads/click: unknown key"},
      {"flag not a bool", {{"steps", {{{"ads", {{"skip", "yes"}}}}}}}, "ads/skip: expected true or false"},
      {"seconds not a number",
       {{"steps", {{{"ads", {{"load_seconds", "1"}}}}}}},
       "expected a number of seconds"},
      {"negative seconds", {{"steps", {{{"ads", {{"show_seconds", -1}}}}}}}, "show_seconds must be"},
      {"step not an object", {{"steps", {{{"ads", 3}}}}}, "expected an object of advert settings"},
      {"click with nothing up",
       {{"steps", {{{"ads", {{"click", "interstitial"}}}}}}},
       "no interstitial is up"},
      {"click on what",
       {{"steps", {{{"ads", {{"click", "rewarded"}}}}}}},
       "expected \"banner\" or \"interstitial\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerHarness h;
    EXPECT_EQ(h.run(c.script), 1);
    // Only part of the message is compared, so the text around the reason may change.
    EXPECT_NE(h.failure().find(c.reason), std::string::npos) << h.failure();
  }
}

TEST(AdsStepsTest, AnalyticsGoesToTheSaveFolderAndNowhereWhenFresh) {
  {
    // Each block has its own harness and so its own scratch folder; files from the first run
    // cannot affect the second.
    RunnerHarness h;
    ASSERT_EQ(h.run({{"steps", {{{"game", "report"}}}}}, /*fresh=*/false), 0) << h.err.str();
    std::ifstream in(h.dir / "save" / "analytics.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(json::parse(line)["params"], json({{"LevelRestarted", " = 7"}}));
    EXPECT_EQ(h.count("analytics", {{"event", "GamePlay"}, {"params", {{"LevelRestarted", " = 7"}}}}), 1u);
    EXPECT_EQ(h.count("analytics_flush", {{"events", 1}}), 1u);
  }
  {
    RunnerHarness h;
    ASSERT_EQ(h.run({{"steps", {{{"game", "report"}}}}}, /*fresh=*/true), 0) << h.err.str();
    // The flush still reports its one event in a fresh run; the difference is only that nothing is
    // written to the save folder.
    EXPECT_EQ(h.count("analytics_flush", {{"events", 1}}), 1u);
    auto* a = h.runner->app().facility<AnalyticsService>();
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(fs::exists(h.dir / "save"));
  }
}

}  // namespace
}  // namespace mr::runner
