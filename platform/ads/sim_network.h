#pragma once
// The simulated advert network: a worker thread that answers loads and plays the adverts that are
// shown, on the app's real-time clock. The main loop posts its calls and moves the clock on once a
// frame; the events the network raises come back through an EventQueue and are handed to game code
// on the main loop only.
//
// The clock is the app's real time (not the game's scaled time: a paused game still gets its
// adverts), moved on explicitly by advanceTo(), so a headless run at a fixed frame rate sees every
// event on the same frame each time.
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ads/event_queue.h"

namespace mr {

enum class AdKind { Banner, Interstitial, Rewarded };
const char* adKindName(AdKind kind);  // "banner", "interstitial", "rewarded"

enum class AdEventKind {
  Initialized,  // the service's start-up finished (ready or not)
  Loaded,
  FailedToLoad,
  Opened,
  Opening,
  Closed,
  LeftApplication,
  FailedToShow,
  EarnedReward,
};
// "initialized", "loaded", "failed_to_load", "opened", "opening", "closed", "left_application",
// "failed_to_show", "earned_reward"
const char* adEventName(AdEventKind kind);

// How the simulated network behaves; the headless script's "ads" keys set these.
struct SimulatedAdSettings {
  double fill = 1.0;         // chance that a load is answered with an advert, 0 to 1
  double loadSeconds = 0.5;  // how long a load takes
  double showSeconds = 2.0;  // how long a shown interstitial or rewarded advert stays up
  bool failShow = false;     // a shown rewarded advert fails to show
  bool skip = false;         // the player closes a rewarded advert before the reward
  // The game stands still while a full-screen advert is up, when the game asked for that option
  // (setPauseAppDuringFullScreenAds): the game a player plays; scripts ask for it with "hold_game".
  bool holdGame = false;
  std::string failLoadMessage = "No fill";

  // Empty when the values can be used, else what is wrong with them.
  std::string check() const;
};

// The message of a load made while the device has no network.
inline constexpr const char* kAdOfflineMessage = "Network error: the device is not connected";
// The message of a rewarded advert that failed to show.
inline constexpr const char* kAdShowFailedMessage = "The advert failed to show";

struct AdNetworkEvent {
  std::uint64_t ad = 0;  // 0 for the service's own start-up
  AdEventKind kind = AdEventKind::Loaded;
  std::string message;  // FailedToLoad, FailedToShow, an Initialized that is not ready
  bool ready = false;   // Initialized: whether the service started
};

class SimulatedAdNetwork {
 public:
  SimulatedAdNetwork(SimulatedAdSettings settings, std::uint64_t seed);
  ~SimulatedAdNetwork();
  SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
  SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

  // ---- the main loop's side; `now` is the app's real time ----
  // Applies to what is asked from now on (loads already answered keep their answer).
  void configure(const SimulatedAdSettings& settings);
  // Raises Initialized on the next advance: ready while the device is reachable.
  void initialize(double now);
  // Raises Loaded or FailedToLoad `loadSeconds` after `now`. A non-empty `failure` makes it fail
  // with that message whatever the fill.
  void load(std::uint64_t ad, double now, std::string failure = {});
  // Interstitial: Opened now, Closed after `showSeconds`. Rewarded: Opening now, then EarnedReward
  // and Closed after `showSeconds` (Closed alone when skipped), or FailedToShow at once.
  void show(std::uint64_t ad, AdKind kind, double now);
  // The player taps the advert. Banner: Opened and LeftApplication now, Closed after
  // `showSeconds` (the player comes back). Interstitial: LeftApplication.
  void click(std::uint64_t ad, AdKind kind, double now);
  // Forgets everything still due for `ad` (it was destroyed).
  void cancel(std::uint64_t ad);
  // The player closes the full-screen advert `ad` now: Closed at once, and nothing else it still
  // had due (a rewarded advert closed early earns nothing).
  void close(std::uint64_t ad, double now);

  // Whether advanceTo(now) could raise anything: a call is waiting or something falls due.
  bool needsAdvance(double now) const;
  // Lets the network run up to `now` and waits until it has. `reachable` is the device's network
  // from now on. The events raised so far are then waiting in takeEvents().
  void advanceTo(double now, bool reachable);
  // Every event raised and not taken yet, oldest first.
  std::vector<AdNetworkEvent> takeEvents() { return events_.drain(); }

 private:
  enum class Op { Configure, Initialize, Load, Show, Click, Cancel, Close, Tick };
  struct Command {
    Op op = Op::Tick;
    std::uint64_t ad = 0;
    AdKind kind = AdKind::Banner;
    double at = 0;
    bool reachable = true;
    std::uint64_t seq = 0;
    std::string text;
    SimulatedAdSettings settings;
  };
  struct Timer {
    std::uint64_t ad = 0;
    AdEventKind kind = AdEventKind::Loaded;
    std::string message;
    bool answer = false;  // a load: decide between Loaded and FailedToLoad when it falls due
  };

  void post(Command c);
  void run();
  void handle(Command& c);
  void at(double due, Timer timer);
  void fireDue();
  double draw();

  EventQueue<Command> commands_;
  EventQueue<AdNetworkEvent> events_;

  // main thread only
  bool posted_ = false;
  std::uint64_t tickSeq_ = 0;

  // shared between the two threads
  mutable std::mutex ackMutex_;
  std::condition_variable acked_;
  std::uint64_t doneSeq_ = 0;
  double nextDue_ = std::numeric_limits<double>::infinity();
  bool stopped_ = false;

  // worker thread only (set before it starts)
  SimulatedAdSettings settings_;
  std::mt19937_64 rng_;
  double now_ = 0;
  bool reachable_ = true;
  std::map<std::pair<double, std::uint64_t>, Timer> timers_;
  std::uint64_t timerSeq_ = 0;

  std::thread worker_;  // last: starts once everything above is in place
};

}  // namespace mr
