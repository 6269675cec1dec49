// The ad manager against the simulated advertising service: start-up and its real-time retry,
// consent in every request, the banner's remembered state, the interstitial rotation, the rewarded
// flow with the caller's actions, the handlers' log lines and the one manager kept across loads.
#include "services/mob_ads_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ads/simulated_ads.h"
#include "services/consent.h"
#include "services/services_types.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// The string stored under the key, or an empty string when the field is missing or holds another
// type, so a comparison with a wrong or absent field fails instead of throwing.
std::string text(const Notice& n, std::string_view key) {
  for (const auto& [k, v] : n.fields)
    if (k == key && v.isString()) return v.asString();
  return {};
}

// Points into the notice and must not outlive it; null when no field has the key. Unlike text() it
// serves values of every type, such as the request map or the consent flag.
const Value* field(const Notice& n, std::string_view key) {
  for (const auto& [k, v] : n.fields)
    if (k == key) return &v;
  return nullptr;
}

// An app with the simulated service and what it noticed; a table case builds one of its own.
struct AdHarness {
  AdHarness() {
    // The handler captures this harness by address, so a harness has to stay where it was built.
    // Notices of other types are dropped, which keeps the positions in the trace meaningful.
    t.app->notices().subscribe([this](const Notice& n) {
      if (n.type == "ad" || n.type == "ad_event" || n.type == "log" || n.type == "open_url") {
        // Both vectors grow together, so the same index gives a notice and the real time it was
        // seen at. The retry tests depend on that pairing.
        trace.push_back(n);
        realTimes.push_back(t.app->time().realTime());
      }
    });
  }

  // Puts the simulated service in place with `s`; without a call the defaults are used.
  SimulatedAdService& service(SimulatedAdSettings s = {}) {
    // The app takes the ownership, so the plain pointer is taken before the move; it is how the
    // tests later read adverts and change settings.
    auto owned = std::make_unique<SimulatedAdService>(*t.app, s, 3);
    ads = owned.get();
    EXPECT_TRUE(AdService::install(*t.app, std::move(owned)));
    return *ads;
  }

  // A manager on its own object; `setup` sets its fields before it wakes, as a scene file would.
  MobAdsNetwork& manager(const std::function<void(MobAdsNetwork&)>& setup = {}) {
    // A test that wants its own settings must call service() first, because otherwise the default
    // service is installed here.
    if (!ads) service();
    // The object is created inactive so that adding the component does not wake it; setup can then
    // fill in unit lists and flags, and setActive(true) wakes it with those values.
    GameObject& o = t.world().create("MobAdsNetwork", nullptr, false);
    MobAdsNetwork& m = o.addComponent<MobAdsNetwork>();
    if (setup) setup(m);
    o.setActive(true);
    return m;
  }

  // A manager that has started and whose first adverts have loaded.
  MobAdsNetwork& started(const std::function<void(MobAdsNetwork&)>& setup = {}) {
    MobAdsNetwork& m = manager(setup);
    m.InitializeAds();
    // One second covers the start-up answer, which comes in a later frame, and the 0.5 s a load
    // takes. With a fill of 0 the same second covers the failure answers instead.
    t.seconds(1);
    EXPECT_TRUE(m.initialized);
    return m;
  }

  // The "ad" lines with that call (and that advert kind when given).
  std::vector<const Notice*> calls(std::string_view call, std::string_view advert = {}) const {
    // The pointers lead into the trace, which moves its elements when it grows. Use them before
    // any further call or frame that could add a notice, and ask again afterwards.
    std::vector<const Notice*> out;
    for (const Notice& n : trace)
      if (n.type == "ad" && text(n, "call") == call && (advert.empty() || text(n, "ad") == advert))
        out.push_back(&n);
    return out;
  }
  std::vector<std::string> loadedUnits(std::string_view advert) const {
    std::vector<std::string> out;
    for (const Notice* n : calls("load", advert)) out.push_back(text(*n, "unit"));
    return out;
  }
  // Everything in the order it happened: "call advert" for calls, "event advert" for events, the
  // text for log lines.
  std::vector<std::string> story() const {
    // A call without an advert keeps the space after its name, which is why the tests look for
    // "initialize " and "set_consent ". Opened links add no entry, so a position here is not
    // always a position in the trace.
    std::vector<std::string> out;
    for (const Notice& n : trace) {
      if (n.type == "ad") out.push_back(text(n, "call") + " " + text(n, "ad"));
      if (n.type == "ad_event") out.push_back(text(n, "event") + " " + text(n, "ad"));
      if (n.type == "log") out.push_back(text(n, "text"));
    }
    return out;
  }
  std::size_t indexOf(const std::string& entry, std::size_t from = 0) const {
    auto s = story();
    // The start is clamped to the length, so searching from npos finds nothing instead of running
    // past the end.
    auto it = std::find(s.begin() + static_cast<std::ptrdiff_t>(std::min(from, s.size())), s.end(), entry);
    return it == s.end() ? std::string::npos : static_cast<std::size_t>(it - s.begin());
  }
  std::size_t logCount(const std::string& line) const {
    auto s = story();
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), line));
  }
  SimulatedAdInfo advert(AdKind kind) const {
    SimulatedAdInfo last;
    // The list also holds destroyed adverts, so the last match is kept: after a reload that is the
    // replacement. With no match the result is a default-made value.
    for (const SimulatedAdInfo& a : ads->adverts())
      if (a.kind == kind) last = a;
    return last;
  }

  test::TestApp t{registerServiceTypes};
  std::vector<Notice> trace;
  std::vector<double> realTimes;
  // Not owned, and null until service() has run; advert() needs it set.
  SimulatedAdService* ads = nullptr;
};

