#pragma once
// The simulated advertising service: what the game gets headless, in tests and on the desktop.
// Loads take `loadSeconds` and are filled with probability `fill` while the device has a network;
// shown adverts stay up for `showSeconds`. Its answers are raised on a worker thread
// (sim_network.h) and handed to game code at the start of the next frame.
//
// Trace: an "ad" line for every call the game makes (its "call", the "advert" kind and "id" of the
// advert object, the "unit", and what the call carried; "error" when it was refused) and an
// "ad_event" line when an event reaches the main loop ("event", and "message" or "reward").
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ads.h"
#include "platform/ads/sim_network.h"

namespace mr {

// What the simulation knows of one advert object the game still holds.
struct SimulatedAdInfo {
  std::uint64_t id = 0;
  AdKind kind = AdKind::Banner;
  std::string unit;
  bool loading = false;
  bool loaded = false;
  bool showing = false;  // full screen and up; a banner: on screen
  double shownAt = 0;    // real time of the last show
  bool destroyed = false;
  int loads = 0;
  std::optional<AdRequest> lastRequest;
};

class SimulatedAdService : public AdService {
 public:
  SimulatedAdService(App& app, SimulatedAdSettings settings = {}, std::uint64_t seed = 1);
  ~SimulatedAdService() override;

  void initialize(InitCallback onComplete) override;
  void setMediationConsent(bool consent) override;
  void setPauseAppDuringFullScreenAds(bool pause) override;
  std::shared_ptr<BannerAd> createBanner(std::string unitId, AdSize size, AdPosition position) override;
  std::shared_ptr<InterstitialAd> createInterstitial(std::string unitId) override;
  std::shared_ptr<RewardedAd> createRewarded(std::string unitId) override;

  void deliverEvents() override;

  // ---- the simulation's controls (the headless "ads" keys) ----
  const SimulatedAdSettings& settings() const;
  // Refused (false, with the reason in `error`) when a value is out of range.
  bool setSettings(const SimulatedAdSettings& settings, std::string& error);
  // The player taps the banner on screen or the interstitial that is up. False with a reason when
  // there is none.
  bool click(AdKind kind, std::string& error);
  // The player closes the interstitial or rewarded advert that is up, with its close button; a
  // rewarded advert closed before its end earns nothing. False with a reason when none is up.
  bool close(std::string& error);

  // ---- what a test or the runner may look at ----
  bool started() const;
  std::optional<bool> mediationConsent() const;
  bool pausesAppDuringFullScreenAds() const;
  // The option is on and a full-screen advert is up: the client loop holds the game meanwhile.
  bool appPausedByAdvert() const;
  // The advert objects the game still holds, oldest first.
  std::vector<SimulatedAdInfo> adverts() const;
  // Seconds until the full-screen advert that is up closes by itself (0 when none is up).
  double remainingSeconds() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace mr
