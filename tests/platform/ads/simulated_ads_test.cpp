// The simulated advertising service as the ad manager sees it: start-up, loads, shows, the three
// kinds of advert and their events, delivered on the main loop a frame after the network raised them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads/simulated_ads.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// Checks the simulated adverts by stepping a test app frame by frame and comparing what game-side
// handlers received with what the service announced. The fixture collects "ad" notices, which are
// calls, and "ad_event" notices, which are answers, and small helpers read their fields. A load or
// show that is accepted is answered only while later frames run, so most tests make a call,
// advance time and then compare. Frames last 1/30 s, which turns frame counts into times. An app
// accepts one advertising service, so tests that need several settings or seeds build further
// apps.
const Value* field(const Notice& n, std::string_view key) {
  for (const auto& [k, v] : n.fields)
    if (k == key) return &v;
  // Null means the field is absent, which events() uses to tell the service's own lines from an
  // advert's.
  return nullptr;
}

// A missing field and one that is not a string both read as "", so use field() where that
// difference matters.
std::string text(const Notice& n, std::string_view key) {
  const Value* v = field(n, key);
  return v && v->isString() ? v->asString() : std::string();
}

struct AdsTest : ::testing::Test {
  AdsTest() {
    // Subscribed before any service exists, so even the first "create" call is in the trace.
    t.app->notices().subscribe([this](const Notice& n) {
      if (n.type == "ad" || n.type == "ad_event") trace.push_back(n);
    });
  }

  // Call this at most once in a test: the app refuses a second service, and the expectation below
  // would fail.
  SimulatedAdService& service(SimulatedAdSettings s = {}, std::uint64_t seed = 7) {
    auto owned = std::make_unique<SimulatedAdService>(*t.app, s, seed);
    // The raw pointer is taken before the move because the app owns the service from then on.
    ads = owned.get();
    EXPECT_TRUE(AdService::install(*t.app, std::move(owned)));
    return *ads;
  }

  // "event" of every ad_event line so far, as "advert:event" ("initialized" for the service).
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const Notice& n : trace)
      if (n.type == "ad_event")
        out.push_back(field(n, "ad") ? text(n, "ad") + ":" + text(n, "event") : text(n, "event"));
    return out;
  }
  // The pointers lead into the trace, and a new notice may make that vector reallocate. Use them
  // before the next call that is traced, or ask again.
  std::vector<const Notice*> calls(std::string_view call) const {
    std::vector<const Notice*> out;
    for (const Notice& n : trace)
      if (n.type == "ad" && text(n, "call") == call) out.push_back(&n);
    return out;
  }

  test::TestApp t;
  std::vector<Notice> trace;
  SimulatedAdService* ads = nullptr;
};

// Every event of an interstitial or a rewarded advert, in the order they reached game code.
template <class Ad>
std::shared_ptr<std::vector<std::string>> record(Ad& ad) {
  // Handlers hold the list by shared pointer, so it lives as long as either the advert or the test
  // needs it.
  auto got = std::make_shared<std::vector<std::string>>();
  ad.onLoaded.add([got] { got->push_back("loaded"); });
  ad.onFailedToLoad.add([got](const std::string& m) { got->push_back("failed_to_load:" + m); });
  ad.onClosed.add([got] { got->push_back("closed"); });
  // The two kinds of advert have different events, and the branch that does not fit must not be
  // compiled for the other class.
  if constexpr (std::is_same_v<Ad, RewardedAd>) {
    ad.onOpening.add([got] { got->push_back("opening"); });
    ad.onFailedToShow.add([got](const std::string& m) { got->push_back("failed_to_show:" + m); });
    ad.onEarnedReward.add([got](const AdReward& r) { got->push_back("reward:" + r.type); });
  } else {
    ad.onOpened.add([got] { got->push_back("opened"); });
    ad.onLeftApplication.add([got] { got->push_back("left_application"); });
  }
  return got;
}

