#include "services/mob_ads_network.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/engine/app.h"
#include "platform/engine/registry.h"

namespace mr {

namespace {

constexpr const char* kConsentSet = "ConsentSet";
constexpr double kStartUpRetrySeconds = 5.0;
// A rewarded advert that fails to load is asked for again after 1 real second, then 2, 4 ... and
// at most a minute, until one loads.
constexpr double kFirstRewardedRetrySeconds = 1.0;
constexpr double kLongestRewardedRetrySeconds = 60.0;

// A handler for one event of the advert held in `slot`. It does nothing once the manager is gone
// or the advert has been replaced, and errors in `body` are logged against the manager.
template <class Ad, class Body>
auto advertHandler(Ref<MobAdsNetwork> self, std::shared_ptr<Ad> MobAdsNetwork::*slot, const Ad* ad,
                   const char* what, Body body) {
  return [self, slot, ad, what, body](const auto&... args) {
    MobAdsNetwork* m = self.get();
    if (!m || (m->*slot).get() != ad) return;
    m->world().guarded(*m, what, [&] { body(*m, args...); });
  };
}

// Handler bodies that only write their log line.
auto logs(const char* text) {
  return [text](MobAdsNetwork& m) { m.app().log().info(text); };
}
auto logsWithMessage(const char* text) {
  return [text](MobAdsNetwork& m, const std::string& message) { m.app().log().info(text + message); };
}

// What a store package identifier may hold: letters, digits, '_' and '.', not starting with a dot.
bool isPackageName(const std::string& name) {
  if (name.empty() || name.front() == '.' || name.back() == '.') return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

Ref<MobAdsNetwork>& MobAdsNetwork::instance() {
  return appInstance<MobAdsNetwork>();
}

bool MobAdsNetwork::isSurvivor() const {
  return instance().get() == this;
}

bool MobAdsNetwork::online() const {
  return app().device().reachability() != Reachability::None;
}

AdService& MobAdsNetwork::service() const {
  return AdService::of(app());
}

template <class F>
void MobAdsNetwork::forManager(const Ref<MobAdsNetwork>& self, const char* what, F&& body) {
  MobAdsNetwork* m = self.get();
  if (!m) return;
  m->world().guarded(*m, what, [&] { body(*m); });
}

void MobAdsNetwork::runAction(const std::function<void()>& action, const char* which) {
  if (!action) return;
  // The caller's action may reach for objects of a scene that has gone since it asked.
  world().guarded(*this, which, [&] { action(); });
}

// ---------------------------------------------------------------- life

void MobAdsNetwork::awake() {
  MobAdsNetwork* current = instance().get();
  if (current && current != this) {
    // The menu brings its copy along each time it loads; the first manager stays in charge and
    // the copy's object leaves play now, to be removed at the end of the frame.
    object().setActive(false);
    world().destroy(object());
    return;
  }
  world().keepAcrossLoads(object());
  instance() = Ref<MobAdsNetwork>(this);
}

void MobAdsNetwork::start() {
  if (!isSurvivor() || initialized) return;
  if (PackageName.empty())
    app().log().error("Enter a valid package name in inspector view!");
  else
    app().log().info("Package Name IS :" + PackageName);
}

void MobAdsNetwork::onDisable() {
  // The waiting retry ended with the object's sequences; a later InitializeAds() may wait again.
  initializedCalled = false;
}

// ---------------------------------------------------------------- start-up

void MobAdsNetwork::InitializeAds() {
  if (!isSurvivor() || initialized) return;
  if (!online()) {
    startSequence(InitializeWithTimeDelay());
    return;
  }
  // The consent screen and the menu both ask; one start-up answers them both.
  if (startUpRequested_) return;
  startUpRequested_ = true;
  AdService& ads = service();
  passConsent();
  Ref<MobAdsNetwork> self(this);
  ads.initialize([self](const AdInitStatus& status) {
    forManager(self, "start-up completion",
               [&](MobAdsNetwork& m) { m.HandleInitializationComplete(status); });
  });
  ads.setPauseAppDuringFullScreenAds(true);
}

void MobAdsNetwork::passConsent() {
  Store& store = app().store();
  if (store.hasKey(kConsentSet)) service().setMediationConsent(store.getInt(kConsentSet) == 1);
}

void MobAdsNetwork::consentAnswered() {
  // Before start-up InitializeAds() passes the answer on as it starts the service; once the
  // service is starting or has started, the mediation partner hears it now.
  if (!isSurvivor()) return;
  if (initialized || startUpRequested_) passConsent();
}

Sequence MobAdsNetwork::InitializeWithTimeDelay() {
  if (initializedCalled) co_return;  // one retry is waiting already
  initializedCalled = true;
  co_await realSeconds(kStartUpRetrySeconds);  // real seconds: a paused game still retries
  initializedCalled = false;
  InitializeAds();
}

void MobAdsNetwork::HandleInitializationComplete(const AdInitStatus& status) {
  startUpRequested_ = false;
  if (initialized) return;
  if (!status.ready) {
    // The device went offline between the request and the answer: try again as when offline.
    app().log().info("The advertising service did not start (" + status.message + "); trying again in 5 s");
    startSequence(InitializeWithTimeDelay());
    return;
  }
  initialized = true;
  if (intersitialUsed) LoadInterstitial(0);
  if (bannerUsed) loadBanner();
  if (rewardedAdUsed) CreateAndLoadRewardedAd();
  interstitialCounter = 0;
}

AdRequest MobAdsNetwork::CreateAdRequest() const {
  AdRequest request;
  request.addKeyword("game");
  if (app().store().getInt(kConsentSet, 0) != 1) request.addExtra("npa", "1");
  return request;
}

// ---------------------------------------------------------------- banner

void MobAdsNetwork::loadBanner() {
  if (bannerView) {
    bannerView->destroy();
    bannerView.reset();
  }
  bannerView = service().createBanner(BannerID, AdSize::smartBanner(), AdPosition::Top);
  attachBannerHandlers();
  bannerView->load(CreateAdRequest());
}

void MobAdsNetwork::attachBannerHandlers() {
  const Ref<MobAdsNetwork> self(this);
  const BannerAd* ad = bannerView.get();
  auto slot = &MobAdsNetwork::bannerView;
  bannerView->onLoaded.add(
      advertHandler(self, slot, ad, "HandleAdLoaded", [](MobAdsNetwork& m) { m.HandleAdLoaded(); }));
  bannerView->onFailedToLoad.add(
      advertHandler(self, slot, ad, "HandleFailedToReceiveAd",
                    logsWithMessage("HandleFailedToReceiveAd event received with message: ")));
  bannerView->onOpened.add(
      advertHandler(self, slot, ad, "HandleAdOpened", logs("HandleAdOpened event received")));
  bannerView->onClosed.add(
      advertHandler(self, slot, ad, "HandleAdClosed", logs("HandleAdClosed event received")));
  bannerView->onLeftApplication.add(advertHandler(self, slot, ad, "HandleAdLeftApplication",
                                                  logs("HandleAdLeftApplication event received")));
}

void MobAdsNetwork::HandleAdLoaded() {
  app().log().info("HandleAdLoaded event received");
  if (statusOfBanner == BannerStatus::Hide)
    HideBanner();
  else
    showBanner();
}

// Before the service has started, both only remember what the game asked for; the banner that
// start-up loads then follows it.
void MobAdsNetwork::showBanner() {
  statusOfBanner = BannerStatus::Show;
  if (!bannerView)
    loadBanner();
  else if (initialized)
    bannerView->show();
}

void MobAdsNetwork::HideBanner() {
  statusOfBanner = BannerStatus::Hide;
  if (initialized && bannerView) bannerView->hide();
}

// ---------------------------------------------------------------- interstitials

void MobAdsNetwork::LoadInterstitial(int id) {
  if (InterstitialIds.empty()) {
    if (!reportedNoInterstitialUnits_)
      app().log().error(
          "MobAdsNetwork on \"" + object().name() +
          "\": InterstitialIds is empty, so no interstitial is loaded (expected at least one unit)");
    reportedNoInterstitialUnits_ = true;
    return;
  }
  if (id < 0 || id >= static_cast<int>(InterstitialIds.size())) {
    LoadInterstitial();
    return;
  }
  if (interstitial) {
    detachInterstitialHandlers();
    interstitial->destroy();
    interstitial.reset();
  }
  interstitialShowing_ = false;
  interstitial = service().createInterstitial(InterstitialIds[static_cast<std::size_t>(id)]);
  attachInterstitialHandlers();
  interstitial->load(CreateAdRequest());
}

void MobAdsNetwork::LoadInterstitial() {
  const int count = static_cast<int>(InterstitialIds.size());
  if (count > 0)
    interstitialCounter =
        interstitialCounter < 0 || interstitialCounter >= count - 1 ? 0 : interstitialCounter + 1;
  LoadInterstitial(interstitialCounter);
}

void MobAdsNetwork::ShowInterstitial() {
  // One on screen stays until the player closes it: replacing it now would lose its close event
  // and with it the next unit of the rotation. (A show the service refused leaves it loaded.)
  if (interstitial) {
    const bool loaded = interstitial->isLoaded();
    if (interstitialShowing_ && !loaded) return;
    interstitialShowing_ = false;
    if (loaded) {
      interstitial->show();
      interstitialShowing_ = true;
      return;
    }
  }
  // Nothing to show this time; ask for the next unit so that the following call may have one.
  if (online() && initialized) LoadInterstitial();
}

void MobAdsNetwork::attachInterstitialHandlers() {
  const Ref<MobAdsNetwork> self(this);
  const InterstitialAd* ad = interstitial.get();
  auto slot = &MobAdsNetwork::interstitial;
  InterstitialHandlers& h = interstitialHandlers_;
  h.loaded = interstitial->onLoaded.add(advertHandler(self, slot, ad, "HandleInterstitialLoaded",
                                                      logs("HandleInterstitialLoaded event received")));
  h.failedToLoad = interstitial->onFailedToLoad.add(advertHandler(
      self, slot, ad, "HandleInterstitialFailedToLoad",
      [](MobAdsNetwork& m, const std::string& message) { m.HandleInterstitialFailedToLoad(message); }));
  h.opened = interstitial->onOpened.add(advertHandler(self, slot, ad, "HandleInterstitialOpened",
                                                      logs("HandleInterstitialOpened event received")));
  h.closed = interstitial->onClosed.add(advertHandler(
      self, slot, ad, "HandleInterstitialClosed", [](MobAdsNetwork& m) { m.HandleInterstitialClosed(); }));
  h.leftApplication = interstitial->onLeftApplication.add(
      advertHandler(self, slot, ad, "HandleInterstitialLeftApplication",
                    logs("HandleInterstitialLeftApplication event received")));
}

void MobAdsNetwork::detachInterstitialHandlers() {
  if (!interstitial) return;
  InterstitialHandlers& h = interstitialHandlers_;
  interstitial->onLoaded.remove(h.loaded);
  interstitial->onFailedToLoad.remove(h.failedToLoad);
  interstitial->onOpened.remove(h.opened);
  interstitial->onClosed.remove(h.closed);
  interstitial->onLeftApplication.remove(h.leftApplication);
  h = {};
}

void MobAdsNetwork::HandleInterstitialFailedToLoad(const std::string& message) {
  app().log().info("HandleInterstitialFailedToLoad event received with message: " + message);
  // No new request until the game next asks to show one.
  detachInterstitialHandlers();
}

void MobAdsNetwork::HandleInterstitialClosed() {
  app().log().info("HandleInterstitialClosed event received");
  interstitialShowing_ = false;
  detachInterstitialHandlers();
  LoadInterstitial();
}

// ---------------------------------------------------------------- rewarded

void MobAdsNetwork::CreateAndLoadRewardedAd() {
  // A new advert replaces any retry still waiting, and the advert it replaces is ended.
  cancelCalls("CreateAndLoadRewardedAd");
  if (rewardedAd) {
    RemoveRewardedEvents();
    rewardedAd->destroy();
  }
  rewardedAd = service().createRewarded(RewardedVideoId);
  const Ref<MobAdsNetwork> self(this);
  const RewardedAd* ad = rewardedAd.get();
  auto slot = &MobAdsNetwork::rewardedAd;
  RewardedHandlers& h = rewardedHandlers_;
  h.loaded = rewardedAd->onLoaded.add(advertHandler(self, slot, ad, "HandleRewardedAdLoaded",
                                                    [](MobAdsNetwork& m) { m.HandleRewardedAdLoaded(); }));
  h.failedToLoad = rewardedAd->onFailedToLoad.add(advertHandler(
      self, slot, ad, "HandleRewardedAdFailedToLoad",
      [](MobAdsNetwork& m, const std::string& message) { m.HandleRewardedAdFailedToLoad(message); }));
  h.opening = rewardedAd->onOpening.add(
      advertHandler(self, slot, ad, "HandleRewardedAdOpening", logs("RewardedAdOpening event received")));
  h.failedToShow = rewardedAd->onFailedToShow.add(advertHandler(
      self, slot, ad, "HandleRewardedAdFailedToShow",
      [](MobAdsNetwork& m, const std::string& message) { m.HandleRewardedAdFailedToShow(message); }));
  h.earnedReward = rewardedAd->onEarnedReward.add(
      advertHandler(self, slot, ad, "HandleUserEarnedReward",
                    [](MobAdsNetwork& m, const AdReward&) { m.HandleUserEarnedReward(); }));
  h.closed = rewardedAd->onClosed.add(advertHandler(self, slot, ad, "HandleRewardedAdClosed",
                                                    [](MobAdsNetwork& m) { m.HandleRewardedAdClosed(); }));
  rewardedAd->load(CreateAdRequest());
}

void MobAdsNetwork::RemoveRewardedEvents() {
  if (!rewardedAd) return;
  RewardedHandlers& h = rewardedHandlers_;
  rewardedAd->onLoaded.remove(h.loaded);
  rewardedAd->onFailedToLoad.remove(h.failedToLoad);
  rewardedAd->onOpening.remove(h.opening);
  rewardedAd->onFailedToShow.remove(h.failedToShow);
  rewardedAd->onEarnedReward.remove(h.earnedReward);
  rewardedAd->onClosed.remove(h.closed);
  h = {};
}

void MobAdsNetwork::ShowRewardedAd(std::function<void()> Success, std::function<void()> Fail,
                                   ObjectRef CheckInternet, ObjectRef permissionPopup) {
  successAction = std::move(Success);
  failAction = std::move(Fail);
  auto showDialog = [this](const ObjectRef& dialog, const char* which) {
    if (GameObject* o = dialog.get())
      o->setActive(true);
    else
      app().log().error(std::string("MobAdsNetwork.ShowRewardedAd: the ") + which + " dialog is missing");
  };
  if (rewardedAd && rewardedAd->isLoaded()) {
    showDialog(permissionPopup, "permissionPopup");
    return;
  }
  const bool existed = rewardedAd != nullptr;
  if (online() && initialized && rewardedAdUsed) CreateAndLoadRewardedAd();
  showDialog(CheckInternet, "CheckInternet");
  runAction(failAction, "failAction");
  if (existed) app().log().info("Rewarded ad is not ready yet");
}

void MobAdsNetwork::ShowRewardedVideo() {
  if (rewardedAd && rewardedAd->isLoaded()) rewardedAd->show();
}

void MobAdsNetwork::ShowRewardedVideoSelection() {
  ShowRewardedVideo();
}

void MobAdsNetwork::HandleRewardedAdLoaded() {
  app().log().info("RewardedAdLoaded event received");
  rewardedRetrySeconds_ = 0;
}

void MobAdsNetwork::HandleRewardedAdFailedToLoad(const std::string& message) {
  RemoveRewardedEvents();
  // Without fill every answer is a failure: asking again at once would ask without end.
  rewardedRetrySeconds_ = rewardedRetrySeconds_ <= 0
                              ? kFirstRewardedRetrySeconds
                              : std::min(rewardedRetrySeconds_ * 2, kLongestRewardedRetrySeconds);
  callLater("CreateAndLoadRewardedAd", rewardedRetrySeconds_, true);
  app().log().info("RewardedAdFailedToLoad event received with message: " + message);
}

void MobAdsNetwork::HandleRewardedAdFailedToShow(const std::string& message) {
  RemoveRewardedEvents();
  runAction(failAction, "failAction");
  CreateAndLoadRewardedAd();
  app().log().info("RewardedAdFailedToShow event received with message: " + message);
}

void MobAdsNetwork::HandleUserEarnedReward() {
  runAction(successAction, "successAction");
}

void MobAdsNetwork::HandleRewardedAdClosed() {
  RemoveRewardedEvents();
  CreateAndLoadRewardedAd();
  app().log().info("RewardedAdClosed event received");
}

// ---------------------------------------------------------------- store page

void MobAdsNetwork::RateUs() {
  if (!isPackageName(PackageName)) {
    app().log().error(
        "MobAdsNetwork.RateUs: PackageName \"" + PackageName +
        "\" is not a package identifier (expected letters, digits, '_' and '.'); no store page opened");
    return;
  }
  app().device().openUrl(std::string(kStoreDetailsLink) + PackageName);
}

void MobAdsNetwork::describe(TypeBuilder<MobAdsNetwork>& t) {
  t.field("statusOfBanner", &MobAdsNetwork::statusOfBanner)
      .field("BannerID", &MobAdsNetwork::BannerID)
      .field("RewardedVideoId", &MobAdsNetwork::RewardedVideoId)
      .field("PackageName", &MobAdsNetwork::PackageName)
      .field("InterstitialIds", &MobAdsNetwork::InterstitialIds)
      .field("interstitialCounter", &MobAdsNetwork::interstitialCounter)
      .field("initialized", &MobAdsNetwork::initialized)
      .field("initializedCalled", &MobAdsNetwork::initializedCalled)
      .field("bannerUsed", &MobAdsNetwork::bannerUsed)
      .field("intersitialUsed", &MobAdsNetwork::intersitialUsed)
      .field("rewardedAdUsed", &MobAdsNetwork::rewardedAdUsed)
      .method("InitializeAds", &MobAdsNetwork::InitializeAds)
      .method("InitializeWithTimeDelay", &MobAdsNetwork::InitializeWithTimeDelay)
      .method("loadBanner", &MobAdsNetwork::loadBanner)
      .method("showBanner", &MobAdsNetwork::showBanner)
      .method("HideBanner", &MobAdsNetwork::HideBanner)
      .method("LoadInterstitial", static_cast<void (MobAdsNetwork::*)(int)>(&MobAdsNetwork::LoadInterstitial))
      .method("ShowInterstitial", &MobAdsNetwork::ShowInterstitial)
      .method("CreateAndLoadRewardedAd", &MobAdsNetwork::CreateAndLoadRewardedAd)
      .method("RemoveRewardedEvents", &MobAdsNetwork::RemoveRewardedEvents)
      .method("ShowRewardedVideo", &MobAdsNetwork::ShowRewardedVideo)
      .method("ShowRewardedVideoSelection", &MobAdsNetwork::ShowRewardedVideoSelection)
      .method("RateUs", &MobAdsNetwork::RateUs);
}

void registerMobAdsNetworkTypes(TypeRegistry& registry) {
  registry.add<MobAdsNetwork>("MobAdsNetwork");
}

}  // namespace mr