struct AdManagerTest : ::testing::Test, AdHarness {};

TEST(AdManagerRequestsTest, EveryRequestIsNonPersonalisedUnlessConsentIsStoredAsOne) {
  struct Case {
    const char* name;
    std::optional<int> consent;
    bool npa;
  };
  // Only a stored 1 counts as consent. The 2 shows that the test is for that value and not for
  // anything other than zero.
  const Case cases[] = {
      {"absent", std::nullopt, true}, {"declined", 0, true}, {"accepted", 1, false}, {"odd value", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdHarness f;
    // Stored before the manager exists, so the answer is already there when start-up passes it on.
    if (c.consent) f.t.app->store().setInt("ConsentSet", *c.consent);
    MobAdsNetwork& m = f.started();
    m.ShowInterstitial();  // shown, closed, and the next unit requested
    m.loadBanner();
    // Three seconds hold the 2 s the interstitial is up and the 0.5 s load that follows its
    // closing.
    f.t.seconds(3);
    auto loads = f.calls("load");
    ASSERT_EQ(loads.size(), 5u);  // one of each at start-up, the next interstitial, the new banner
    for (const Notice* n : loads) {
      EXPECT_EQ(*field(*n, "request")->find("keywords"), Value(Value::List{"game"}));
      EXPECT_EQ(*field(*n, "request")->find("extras"),
                c.npa ? Value(Value::Map{{"npa", "1"}}) : Value(Value::Map{}));
    }
    // The mediation partner hears the stored answer before the service starts, and nothing when
    // there is none.
    auto consent = f.calls("set_consent");
    ASSERT_EQ(consent.size(), c.consent ? 1u : 0u);
    if (c.consent) {
      // The partner gets a plain yes or no: a stored 0 and a stored 2 are both passed on as false.
      EXPECT_EQ(*field(*consent[0], "consent"), Value(*c.consent == 1));
      EXPECT_LT(f.indexOf("set_consent "), f.indexOf("initialize "));
    }
  }
}

TEST_F(AdManagerTest, StartUpLoadsOneOfEachAndSetsTheFullScreenPause) {
  MobAdsNetwork& m = started();
  // No unit lists were set, so these are the manager's defaults, the test units of the service.
  EXPECT_EQ(loadedUnits("interstitial"), std::vector<std::string>{AdService::kTestInterstitialUnit});
  EXPECT_EQ(loadedUnits("banner"), std::vector<std::string>{AdService::kTestBannerUnit});
  EXPECT_EQ(loadedUnits("rewarded"), std::vector<std::string>{AdService::kTestRewardedUnit});
  EXPECT_EQ(m.interstitialCounter, 0);
  EXPECT_TRUE(ads->pausesAppDuringFullScreenAds());
  ASSERT_EQ(calls("create", "banner").size(), 1u);
  EXPECT_EQ(text(*calls("create", "banner")[0], "size"), "smart");
  EXPECT_EQ(text(*calls("create", "banner")[0], "position"), "top");

  // Started once: later calls, from the consent screen or the menu, change nothing.
  m.InitializeAds();
  m.InitializeAds();
  t.seconds(1);
  EXPECT_EQ(calls("initialize").size(), 1u);
  // One interstitial, one banner and one rewarded advert; a repeated start-up would have raised
  // this to six.
  EXPECT_EQ(calls("create").size(), 3u);
}

TEST_F(AdManagerTest, TheServiceAnswersOnTheMainLoopInALaterFrame) {
  std::vector<std::thread::id> handlerThreads;
  t.app->log().addSink([&](LogLevel, std::string_view line) {
    // Only handler lines with this ending are caught. Failure lines go on with a message after it
    // and do not match, so the count below stands for three successful loads.
    if (line.ends_with("event received")) handlerThreads.push_back(std::this_thread::get_id());
  });
  MobAdsNetwork& m = manager();
  m.InitializeAds();
  EXPECT_FALSE(m.initialized) << "the start-up answer waits for the next frame";
  t.frames(1);
  EXPECT_TRUE(m.initialized);
  t.seconds(1);
  ASSERT_EQ(handlerThreads.size(), 3u);  // interstitial, banner and rewarded loaded
  // The manager touches game objects from its handlers, so each answer has to arrive on the thread
  // that runs the frames.
  for (const std::thread::id& id : handlerThreads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(AdManagerTest, TwoCallsBeforeTheServiceAnswersStartItOnce) {
  MobAdsNetwork& m = manager();
  m.InitializeAds();
  // No frame has run since the first call, so initialized is still false here and cannot be what
  // stops the second start.
  m.InitializeAds();
  t.seconds(1);
  EXPECT_EQ(calls("initialize").size(), 1u);
  EXPECT_EQ(calls("create", "interstitial").size(), 1u);
  EXPECT_EQ(calls("create", "rewarded").size(), 1u);
}

TEST_F(AdManagerTest, OfflineItRetriesEveryFiveRealSecondsOneRetryAtATimeEvenFrozen) {
  t.app->device().setReachability(Reachability::None);
  MobAdsNetwork& m = manager();
  // At scale 0 game time stands still, so a retry that waited in scaled time would never come.
  t.app->time().setTimeScale(0);  // a paused game
  m.InitializeAds();
  m.InitializeAds();
  EXPECT_TRUE(m.initializedCalled);
  EXPECT_EQ(t.world().runningSequenceCount(), 1u) << "two calls while offline wait for one retry";
  // Seven seconds pass the first retry at 5 s, which finds no network and waits again, and stop
  // short of the second at 10 s.
  t.seconds(7);
  EXPECT_TRUE(calls("initialize").empty());
  EXPECT_FALSE(t.logged(LogLevel::Error, "")) << "being offline is no error";
  EXPECT_EQ(t.world().runningSequenceCount(), 1u) << "the retry at 5 s waits for the next one at 10 s";

  t.app->device().setReachability(Reachability::Carrier);
  // This brings the clock to 11 s, just past the retry due at 10 s. Getting the network back does
  // not itself start the service; the waiting retry does.
  t.seconds(4);
  auto init = calls("initialize");
  ASSERT_EQ(init.size(), 1u);
  // The distance of the pointer from the start of the trace is the notice's index, which also
  // selects its time.
  const double at = realTimes[static_cast<std::size_t>(init[0] - trace.data())];
  EXPECT_GE(at, 10.0 - 1e-6);
  // The lower bound allows for rounding in the added frame steps, and the upper one for the retry
  // being noticed up to two thirtieths of a second, about 0.067 s, late.
  EXPECT_LT(at, 10.0 + 2.0 / 30.0);
  EXPECT_TRUE(m.initialized);
  EXPECT_FALSE(m.initializedCalled);
  EXPECT_EQ(calls("load", "interstitial").size(), 1u);
  EXPECT_EQ(calls("load", "banner").size(), 1u);
  EXPECT_EQ(calls("load", "rewarded").size(), 1u);
}

TEST_F(AdManagerTest, AServiceThatCouldNotStartIsAskedAgainLater) {
  MobAdsNetwork& m = manager();
  m.InitializeAds();                                    // reachable now ...
  t.app->device().setReachability(Reachability::None);  // ... but not when the service answers
  t.frames(1);
  EXPECT_FALSE(m.initialized);
  // Still set after the failed answer, because a retry is pending; in the offline test it is
  // cleared once start-up has succeeded.
  EXPECT_TRUE(m.initializedCalled);
  t.app->device().setReachability(Reachability::Local);
  t.seconds(6);
  EXPECT_TRUE(m.initialized);
  // The failed attempt and the one after 5 s. Adverts are created only after a successful answer,
  // hence the single interstitial below.
  EXPECT_EQ(calls("initialize").size(), 2u);
  EXPECT_EQ(calls("create", "interstitial").size(), 1u);
}

TEST_F(AdManagerTest, InterstitialUnitsAreUsedInTurnAndAShowWithNothingLoadedAdvances) {
  MobAdsNetwork& m = started([](MobAdsNetwork& a) { a.InterstitialIds = {"u0", "u1", "u2"}; });
  for (int i = 0; i < 4; ++i) {
    m.ShowInterstitial();  // up for 2 s, then closed and the next unit requested
    t.seconds(3);
  }
  // Start-up loads u0 and each of the four closings loads the next: u1, u2, then round to u0 and
  // u1.
  EXPECT_EQ(loadedUnits("interstitial"), (std::vector<std::string>{"u0", "u1", "u2", "u0", "u1"}));
  EXPECT_EQ(calls("show", "interstitial").size(), 4u);
  // The counter is the index of the unit loaded last, here u1, and not the number of shows.
  EXPECT_EQ(m.interstitialCounter, 1);

  // Shown and closed; while the next unit is still loading, a show shows nothing and the request
  // in flight gives way to the unit after it.
  m.ShowInterstitial();
  // The advert closes at 2 s and u2 is requested then; at 2.1 s that load has about 0.4 s left to
  // run.
  t.seconds(2.1);
  EXPECT_EQ(loadedUnits("interstitial").back(), "u2");
  m.ShowInterstitial();
  EXPECT_EQ(calls("show", "interstitial").size(), 5u);
  // Five adverts that were shown and replaced, plus the u2 request that was dropped while still
  // loading.
  EXPECT_EQ(calls("destroy", "interstitial").size(), 6u);
  EXPECT_EQ(loadedUnits("interstitial"),
            (std::vector<std::string>{"u0", "u1", "u2", "u0", "u1", "u2", "u0"}));
}

TEST_F(AdManagerTest, AShowWhileAnInterstitialIsUpLeavesItUpUntilItCloses) {
  MobAdsNetwork& m = started([](MobAdsNetwork& a) { a.InterstitialIds = {"u0", "u1"}; });
  m.ShowInterstitial();
  t.frames(1);
  // An advert on screen is no longer one waiting to be shown. Treating this like a show with
  // nothing loaded would destroy it under the player and skip a unit.
  m.ShowInterstitial();  // a double tap, or a result and a loading screen one after the other
  t.seconds(1);
  m.ShowInterstitial();
  EXPECT_EQ(calls("show", "interstitial").size(), 1u);
  EXPECT_TRUE(calls("destroy", "interstitial").empty());
  EXPECT_TRUE(advert(AdKind::Interstitial).showing);
  // Together with the second before it this passes the 2 s mark, so the advert has closed and u1
  // has been requested once; the two ignored shows did not move the rotation.
  t.seconds(1.5);
  EXPECT_EQ(logCount("HandleInterstitialClosed event received"), 1u);
  EXPECT_EQ(loadedUnits("interstitial"), (std::vector<std::string>{"u0", "u1"})) << "the rotation goes on";
  t.seconds(1);
  m.ShowInterstitial();  // the next one shows as usual
  EXPECT_EQ(calls("show", "interstitial").size(), 2u);
}

TEST_F(AdManagerTest, AFailedInterstitialWaitsForTheNextShowAndOfflineShowsAskForNothing) {
  SimulatedAdSettings s;
  // With a fill of 0 every load is answered with a failure.
  s.fill = 0;
  service(s);
  MobAdsNetwork& m = started([](MobAdsNetwork& a) { a.InterstitialIds = {"u0", "u1"}; });
  EXPECT_EQ(logCount("HandleInterstitialFailedToLoad event received with message: No fill"), 1u);
  t.seconds(3);
  EXPECT_EQ(loadedUnits("interstitial"), std::vector<std::string>{"u0"})
      << "no request of its own after a failure";
  // The show has nothing to put up, so it moves on to u1 and asks for that. This is the only way
  // out of a failed interstitial load, unlike the rewarded advert with its timed retry.
  m.ShowInterstitial();
  EXPECT_EQ(loadedUnits("interstitial"), (std::vector<std::string>{"u0", "u1"}));
  t.app->device().setReachability(Reachability::None);
  // Nothing is loaded here either, but without a network the manager neither asks again nor
  // advances to the next unit.
  m.ShowInterstitial();
  EXPECT_EQ(loadedUnits("interstitial"), (std::vector<std::string>{"u0", "u1"}));
}

TEST_F(AdManagerTest, AnEmptyUnitListLoadsNoInterstitialAndSaysSoOnce) {
  MobAdsNetwork& m = started([](MobAdsNetwork& a) { a.InterstitialIds.clear(); });
  m.ShowInterstitial();
  // An index beyond the end of an empty list must not be read or used to wrap round, since there
  // is no length to divide by.
  m.LoadInterstitial(2);
  m.ShowInterstitial();
  t.seconds(1);
  EXPECT_TRUE(calls("create", "interstitial").empty());
  std::size_t errors = 0;
  for (const LogLine& l : t.app->log().lines())
    if (l.level == LogLevel::Error && l.text.find("InterstitialIds is empty") != std::string::npos) ++errors;
  // One error for the whole run, however many of the calls above met the empty list; a show at
  // every level end would otherwise flood the log.
  EXPECT_EQ(errors, 1u);
  // The banner and the rewarded advert still work.
  EXPECT_EQ(calls("load", "banner").size(), 1u);
  EXPECT_EQ(calls("load", "rewarded").size(), 1u);
}

TEST_F(AdManagerTest, TheBannerKeepsTheStateTheGameAskedForWhenItFinishesLoading) {
  MobAdsNetwork& m = manager();
  m.InitializeAds();
  t.frames(1);  // started; the banner is loading
  // The hide comes between the request and its answer. It has to be remembered in statusOfBanner,
  // because a banner that finishes loading would otherwise appear over the game.
  m.HideBanner();
  t.seconds(1);
  EXPECT_TRUE(advert(AdKind::Banner).loaded);
  EXPECT_FALSE(advert(AdKind::Banner).showing) << "hidden before it loaded, hidden once loaded";
  EXPECT_EQ(m.statusOfBanner, BannerStatus::Hide);

  // A new banner after a hide stays hidden too.
  m.loadBanner();
  t.seconds(1);
  // loadBanner makes a new banner rather than refreshing the old one, so the remembered state must
  // be applied to an object that never received the hide itself.
  EXPECT_EQ(calls("create", "banner").size(), 2u);
  EXPECT_FALSE(advert(AdKind::Banner).showing);

  m.showBanner();
  EXPECT_TRUE(advert(AdKind::Banner).showing);
  m.loadBanner();
  t.seconds(1);
  EXPECT_TRUE(advert(AdKind::Banner).showing) << "shown last, shown when the next one loads";
}

TEST_F(AdManagerTest, BeforeStartUpTheBannerIsOnlyToldWhatToDoOnceTheServiceHasStarted) {
  MobAdsNetwork& m = manager();
  m.showBanner();  // the menu asks before anyone has started the service: one is loaded
  EXPECT_EQ(calls("load", "banner").size(), 1u);
  m.HideBanner();
  t.seconds(1);
  // The banner has had time to load by now, yet until start-up these two calls change only
  // statusOfBanner. That is why the trace holds neither a show nor a hide.
  m.showBanner();
  m.HideBanner();
  EXPECT_FALSE(m.initialized);
  EXPECT_EQ(m.statusOfBanner, BannerStatus::Hide);
  EXPECT_TRUE(calls("show", "banner").empty());
  EXPECT_TRUE(calls("hide", "banner").empty());

  // Start-up loads a fresh banner, which follows the last request; from then on they act.
  m.InitializeAds();
  t.seconds(1);
  // The one the early showBanner loaded and the fresh one from start-up.
  EXPECT_EQ(calls("create", "banner").size(), 2u);
  EXPECT_TRUE(advert(AdKind::Banner).loaded);
  EXPECT_FALSE(advert(AdKind::Banner).showing);
  m.showBanner();
  EXPECT_TRUE(advert(AdKind::Banner).showing);
  m.HideBanner();
  EXPECT_FALSE(advert(AdKind::Banner).showing);
}

TEST_F(AdManagerTest, BannerEventsWriteTheirLogLines) {
  MobAdsNetwork& m = started();
  ASSERT_TRUE(m.bannerView);
  std::string error;
  // A click makes the simulated banner open, leave the application and close again, so one call
  // reaches three handlers; the 3 s leave time for the closing.
  ASSERT_TRUE(ads->click(AdKind::Banner, error)) << error;
  t.seconds(3);
  EXPECT_EQ(logCount("HandleAdLoaded event received"), 1u);
  EXPECT_EQ(logCount("HandleAdOpened event received"), 1u);
  EXPECT_EQ(logCount("HandleAdLeftApplication event received"), 1u);
  EXPECT_EQ(logCount("HandleAdClosed event received"), 1u);

  // Starts from the settings in force, so that only the fill and the message change for the next
  // load.
  SimulatedAdSettings s = ads->settings();
  s.fill = 0;
  s.failLoadMessage = "nothing";
  ASSERT_TRUE(ads->setSettings(s, error));
  m.loadBanner();
  t.seconds(1);
  EXPECT_EQ(logCount("HandleFailedToReceiveAd event received with message: nothing"), 1u);
}

// The two close handlers have opposite orders, and anyone comparing logs relies on them: the
// interstitial writes its line and then loads, while the rewarded handler loads and then writes.
TEST_F(AdManagerTest,
       CloseHandlersLogFirstWhenTheyOnlyLoadTheNextInterstitialAndLastWhenTheyReloadARewarded) {
  MobAdsNetwork& m = started();
  m.ShowInterstitial();
  t.seconds(3);
  const std::size_t closed = indexOf("closed interstitial");
  ASSERT_NE(closed, std::string::npos);
  // Exactly the next entry, so nothing may be traced between the event and its log line. The
  // search starts at the event to skip anything earlier.
  EXPECT_EQ(indexOf("HandleInterstitialClosed event received", closed), closed + 1);
  EXPECT_LT(closed + 1, indexOf("create interstitial", closed));
  EXPECT_EQ(logCount("HandleInterstitialOpened event received"), 1u);

  m.ShowRewardedVideo();
  t.seconds(3);
  const std::size_t rewardedClosed = indexOf("closed rewarded");
  ASSERT_NE(rewardedClosed, std::string::npos);
  // Searched from the closing on, since the load made at start-up also reads "load rewarded".
  const std::size_t reload = indexOf("load rewarded", rewardedClosed);
  EXPECT_LT(reload, indexOf("RewardedAdClosed event received", rewardedClosed));
  EXPECT_EQ(logCount("RewardedAdOpening event received"), 1u);
}

TEST_F(AdManagerTest, ARewardedAdvertThatFailsToLoadIsAskedForAgainAfterAGrowingRealTimeWait) {
  SimulatedAdSettings s;
  s.fill = 0;
  s.failLoadMessage = "empty";
  service(s);
  // Leaves the rewarded advert as the only kind in use, so that the trace holds no other loads or
  // failures.
  MobAdsNetwork& m = manager([](MobAdsNetwork& a) {
    a.intersitialUsed = false;
    a.bannerUsed = false;
  });
  m.InitializeAds();
  t.frames(1);                    // started: the first rewarded load is on its way (0.5 s)
  t.app->time().setTimeScale(0);  // the waits count real time: a frozen game still retries
  t.seconds(200);
  // Real times of the loads; each answer comes 0.5 s after its load.
  std::vector<double> loads;
  for (std::size_t i = 0; i < trace.size(); ++i)
    if (trace[i].type == "ad" && text(trace[i], "call") == "load" && text(trace[i], "ad") == "rewarded")
      loads.push_back(realTimes[i]);
  // Each wait doubles until the cap: 64 becomes 60. The eight waits make 183 s and the eight
  // answers 4 s, so the ninth load falls near 187 s; a tenth, due near 247.5 s, lies beyond the
  // 200 s run.
  const std::vector<double> waits = {1, 2, 4, 8, 16, 32, 60, 60};
  ASSERT_EQ(loads.size(), waits.size() + 1);
  for (std::size_t k = 0; k < waits.size(); ++k)
    EXPECT_NEAR(loads[k + 1] - loads[k] - 0.5, waits[k], 0.1) << "retry " << k + 1;
  // Unlike a closing, a failed load writes its line first; the next request only comes after the
  // wait.
  const std::size_t failed = indexOf("failed_to_load rewarded");
  EXPECT_LT(indexOf("RewardedAdFailedToLoad event received with message: empty", failed),
            indexOf("load rewarded", failed + 1));
  // Each retry ends the advert it replaces: the game holds one.
  EXPECT_EQ(calls("destroy", "rewarded").size(), calls("create", "rewarded").size() - 1);
  int held = 0;
  // The comparison yields 0 or 1 for each advert, so the sum counts the rewarded ones that have
  // not been destroyed.
  for (const SimulatedAdInfo& a : ads->adverts()) held += a.kind == AdKind::Rewarded && !a.destroyed;
  EXPECT_EQ(held, 1);

  // Once one loads, the waiting starts again from the beginning.
  std::string error;
  s.fill = 1;
  ASSERT_TRUE(ads->setSettings(s, error)) << error;
  // The pending wait is one of 60 s and its load takes another 0.5 s, so 61 s are enough wherever
  // in the wait the run stopped.
  t.seconds(61);
  ASSERT_TRUE(advert(AdKind::Rewarded).loaded);
  m.ShowRewardedVideo();
  // The advert closes at 2 s and its successor is requested then, to be answered at 2.5 s.
  // Changing the fill at 2.2 s therefore still decides that answer.
  t.seconds(2.2);  // closed: a new one is asked for at once, and this time nothing fills it
  s.fill = 0;
  ASSERT_TRUE(ads->setSettings(s, error)) << error;
  const std::size_t before = calls("load", "rewarded").size();
  // Now at 2.8 s, 0.3 s after the failure, so no retry is due. The second below reaches 3.8 s and
  // passes the one at 3.5 s; without a reset the wait would still be 60 s.
  t.seconds(0.6);
  EXPECT_EQ(calls("load", "rewarded").size(), before);
  t.seconds(1);
  EXPECT_EQ(calls("load", "rewarded").size(), before + 1) << "one second after the failure";
  EXPECT_TRUE(calls("create", "interstitial").empty());
  EXPECT_TRUE(calls("create", "banner").empty());
}

// Adds the two panels the rewarded flow switches on, both hidden at first, and records which of
// the caller's actions ran, in order and with repeats.
struct RewardedHarness : AdHarness {
  RewardedHarness() {
    checkInternet = &t.world().create("CheckInternet", nullptr, false);
    permission = &t.world().create("PermissionForAd", nullptr, false);
  }
  void ask(MobAdsNetwork& m) {
    // The actions write into this harness, so it must live as long as the manager may still call
    // them.
    m.ShowRewardedAd([this] { got.push_back("success"); }, [this] { got.push_back("fail"); },
                     checkInternet->ref(), permission->ref());
  }
  GameObject* checkInternet = nullptr;
  GameObject* permission = nullptr;
  std::vector<std::string> got;
};

struct RewardedFlow : ::testing::Test, RewardedHarness {};

// The flow has two steps: ShowRewardedAd stores the actions and opens the panel, and
// ShowRewardedVideo then puts the advert up. The reward arrives during or at the end of the 2 s
// showing.
TEST_F(RewardedFlow, ALoadedAdvertOnlyShowsThePermissionPanelAndTheRewardRunsSuccess) {
  MobAdsNetwork& m = started();
  ask(m);
  EXPECT_TRUE(permission->activeSelf());
  EXPECT_FALSE(checkInternet->activeSelf());
  EXPECT_TRUE(got.empty()) << "neither action runs before the advert says so";
  EXPECT_TRUE(calls("show", "rewarded").empty());

  m.ShowRewardedVideo();  // the permission panel's yes
  t.seconds(1);
  EXPECT_TRUE(got.empty());
  t.seconds(1.5);
  // Compares the whole list, so a second success or a fail on closing would be caught as well.
  EXPECT_EQ(got, std::vector<std::string>{"success"});
  EXPECT_EQ(calls("load", "rewarded").size(), 2u) << "a closed advert is followed by the next request";
}

TEST_F(RewardedFlow, AFailedShowRunsFailThenReloads) {
  SimulatedAdSettings s;
  s.failShow = true;
  service(s);
  MobAdsNetwork& m = started();
  ask(m);
  m.ShowRewardedVideoSelection();
  // The failure is answered in a later frame, like the other events, so the action has not run
  // when the call returns.
  t.frames(2);
  EXPECT_EQ(got, std::vector<std::string>{"fail"});
  const std::size_t failed = indexOf("failed_to_show rewarded");
  ASSERT_NE(failed, std::string::npos);
  // The same order as on closing: the replacement is requested before the line is written.
  EXPECT_LT(indexOf("load rewarded", failed), indexOf("RewardedAdFailedToShow event received with message: " +
                                                          std::string(kAdShowFailedMessage),
                                                      failed));
}

TEST(RewardedFlowCasesTest, NotReadyOrOfflineShowsNoConnectionAndRunsFailAtOnce) {
  struct Case {
    const char* name;
    bool offline;
    bool startedFirst;
    std::size_t reloads;  // rewarded loads asked for by the call
    bool notReadyLine;
  };
  // Only a started manager has an advert to call not ready. It asks for a new one when there is a
  // network, while offline it just writes the line; one that never started does neither.
  const Case cases[] = {
      {"still loading", false, true, 1, true},
      {"offline after start-up", true, true, 0, true},
      {"never started", true, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RewardedHarness f;
    MobAdsNetwork& m = f.manager();
    if (c.startedFirst) {
      m.InitializeAds();
      f.t.frames(1);  // started; the rewarded advert is still loading
    }
    if (c.offline) f.t.app->device().setReachability(Reachability::None);
    // The started cases already have one load from start-up, so only the difference belongs to the
    // call.
    const std::size_t before = f.calls("load", "rewarded").size();
    f.ask(m);
    EXPECT_EQ(f.got, std::vector<std::string>{"fail"});
    EXPECT_TRUE(f.checkInternet->activeSelf());
    EXPECT_FALSE(f.permission->activeSelf());
    EXPECT_EQ(f.calls("load", "rewarded").size() - before, c.reloads);
    EXPECT_EQ(f.logCount("Rewarded ad is not ready yet"), c.notReadyLine ? 1u : 0u);
  }
}

TEST_F(RewardedFlow, AnActionWhoseObjectsAreGoneIsLoggedNotFatal) {
  MobAdsNetwork& m = started();
  GameObject& caller = t.world().create("Caller");
  ObjectRef callerRef = caller.ref();
  // The ref is captured by value, so the stored action can find out that its object is gone; a
  // plain pointer would dangle.
  m.ShowRewardedAd([callerRef] { callerRef->setActive(false); }, [] {}, checkInternet->ref(),
                   permission->ref());
  // Destroyed after the action was stored and before the reward, as when a scene changes while the
  // advert is up.
  t.world().destroy(caller);
  m.ShowRewardedVideo();
  t.seconds(3);
  // The failure inside the action is caught and logged under the action's name. It must not leave
  // the close handling, or the next advert would not be requested.
  EXPECT_TRUE(t.logged(LogLevel::Error, "successAction"));
  EXPECT_EQ(calls("load", "rewarded").size(), 2u) << "the manager goes on";
}

TEST(AdManagerPackageTest, StartLogsThePackageAndRateUsOpensItsStorePage) {
  struct Case {
    const char* name;
    std::string package;
    const char* startLine;  // at start
    LogLevel level;
    const char* url;  // null: no link opened
  };
  // In the last case the & would begin a second parameter in the store link. The name is still
  // logged as it stands at start, but no link is built from it.
  const Case cases[] = {
      {"example", MobAdsNetwork::kExamplePackageName, "Package Name IS :com.example.milkrun", LogLevel::Info,
       "market://details?id=com.example.milkrun"},
      {"empty", "", "Enter a valid package name in inspector view!", LogLevel::Error, nullptr},
      {"not a package", "com.x&id=evil", "Package Name IS :com.x&id=evil", LogLevel::Info, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdHarness f;
    MobAdsNetwork& m = f.manager([&](MobAdsNetwork& a) { a.PackageName = c.package; });
    // The package line is written at start, which needs a frame after the object wakes.
    f.t.frames(1);
    EXPECT_TRUE(f.t.logged(c.level, c.startLine));
    m.RateUs();
    std::vector<std::string> urls;
    for (const Notice& n : f.trace)
      if (n.type == "open_url") urls.push_back(text(n, "url"));
    EXPECT_EQ(urls, c.url ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    // Either a link opens or this error is written, never both and never neither.
    EXPECT_EQ(f.t.logged(LogLevel::Error, "RateUs: PackageName"), c.url == nullptr);
  }
}

TEST(AdManagerLifeTest, TheFirstManagerLivesAcrossLoadsAndACopyRemovesItsObjectAtOnce) {
  test::TestApp t{registerServiceTypes};
  // Like a menu scene that contains its own manager: each load of scene 0 builds another one.
  t.scenes->builders["Zero"] = [](World& w) {
    GameObject& o = w.create("MobAdsNetwork", nullptr, false);
    o.addComponent<MobAdsNetwork>();
    o.setActive(true);
  };
  ASSERT_TRUE(t.app->launch(0));
  t.frames(1);
  MobAdsNetwork* first = MobAdsNetwork::instance().get();
  ASSERT_NE(first, nullptr);
  // Being in the kept scene is what lets the object survive the next load.
  EXPECT_EQ(first->object().sceneHandle(), World::kKeptScene);
  first->InitializeAds();
  t.seconds(1);

  t.app->scenes().load(0);
  t.frames(1);  // the menu is back with its copy
  EXPECT_EQ(MobAdsNetwork::instance().get(), first);
  // Checked in the very frame of the load: a lookup by name must already give the first manager,
  // or other objects would bind to the copy.
  EXPECT_EQ(t.world().find("MobAdsNetwork"), &first->object()) << "the copy is out of play at once";
  t.frames(1);
  std::size_t managers = 0;
  for (GameObject* o : t.world().roots())
    if (o->getComponent<MobAdsNetwork>()) ++managers;
  EXPECT_EQ(managers, 1u);
  // The line is written at start, so a single one shows that the copy was removed before it got
  // that far.
  EXPECT_EQ(std::count_if(t.app->log().lines().begin(), t.app->log().lines().end(),
                          [](const LogLine& l) { return l.text.starts_with("Package Name IS :"); }),
            1);
  EXPECT_TRUE(first->initialized);
}

struct ConsentHarness : AdHarness {
  ConcentAndPolicy& screen() {
    // Inactive until both panel refs are set, since the screen uses them as soon as it wakes and
    // starts.
    GameObject& o = t.world().create("ConcentAndPolicy", nullptr, false);
    consentPanel = &t.world().create("consentPanel", &o, false);
    privacyPanel = &t.world().create("privacyPanel", &o, false);
    ConcentAndPolicy& c = o.addComponent<ConcentAndPolicy>();
    c.consentPanel = consentPanel->ref();
    c.privacyPanel = privacyPanel->ref();
    o.setActive(true);
    return c;
  }
  GameObject* consentPanel = nullptr;
  GameObject* privacyPanel = nullptr;
};

struct ConsentScreenTest : ::testing::Test, ConsentHarness {};

TEST(ConsentScreenCasesTest, AnAnswerIsStoredAndReachesTheServiceBeforeItStarts) {
  struct Case {
    const char* name;
    void (ConcentAndPolicy::*answer)();
    int stored;
  };
  const Case cases[] = {{"accept", &ConcentAndPolicy::Accept, 1}, {"decline", &ConcentAndPolicy::Decline, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsentHarness f;
    // Made before the screen, which looks for a manager to start once it has an answer.
    MobAdsNetwork& m = f.manager();
    ConcentAndPolicy& s = f.screen();
    f.t.frames(1);
    EXPECT_TRUE(f.consentPanel->activeSelf()) << "asked while no answer is stored";
    EXPECT_TRUE(f.calls("initialize").empty()) << "the screen waits for the answer";
    (s.*c.answer)();
    // The default of -1 tells a missing answer from a declined one, which is stored as 0.
    EXPECT_EQ(f.t.app->store().getInt("ConsentSet", -1), c.stored);
    EXPECT_FALSE(f.consentPanel->activeSelf());
    ASSERT_EQ(f.calls("set_consent").size(), 1u);
    EXPECT_EQ(*field(*f.calls("set_consent")[0], "consent"), Value(c.stored == 1));
    // The partner has to know the answer before start-up makes the first requests.
    EXPECT_LT(f.indexOf("set_consent "), f.indexOf("initialize "));
    f.t.seconds(1);
    EXPECT_TRUE(m.initialized);
  }
}

TEST_F(ConsentScreenTest, WithAStoredAnswerItOnlyStartsTheManager) {
  // A refusal is an answer too, so 0 must not bring the question back.
  t.app->store().setInt("ConsentSet", 0);
  MobAdsNetwork& m = manager();
  screen();
  // Switched on by hand, so that finding it closed proves the screen hides it and not just that it
  // began hidden.
  consentPanel->setActive(true);
  t.frames(1);
  EXPECT_FALSE(consentPanel->activeSelf());
  EXPECT_EQ(calls("initialize").size(), 1u);
  t.seconds(1);
  EXPECT_TRUE(m.initialized);
}

TEST_F(ConsentScreenTest, ThePrivacyTextOpensAndClosesAndNoManagerIsOnlyAWarning) {
  ConcentAndPolicy& s = screen();  // no ad manager in this scene
  t.frames(1);
  s.ShowPrivacy();
  EXPECT_TRUE(privacyPanel->activeSelf());
  s.PrivacyOkay();
  EXPECT_FALSE(privacyPanel->activeSelf());
  s.Accept();
  // The answer is kept even though there is nothing to start, so the player is not asked again.
  EXPECT_EQ(t.app->store().getInt("ConsentSet", -1), 1);
  EXPECT_TRUE(t.logged(LogLevel::Warning, "there is no ad manager to start"));
  // An empty ref stands for a panel that was not assigned in the scene; the call logs an error and
  // carries on.
  s.privacyPanel = {};
  s.ShowPrivacy();
  EXPECT_TRUE(t.logged(LogLevel::Error, "privacyPanel is not set"));
}

}  // namespace
}  // namespace mr