TEST_F(AdsTest, StartUpCompletesOnTheMainLoopOnlyWhileTheDeviceIsReachable) {
  auto& s = service();
  std::vector<AdInitStatus> done;
  std::thread::id calledOn;
  s.initialize([&](const AdInitStatus& st) {
    done.push_back(st);
    // Remembered so that the test can show the completion ran on the thread that drives the
    // frames, not on a worker.
    calledOn = std::this_thread::get_id();
  });
  EXPECT_TRUE(done.empty()) << "the completion must wait for the next frame";
  t.frames(1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].ready);
  EXPECT_EQ(calledOn, std::this_thread::get_id());
  EXPECT_TRUE(s.started());

  test::TestApp offline;
  offline.app->device().setReachability(Reachability::None);
  // No service was installed in this app, so the first use makes the default one.
  auto& s2 = AdService::of(*offline.app);
  std::vector<AdInitStatus> done2;
  s2.initialize([&](const AdInitStatus& st) { done2.push_back(st); });
  // Three frames, not one, so that a completion repeated on later frames would be caught.
  offline.frames(3);
  ASSERT_EQ(done2.size(), 1u) << "called once, not again every frame";
  EXPECT_FALSE(done2[0].ready);
  EXPECT_EQ(done2[0].message, kAdOfflineMessage);
  EXPECT_FALSE(dynamic_cast<SimulatedAdService&>(s2).started());
}

TEST_F(AdsTest, LoadAnswersAfterLoadSecondsAndEachCallIsTraced) {
  SimulatedAdSettings set;
  set.loadSeconds = 0.5;
  auto& s = service(set);
  auto ad = s.createInterstitial("unit-1");
  auto got = record(*ad);
  AdRequest req;
  req.addKeyword("game").addExtra("npa", "1");
  ad->load(req);
  // 14 frames of 1/30 s come to 0.467 s, just short of the 0.5 s load time; the fifteenth reaches
  // it.
  t.frames(14);  // 0.467 s
  EXPECT_TRUE(got->empty());
  // Asking is itself a traced call, so this query and the one after the load are the two
  // "is_loaded" lines counted below.
  EXPECT_FALSE(ad->isLoaded());
  t.frames(1);  // 0.5 s
  EXPECT_EQ(*got, std::vector<std::string>{"loaded"});
  EXPECT_TRUE(ad->isLoaded());

  auto loads = calls("load");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(text(*loads[0], "ad"), "interstitial");
  EXPECT_EQ(text(*loads[0], "unit"), "unit-1");
  EXPECT_EQ(*field(*loads[0], "request")->find("keywords"), Value(Value::List{"game"}));
  EXPECT_EQ(*field(*loads[0], "request")->find("extras"), Value(Value::Map{{"npa", "1"}}));
  ASSERT_EQ(calls("create").size(), 1u);
  auto queries = calls("is_loaded");
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(*field(*queries[0], "loaded"), Value(false));
  EXPECT_EQ(*field(*queries[1], "loaded"), Value(true));
  EXPECT_EQ(events(), std::vector<std::string>{"interstitial:loaded"});
  ASSERT_TRUE(s.adverts()[0].lastRequest);
  EXPECT_EQ(s.adverts()[0].lastRequest->extras.at("npa"), "1");
}

