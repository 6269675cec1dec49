// The runner's side of the advertising and analytics services.
//
// Adverts: the script's top-level "ads" section sets the simulated advert network when the app
// launches, and the step {"ads": {...}} changes it during the run. Keys: "fill" (0 to 1),
// "load_seconds", "show_seconds", "fail_show", "skip", "fail_load_message", "hold_game" (the game
// stands still while a full-screen advert is up; on in a game played without a script); the step also takes
// "click": "banner" | "interstitial", the player tapping the advert on screen. The network is the
// world outside the game, so a restart keeps what the steps last set.
//
// Analytics: events go to analytics.jsonl in the save folder (--save-dir, else the store's default
// folder); with --fresh nothing is written and the events are only traced.
#include <memory>
#include <optional>
#include <string>

#include "app/runner/runner.h"
#include "platform/ads/simulated_ads.h"
#include "platform/analytics/json_lines_analytics.h"
#include "platform/store/store.h"

namespace mr::runner {

namespace {

std::string shown(const json& j) {
  std::string s = j.dump();
  return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

// Applies the keys of `v` to `s`; `where` names the place for error messages. A step may also ask
// for a tap on an advert, returned in `click`.
void applyAdsKeys(const json& v, SimulatedAdSettings& s, const std::string& where, bool step,
                  std::optional<AdKind>* click) {
  if (!v.is_object()) throw StepError(where + ": expected an object of advert settings, got " + shown(v));
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& k = it.key();
    const json& x = it.value();
    const std::string at = where + "/" + k + ": ";
    auto number = [&](double& out, const char* what) {
      if (!x.is_number()) throw StepError(at + "expected " + what + ", got " + shown(x));
      out = x.get<double>();
    };
    auto flag = [&](bool& out) {
      if (!x.is_boolean()) throw StepError(at + "expected true or false, got " + shown(x));
      out = x.get<bool>();
    };
    if (k == "fill") {
      number(s.fill, "a number from 0 to 1");
    } else if (k == "load_seconds") {
      number(s.loadSeconds, "a number of seconds");
    } else if (k == "show_seconds") {
      number(s.showSeconds, "a number of seconds");
    } else if (k == "fail_show") {
      flag(s.failShow);
    } else if (k == "skip") {
      flag(s.skip);
    } else if (k == "hold_game") {
      flag(s.holdGame);
    } else if (k == "fail_load_message") {
      if (!x.is_string()) throw StepError(at + "expected a text, got " + shown(x));
      s.failLoadMessage = x.get<std::string>();
    } else if (step && k == "click") {
      if (x == "banner")
        *click = AdKind::Banner;
      else if (x == "interstitial")
        *click = AdKind::Interstitial;
      else
        throw StepError(at + "expected \"banner\" or \"interstitial\", got " + shown(x));
    } else {
      throw StepError(at +
                      "unknown key (expected fill, load_seconds, show_seconds, fail_show, skip, hold_game" +
                      (step ? ", fail_load_message or click)" : " or fail_load_message)"));
    }
  }
  const std::string problem = s.check();
  if (!problem.empty()) throw StepError(where + ": " + problem);
}

SimulatedAdService& simulatedAds(Runner& r) {
  auto* sim = dynamic_cast<SimulatedAdService*>(&AdService::of(r.app()));
  if (!sim) throw StepError("ads: the app's advertising service is not the simulated one");
  return *sim;
}

}  // namespace

void registerAdsSteps(Runner& runner) {
  // What the network was last set to, carried across restarts (this runner's own state).
  auto current = std::make_shared<std::optional<SimulatedAdSettings>>();

  runner.addLaunchHook([current](Runner& r, App& app) {
    if (!*current) {
      SimulatedAdSettings s;
      s.holdGame = r.options().script.empty();  // a player's game stands still under an advert
      if (r.script().contains("ads")) applyAdsKeys(r.script()["ads"], s, "ads", false, nullptr);
      *current = s;
    }
    AdService::install(app, std::make_unique<SimulatedAdService>(app, **current, r.options().seed));

    JsonLinesAnalyticsConfig analytics;
    if (!r.options().fresh)
      analytics.file =
          (r.options().saveDir ? *r.options().saveDir : Store::defaultDir()) / JsonLinesAnalytics::kFileName;
    AnalyticsService::install(app, std::make_unique<JsonLinesAnalytics>(app, analytics));
  });

  runner.addStep("ads",
                 "{\"fill\": F, \"load_seconds\": S, ..., \"click\": \"banner\" or \"interstitial\"}  the "
                 "advert network",
                 [current](Runner& r, const json& v) {
                   SimulatedAdService& ads = simulatedAds(r);
                   SimulatedAdSettings s = ads.settings();
                   std::optional<AdKind> click;
                   applyAdsKeys(v, s, "ads", true, &click);
                   std::string error;
                   if (!ads.setSettings(s, error)) throw StepError("ads: " + error);
                   *current = s;
                   if (click && !ads.click(*click, error)) throw StepError("ads: click: " + error);
                 });
}

}  // namespace mr::runner
