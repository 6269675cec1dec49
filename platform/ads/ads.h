#pragma once
// The advertising service the game talks to: start-up, the mediation partner's consent, requests
// with keywords and extras, and banner, interstitial and rewarded adverts with their events.
//
// Every event reaches game code on the main loop, at the start of a frame (Facility::deliverEvents),
// never on the thread the service raised it on. The app's service is the simulated one
// (simulated_ads.h) unless another was installed before first use.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/app.h"

namespace mr {

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
// "top", "bottom", "top_left", "top_right", "bottom_left", "bottom_right", "center"
const char* adPositionName(AdPosition position);

struct AdSize {
  int width = 320;
  int height = 50;
  bool fullWidth = false;  // as wide as the screen, as high as the service finds fitting

  static AdSize banner() { return {320, 50, false}; }
  static AdSize smartBanner() { return {0, 0, true}; }
  // "smart" or "WxH".
  std::string name() const;
  friend bool operator==(const AdSize&, const AdSize&) = default;
};

// What one load asks for.
struct AdRequest {
  std::vector<std::string> keywords;
  std::map<std::string, std::string> extras;

  AdRequest& addKeyword(std::string keyword) {
    keywords.push_back(std::move(keyword));
    return *this;
  }
  AdRequest& addExtra(std::string key, std::string value) {
    extras[std::move(key)] = std::move(value);
    return *this;
  }
};

struct AdInitStatus {
  bool ready = false;  // false when the service could not start (no network)
  std::string message;
};

struct AdReward {
  std::string type;
  double amount = 0;
};

// One event of an advert: handlers are added and removed by the id add() returns. A handler may
// add or remove handlers, or drop the advert, while the event is being raised.
template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;

  int add(Handler handler) {
    handlers_.emplace_back(nextId_, std::move(handler));
    return nextId_++;
  }
  void remove(int id) {
    std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
  }
  void clear() { handlers_.clear(); }
  bool empty() const { return handlers_.empty(); }
  std::size_t count() const { return handlers_.size(); }

  // Calls every handler present when the event starts and still present when its turn comes.
  void raise(Args... args) {
    std::vector<int> ids;
    ids.reserve(handlers_.size());
    for (const auto& h : handlers_) ids.push_back(h.first);
    for (int id : ids) {
      Handler handler;
      for (const auto& h : handlers_)
        if (h.first == id) handler = h.second;
      if (handler) handler(args...);
    }
  }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int nextId_ = 1;
};

class BannerAd {
 public:
  virtual ~BannerAd() = default;
  virtual const std::string& unitId() const = 0;
  virtual AdSize size() const = 0;
  virtual AdPosition position() const = 0;
  // A loaded banner is on screen unless hide() was called last.
  virtual void load(const AdRequest& request) = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  // Takes it off the screen for good: no more events, further calls are refused.
  virtual void destroy() = 0;

  AdEvent<> onLoaded;
  AdEvent<const std::string&> onFailedToLoad;
  AdEvent<> onOpened;  // the player tapped it and its page opened
  AdEvent<> onClosed;  // the player came back from that page
  AdEvent<> onLeftApplication;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual const std::string& unitId() const = 0;
  virtual void load(const AdRequest& request) = 0;
  // True from the loaded event until it is shown, loaded again or destroyed.
  virtual bool isLoaded() const = 0;
  // Full screen; refused unless loaded.
  virtual void show() = 0;
  virtual void destroy() = 0;

  AdEvent<> onLoaded;
  AdEvent<const std::string&> onFailedToLoad;
  AdEvent<> onOpened;
  AdEvent<> onClosed;
  AdEvent<> onLeftApplication;
};

class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  virtual const std::string& unitId() const = 0;
  virtual void load(const AdRequest& request) = 0;
  virtual bool isLoaded() const = 0;
  // Full screen; refused unless loaded. The reward, if earned, comes before onClosed.
  virtual void show() = 0;
  // Ends it for good: no more events, further calls are refused.
  virtual void destroy() = 0;

  AdEvent<> onLoaded;
  AdEvent<const std::string&> onFailedToLoad;
  AdEvent<> onOpening;
  AdEvent<const std::string&> onFailedToShow;
  AdEvent<const AdReward&> onEarnedReward;
  AdEvent<> onClosed;
};

class AdService : public Facility {
 public:
  // Units that always serve test adverts.
  static constexpr const char* kTestBannerUnit = "test/banner";
  static constexpr const char* kTestInterstitialUnit = "test/interstitial";
  static constexpr const char* kTestRewardedUnit = "test/rewarded";

  // The app's service, the simulated one when none was installed.
  static AdService& of(App& app);
  // Puts `service` in place; refused (false, error logged) when the app already has one.
  static bool install(App& app, std::unique_ptr<AdService> service);

  using InitCallback = std::function<void(const AdInitStatus&)>;
  // Starts the service; `onComplete` is called once, on the main loop, when it has finished.
  virtual void initialize(InitCallback onComplete) = 0;
  // The player's consent as given to the mediation partner (its GDPR setting).
  virtual void setMediationConsent(bool consent) = 0;
  // Pauses the app while a full-screen advert is up (the mobile service's option for this).
  virtual void setPauseAppDuringFullScreenAds(bool pause) = 0;

  // An advert object lives as long as the game holds it; one that is dropped raises no more events.
  virtual std::shared_ptr<BannerAd> createBanner(std::string unitId, AdSize size, AdPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> createInterstitial(std::string unitId) = 0;
  virtual std::shared_ptr<RewardedAd> createRewarded(std::string unitId) = 0;
};

}  // namespace mr