TEST_F(AdsTest, LoadsThatFailCarryTheirReason) {
  struct Case {
    const char* name;
    double fill;
    bool online;
    const char* unit;
    std::string message;
  };
  // All cases share the same no-fill message, and the last two have a fill of 1, so their reasons
  // can come only from the network state or the empty unit.
  const Case cases[] = {
      {"no fill", 0.0, true, "unit", "nothing to show"},
      {"offline", 1.0, false, "unit", kAdOfflineMessage},
      {"empty unit", 1.0, true, "", "The ad unit id is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestApp app;
    SimulatedAdSettings set;
    set.fill = c.fill;
    set.failLoadMessage = "nothing to show";
    AdService::install(*app.app, std::make_unique<SimulatedAdService>(*app.app, set));
    // Set after the service is installed but before the load, so the load must go by the state at
    // that later time.
    app.app->device().setReachability(c.online ? Reachability::Local : Reachability::None);
    auto ad = AdService::of(*app.app).createRewarded(c.unit);
    auto got = record(*ad);
    ad->load({});
    app.seconds(1);
    EXPECT_EQ(*got, std::vector<std::string>{"failed_to_load:" + c.message});
    EXPECT_FALSE(ad->isLoaded());
  }
}

TEST_F(AdsTest, FillIsAChanceDrawnTheSameWayForTheSameSeed) {
  auto outcomes = [](std::uint64_t seed) {
    test::TestApp app;
    SimulatedAdSettings set;
    set.fill = 0.3;
    // With no load time each load is answered on the very next frame, which gives one character
    // per load and 400 in all.
    set.loadSeconds = 0;
    AdService::install(*app.app, std::make_unique<SimulatedAdService>(*app.app, set, seed));
    auto ad = AdService::of(*app.app).createInterstitial("u");
    std::string seen;
    ad->onLoaded.add([&] { seen += '1'; });
    ad->onFailedToLoad.add([&](const std::string&) { seen += '0'; });
    for (int i = 0; i < 400; ++i) {
      ad->load({});
      app.frames(1);
    }
    return seen;
  };
  const std::string a = outcomes(11);
  ASSERT_EQ(a.size(), 400u);
  const auto fills = std::count(a.begin(), a.end(), '1');
  // 400 loads at a chance of 0.3 give 120 fills on average. The limits are 40 either side, more
  // than four standard deviations of about 9, and the fixed seed makes the result repeatable.
  EXPECT_GT(fills, 80);  // 120 expected
  EXPECT_LT(fills, 160);
  // The whole sequence is compared, not just the number of fills, so the order of the draws has to
  // repeat too.
  EXPECT_EQ(outcomes(11), a);
  EXPECT_NE(outcomes(12), a);
}

TEST_F(AdsTest, InterstitialShowsOnceLoadedAndClosesAfterShowSeconds) {
  SimulatedAdSettings set;
  set.loadSeconds = 0.1;
  set.showSeconds = 2;
  auto& s = service(set);
  s.setPauseAppDuringFullScreenAds(true);
  auto ad = s.createInterstitial("u");
  auto got = record(*ad);

  // A refused show raises no event, so the recorded list stays empty; the refusal is seen in the
  // trace and the log.
  ad->show();  // not loaded yet: refused
  ASSERT_EQ(calls("show").size(), 1u);
  EXPECT_EQ(text(*calls("show")[0], "error"), "the advert is not loaded");
  EXPECT_TRUE(t.logged(LogLevel::Warning, "not loaded"));

  ad->load({});
  t.seconds(0.2);
  ASSERT_TRUE(ad->isLoaded());
  ad->show();
  // The loaded state is used up by the call itself, before the "opened" event arrives on the next
  // frame.
  EXPECT_FALSE(ad->isLoaded()) << "an advert shows once";
  EXPECT_TRUE(s.appPausedByAdvert());
  t.frames(1);
  EXPECT_EQ(*got, (std::vector<std::string>{"loaded", "opened"}));
  // One frame plus 1.9 s is about 1.93 s, still under the 2 s show time; the next 0.2 s passes it.
  t.seconds(1.9);
  EXPECT_EQ(got->size(), 2u);
  t.seconds(0.2);
  EXPECT_EQ(*got, (std::vector<std::string>{"loaded", "opened", "closed"}));
  EXPECT_FALSE(s.appPausedByAdvert());
  // Closing does not make the advert ready again: another show needs another load.
  ad->show();
  EXPECT_EQ(text(*calls("show").back(), "error"), "the advert is not loaded");
}

TEST_F(AdsTest, RewardedAdvertEndsAsTheSettingsSay) {
  struct Case {
    const char* name;
    bool failShow, skip;
    std::vector<std::string> after, atEnd;
  };
  // The "after" list is what has arrived one frame after the show, "atEnd" what has arrived once
  // the show time is over. A reward comes before the close, a skipped advert closes without one,
  // and a failed show never closes because it never opened.
  const Case cases[] = {
      {"watched", false, false, {"opening"}, {"opening", "reward:Reward", "closed"}},
      {"skipped", false, true, {"opening"}, {"opening", "closed"}},
      {"fails to show",
       true,
       false,
       {"failed_to_show:" + std::string(kAdShowFailedMessage)},
       {"failed_to_show:" + std::string(kAdShowFailedMessage)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestApp app;
    SimulatedAdSettings set;
    set.loadSeconds = 0;
    set.showSeconds = 1;
    set.failShow = c.failShow;
    set.skip = c.skip;
    AdService::install(*app.app, std::make_unique<SimulatedAdService>(*app.app, set));
    auto ad = AdService::of(*app.app).createRewarded("r");
    ad->load({});
    app.frames(1);
    ASSERT_TRUE(ad->isLoaded());
    // Handlers are attached after the load was answered, which is why "loaded" is in none of the
    // expected lists.
    auto got = record(*ad);
    ad->show();
    app.frames(1);
    EXPECT_EQ(*got, c.after);
    // With the frame above this makes about 1.03 s, past the show time of 1 s.
    app.seconds(1);
    EXPECT_EQ(*got, c.atEnd);
    app.seconds(3);
    EXPECT_EQ(*got, c.atEnd) << "nothing more after it ended";
  }
}

TEST_F(AdsTest, AdvertsRunOnRealTimeWhileTheGameIsPaused) {
  auto& s = service();
  auto ad = s.createRewarded("r");
  auto got = record(*ad);
  // At scale 0 game time stands still, so the events below can arrive only if the adverts count
  // unscaled time.
  t.app->time().setTimeScale(0);
  ad->load({});
  t.seconds(0.6);
  ad->show();
  t.seconds(2.1);
  EXPECT_EQ(*got, (std::vector<std::string>{"loaded", "opening", "reward:Reward", "closed"}));
}

TEST_F(AdsTest, BannerKeepsTheShownStateTheGameAskedForLast) {
  auto& s = service();
  auto banner = s.createBanner("b", AdSize::smartBanner(), AdPosition::Top);
  int loaded = 0;
  banner->onLoaded.add([&] { ++loaded; });
  auto create = calls("create");
  ASSERT_EQ(create.size(), 1u);
  EXPECT_EQ(text(*create[0], "size"), "smart");
  EXPECT_EQ(text(*create[0], "position"), "top");

  banner->load({});
  // Called while the load is still under way: the wish to be hidden must outlast the load, which
  // would otherwise put the banner on screen.
  banner->hide();
  t.seconds(1);
  EXPECT_EQ(loaded, 1);
  EXPECT_FALSE(s.adverts()[0].showing) << "hidden before it loaded: stays hidden";
  banner->show();
  EXPECT_TRUE(s.adverts()[0].showing);

  std::string error;
  // A click is accepted only while a banner is on screen, hence the show() before it.
  ASSERT_TRUE(s.click(AdKind::Banner, error)) << error;
  std::vector<std::string> taps;
  // Attached after the click yet still called, because the click's events wait for the next frame.
  banner->onOpened.add([&] { taps.push_back("opened"); });
  banner->onLeftApplication.add([&] { taps.push_back("left_application"); });
  banner->onClosed.add([&] { taps.push_back("closed"); });
  t.frames(1);
  EXPECT_EQ(taps, (std::vector<std::string>{"opened", "left_application"}));
  t.seconds(2.1);
  EXPECT_EQ(taps, (std::vector<std::string>{"opened", "left_application", "closed"}));

  banner->hide();
  // Hiding is enough to refuse a click, although the banner is still loaded; the reason is
  // returned through the string.
  EXPECT_FALSE(s.click(AdKind::Banner, error));
  EXPECT_EQ(error, "no banner is on screen");
}

TEST_F(AdsTest, DestroyedOrDroppedAdvertsRaiseNothingMore) {
  auto& s = service();
  auto banner = s.createBanner("b", AdSize::banner(), AdPosition::Bottom);
  auto inter = s.createInterstitial("i");
  int raised = 0;
  banner->onLoaded.add([&] { ++raised; });
  inter->onLoaded.add([&] { ++raised; });
  banner->load({});
  inter->load({});
  // Two ways to end an advert during a load are tried: destroy() with the handle kept, and letting
  // go of the last handle.
  banner->destroy();
  inter.reset();  // the game let go of it
  t.seconds(1);
  EXPECT_EQ(raised, 0);
  // The trace must be silent as well, so the late answers are dropped before they are announced
  // and not merely kept from the handlers.
  EXPECT_TRUE(events().empty());

  banner->show();
  EXPECT_EQ(text(*calls("show").back(), "error"), "the advert was destroyed");
  // A destroyed advert stays listed while the game holds its handle, so later calls on it can be
  // refused with a reason.
  ASSERT_EQ(s.adverts().size(), 1u) << "the dropped interstitial is forgotten";
  EXPECT_TRUE(s.adverts()[0].destroyed);
}

TEST_F(AdsTest, HandlersMayDetachAndReplaceTheAdvertWhileItsEventIsRaised) {
  SimulatedAdSettings set;
  set.loadSeconds = 0;
  set.showSeconds = 0;
  auto& s = service(set);
  std::shared_ptr<InterstitialAd> current = s.createInterstitial("a");
  int closes = 0, laterHandler = 0;
  // Both ids are declared ahead because the first handler captures them by reference, and "second"
  // gets its value only after that handler is added.
  int first = 0, second = 0;
  first = current->onClosed.add([&] {
    ++closes;
    current->onClosed.remove(first);
    current->onClosed.remove(second);     // removed before its turn: not called
    // Assigning here releases the advert whose close event is still being raised, so raising must
    // not depend on the advert outliving its handlers.
    current = s.createInterstitial("b");  // drops the advert being raised
    current->load({});
  });
  second = current->onClosed.add([&] { ++laterHandler; });
  current->load({});
  t.frames(1);
  current->show();
  // Two frames are needed: the close has to be delivered first, and the load started by its
  // handler is answered only after that.
  t.frames(2);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(laterHandler, 0);
  EXPECT_EQ(current->unitId(), "b");
  EXPECT_TRUE(current->isLoaded());
}

TEST_F(AdsTest, AThrowingHandlerIsLoggedAndTheLoopGoesOn) {
  auto& s = service();
  auto a = s.createInterstitial("a");
  auto b = s.createInterstitial("b");
  // This advert is loaded first, so its handler throws before the other advert's event has had its
  // turn.
  a->onLoaded.add([] { throw MissingObject("the dialog is gone"); });
  bool bLoaded = false;
  b->onLoaded.add([&] { bLoaded = true; });
  a->load({});
  b->load({});
  // The exception must end up in the log and not leave the frame loop.
  EXPECT_NO_THROW(t.seconds(1));
  EXPECT_TRUE(bLoaded);
  EXPECT_TRUE(t.logged(LogLevel::Error, "the dialog is gone"));
}

TEST_F(AdsTest, OneFullScreenAdvertAtATime) {
  SimulatedAdSettings set;
  set.loadSeconds = 0;
  auto& s = service(set);
  auto a = s.createInterstitial("a");
  auto r = s.createRewarded("r");
  a->load({});
  r->load({});
  t.frames(1);
  a->show();
  r->show();
  EXPECT_EQ(text(*calls("show").back(), "error"), "another full-screen advert is up");
  // A show refused for this reason leaves the advert loaded, so the game can show it once the
  // other has closed.
  EXPECT_TRUE(r->isLoaded());
  std::string error;
  // Accepted straight after the show with no frame between, so the advert counts as up before its
  // "opened" event is delivered.
  EXPECT_TRUE(s.click(AdKind::Interstitial, error)) << error;
  EXPECT_FALSE(s.click(AdKind::Rewarded, error));
}

TEST_F(AdsTest, ConsentAndPauseOptionAreKeptAndTraced) {
  auto& s = service();
  EXPECT_FALSE(s.mediationConsent());
  s.setMediationConsent(false);
  s.setPauseAppDuringFullScreenAds(true);
  // Compared with an optional that holds false, because a refusal has to differ from consent that
  // was never set, and both would pass a plain check for false.
  EXPECT_EQ(s.mediationConsent(), std::optional<bool>(false));
  EXPECT_TRUE(s.pausesAppDuringFullScreenAds());
  // The option alone pauses nothing; that takes a full-screen advert being up.
  EXPECT_FALSE(s.appPausedByAdvert());
  ASSERT_EQ(calls("set_consent").size(), 1u);
  EXPECT_EQ(*field(*calls("set_consent")[0], "consent"), Value(false));
  EXPECT_EQ(*field(*calls("set_pause_app")[0], "on"), Value(true));
}

TEST_F(AdsTest, SettingsOutOfRangeAreRefusedWithTheReason) {
  auto& s = service();
  // Each row breaks one setting and names the key the reason must mention. NaN is among them
  // because it compares false with both ends of a range, so a check written as "below 0 or above
  // 1" would let it through.
  const struct {
    double fill, load, show;
    const char* says;
  } bad[] = {
      {1.5, 0.5, 2, "fill"},
      {-0.1, 0.5, 2, "fill"},
      {std::nan(""), 0.5, 2, "fill"},
      {1, -1, 2, "load_seconds"},
      {1, 0.5, std::numeric_limits<double>::infinity(), "show_seconds"},
  };
  for (const auto& b : bad) {
    SimulatedAdSettings set;
    set.fill = b.fill;
    set.loadSeconds = b.load;
    set.showSeconds = b.show;
    std::string error;
    EXPECT_FALSE(s.setSettings(set, error));
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
  EXPECT_EQ(s.settings().fill, 1.0) << "a refused change leaves the settings as they were";

  test::TestApp other;
  SimulatedAdSettings wrong;
  wrong.fill = 3;
  // Built directly and not installed, to reach the constructor's own check: it has no way to
  // return a reason, so it logs one and uses a fill of 1.
  SimulatedAdService fallback(*other.app, wrong);
  EXPECT_EQ(fallback.settings().fill, 1.0);
  EXPECT_TRUE(other.logged(LogLevel::Error, "fill must be a number from 0 to 1"));
}

TEST_F(AdsTest, TheAppGetsOneServiceMadeOnFirstUse) {
  AdService& first = AdService::of(*t.app);
  EXPECT_EQ(&AdService::of(*t.app), &first);
  EXPECT_NE(dynamic_cast<SimulatedAdService*>(&first), nullptr);
  // Using of() first already settled which service the app has, so a custom one must be installed
  // before anything asks for it.
  EXPECT_FALSE(AdService::install(*t.app, std::make_unique<SimulatedAdService>(*t.app)));
  EXPECT_EQ(&AdService::of(*t.app), &first);
  EXPECT_TRUE(t.logged(LogLevel::Error, "already has an advertising service"));
}

TEST(AdEventTest, HandlersAddedDuringARaiseWaitForTheNextOne) {
  AdEvent<int> e;
  std::vector<int> seen;
  e.add([&](int v) {
    seen.push_back(v);
    // Adds the second handler on the first raise only; otherwise each raise would add one more.
    if (seen.size() == 1) e.add([&](int w) { seen.push_back(100 + w); });
  });
  e.raise(1);
  EXPECT_EQ(seen, std::vector<int>{1});
  e.raise(2);
  // The second raise runs the first handler with 2, then the one added during the first raise,
  // which records 100 + 2.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 102}));
  e.clear();
  e.raise(3);
  // Still three entries, so neither handler ran after clear().
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_TRUE(e.empty());
}

}  // namespace
}  // namespace mr
