#pragma once
// The game's one door to the advertising service: start-up (retried every 5 real seconds while the
// device is offline), the player's consent, every advert request (non-personalised unless the
// player said yes), the banner at the top of the screen kept in the state the game last asked for,
// the interstitial units used in turn, and the rewarded advert that calls the caller back.
//
// The main menu carries the manager; the first one lives across every scene load and a copy that
// comes with a reloaded menu removes itself at once. Callers test that it exists before use:
//
//   if (MobAdsNetwork* ads = MobAdsNetwork::instance().get()) ads->ShowInterstitial();
//
// Every event of the service reaches the handlers below on the main loop, at the start of a frame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ads.h"
#include "platform/engine/component.h"
#include "platform/engine/field_traits.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;

enum class BannerStatus { Show = 0, Hide = 1 };
template <>
struct EnumRange<BannerStatus> : EnumSpan<0, 1> {};

class MobAdsNetwork : public Component {
 public:
  // The package identifier a new manager carries until the scene gives the real one.
  static constexpr const char* kExamplePackageName = "com.example.milkrun";
  // The store app's page for a package; the package follows as the value of "id".
  static constexpr const char* kStoreDetailsLink = "market://details?id=";

  // The manager that lives across loads (empty until the first one is created).
  static Ref<MobAdsNetwork>& instance();

  BannerStatus statusOfBanner = BannerStatus::Show;  // what the game last asked of the banner
  std::string BannerID = AdService::kTestBannerUnit;
  std::string RewardedVideoId = AdService::kTestRewardedUnit;
  std::string PackageName = kExamplePackageName;
  std::vector<std::string> InterstitialIds{AdService::kTestInterstitialUnit};  // used in turn
  int interstitialCounter = -1;  // the unit in use; 0 once the service has started

  // The advert objects. Only one manager ever holds any, so they are the game's one set.
  std::shared_ptr<BannerAd> bannerView;
  std::shared_ptr<InterstitialAd> interstitial;
  std::shared_ptr<RewardedAd> rewardedAd;

  bool initialized = false;        // the service has started; never goes back to false
  bool initializedCalled = false;  // a start-up retry is waiting
  bool bannerUsed = true;
  bool intersitialUsed = true;
  bool rewardedAdUsed = true;

  // The caller's callbacks for the rewarded advert asked for last.
  std::function<void()> successAction;
  std::function<void()> failAction;

  void awake() override;
  void start() override;
  void onDisable() override;

  void InitializeAds();
  // The consent screen has just stored the player's answer.
  void consentAnswered();
  Sequence InitializeWithTimeDelay();
  AdRequest CreateAdRequest() const;

  void loadBanner();
  void showBanner();
  void HideBanner();

  void LoadInterstitial(int id);
  void LoadInterstitial();
  void ShowInterstitial();

  void CreateAndLoadRewardedAd();
  void RemoveRewardedEvents();
  // Exactly one of: `permissionPopup` is shown (an advert is ready; the actions run later on the
  // service's events), or `CheckInternet` is shown and `Fail` runs before this returns.
  void ShowRewardedAd(std::function<void()> Success, std::function<void()> Fail, ObjectRef CheckInternet,
                      ObjectRef permissionPopup);
  void ShowRewardedVideo();
  void ShowRewardedVideoSelection();

  void RateUs();

  static void describe(TypeBuilder<MobAdsNetwork>& t);

 private:
  struct InterstitialHandlers {
    int loaded = 0, failedToLoad = 0, opened = 0, closed = 0, leftApplication = 0;
  };
  struct RewardedHandlers {
    int loaded = 0, failedToLoad = 0, opening = 0, failedToShow = 0, earnedReward = 0, closed = 0;
  };

  bool isSurvivor() const;
  bool online() const;
  AdService& service() const;
  // Runs a handler body for the manager if it still exists, with errors logged against it.
  template <class F>
  static void forManager(const Ref<MobAdsNetwork>& self, const char* what, F&& body);
  void runAction(const std::function<void()>& action, const char* which);

  void HandleInitializationComplete(const AdInitStatus& status);
  void attachBannerHandlers();
  void attachInterstitialHandlers();
  void detachInterstitialHandlers();

  void HandleAdLoaded();
  void HandleInterstitialClosed();
  void HandleInterstitialFailedToLoad(const std::string& message);
  void passConsent();
  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const std::string& message);
  void HandleRewardedAdFailedToShow(const std::string& message);
  void HandleUserEarnedReward();
  void HandleRewardedAdClosed();

  InterstitialHandlers interstitialHandlers_;
  RewardedHandlers rewardedHandlers_;
  bool startUpRequested_ = false;  // the service was asked to start and has not answered yet
  bool reportedNoInterstitialUnits_ = false;
  bool interstitialShowing_ = false;  // shown and not closed yet
  double rewardedRetrySeconds_ = 0;   // the wait before the last retry; 0 after a load
};

void registerMobAdsNetworkTypes(TypeRegistry& registry);

}  // namespace mr
