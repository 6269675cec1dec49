/*
 * Runs the game's side of a simulated advert service: it creates banner, interstitial and rewarded
 * objects, keeps their state, traces their calls and draws placeholders for them. A call on an
 * advert changes its local state and posts work to the network worker; the outcome returns as an
 * event that deliverEvents() collects and passes through Core::deliver() to the advert's
 * receive(), which updates state and then runs the game's handlers. The service owns the shared
 * Core, while the adverts and the overlay hold it weakly and the Core holds the adverts weakly.
 * Outcomes reach the game only if deliverEvents() is called regularly.
 */
#include "platform/ads/simulated_ads.h"

#include <cmath>

#include <algorithm>
#include <deque>
#include <exception>
#include <map>

#include "platform/ui/ui_input.h"

namespace mr {

namespace {
constexpr const char* kEmptyUnitMessage = "The ad unit id is empty";
const AdReward kReward{"Reward", 1};

// Appends one "request" field holding the keywords and extras as nested values. The field is added
// even when both are empty, so a traced load has the same shape whatever the request carried.
void addRequestFields(const AdRequest& r, Value::Map& fields) {
  Value::List keywords;
  for (const std::string& k : r.keywords) keywords.emplace_back(k);
  Value::Map extras;
  for (const auto& [k, v] : r.extras) extras.emplace_back(k, v);
  fields.emplace_back("request",
                      Value::Map{{"keywords", std::move(keywords)}, {"extras", std::move(extras)}});
}
}  // namespace

// Declared ahead because Core keeps weak pointers to adverts, while the advert class below needs
// the complete Core to call into it.
class SimulatedAdvert;

// Main-loop state shared by the service, its adverts and the overlay. It lives outside the service
// object so that adverts the game still holds can notice, through a failed lock, that the service
// has gone.
struct SimulatedAdService::Core {
  // The settings are copied before they are moved into the network. Members are initialised in
  // declaration order, so `settings` must stay declared ahead of `network`, or the copy would be
  // taken from a moved-from object.
  Core(App& a, SimulatedAdSettings s, std::uint64_t seed)
      : app(a), settings(s), network(std::move(s), seed) {}

  App& app;
  // The main loop's own copy, read for the countdown and for holdGame. The worker has another, so
  // a change has to reach both, as setSettings() does.
  SimulatedAdSettings settings;
  SimulatedAdNetwork network;
  // Starts at 1 because event id 0 stands for the service's own start-up.
  std::uint64_t nextId = 1;
  // Weak, so the table does not keep an advert alive once the game lets go of it. An entry may
  // therefore have expired, and each use has to lock it first.
  std::map<std::uint64_t, std::weak_ptr<SimulatedAdvert>> adverts;  // by id, so oldest first
  // One entry per initialize() call, matched in order with the Initialized events; an empty
  // callback takes a place too.
  std::deque<InitCallback> pendingInits;
  bool started = false;
  // Unset until the game states a choice, which keeps "not asked" apart from "refused".
  std::optional<bool> consent;
  bool pauseApp = false;

  double now() const { return app.time().realTime(); }
  bool fullScreenUp() const;
  // One "ad" line; a refused call also gets a warning in the log.
  void traceCall(const SimulatedAdvert* ad, const char* call, Value::Map extra = {},
                 const std::string& error = {});
  void deliver(const AdNetworkEvent& e);
  // Runs game code and turns an exception into a log line, so one throwing handler does not stop
  // the remaining events of the batch or escape into the frame loop.
  template <class F>
  void guarded(const std::string& what, F&& f) {
    try {
      f();
    } catch (const std::exception& ex) {
      app.log().error("advert event " + what + ": " + ex.what());
    } catch (...) {
      app.log().error("advert event " + what + ": unknown error");
    }
  }
};

// The state every simulated advert shares; the three kinds add their events on top.
class SimulatedAdvert {
 public:
  SimulatedAdvert(const std::shared_ptr<SimulatedAdService::Core>& core, AdKind kind, std::string unit)
      : core_(core) {
    info_.id = core->nextId++;
    info_.kind = kind;
    info_.unit = std::move(unit);
  }
  // A destroyed advert has already cancelled its events in doDestroy(), so this covers the ones
  // dropped without destroy(). If the service went first, the lock fails and nothing is left to
  // cancel.
  virtual ~SimulatedAdvert() {
    // Dropped by the game: whatever the network still had for it would reach nobody.
    if (auto c = core_.lock(); c && !info_.destroyed) c->network.cancel(info_.id);
  }
  SimulatedAdvert(const SimulatedAdvert&) = delete;
  SimulatedAdvert& operator=(const SimulatedAdvert&) = delete;

  const SimulatedAdInfo& info() const { return info_; }
  const char* kindName() const { return adKindName(info_.kind); }

  // On the main loop: the advert's state follows the event, then the game's handlers run.
  void receive(const AdNetworkEvent& e) {
    // State changes before raise() so that handlers see the new situation: onLoaded can call
    // show() straight away, and onClosed can show another full-screen advert without being refused
    // because this one is still up.
    switch (e.kind) {
      case AdEventKind::Loaded:
        info_.loading = false;
        info_.loaded = true;
        // A banner appears by itself once loaded, unless hide() was the last call made while it
        // was loading.
        if (info_.kind == AdKind::Banner) info_.showing = wantShown_;
        break;
      case AdEventKind::FailedToLoad:
        info_.loading = false;
        info_.loaded = false;
        break;
      case AdEventKind::Closed:
      case AdEventKind::FailedToShow:
        // For a banner, Closed means the player came back from a tap, so the strip stays on
        // screen.
        if (info_.kind != AdKind::Banner) info_.showing = false;
        break;
      default:
        break;
    }
    raise(e);
  }

 protected:
  virtual void raise(const AdNetworkEvent& e) = 0;

  std::shared_ptr<SimulatedAdService::Core> core() const { return core_.lock(); }

  // Whether a call may go ahead; traces it either way.
  bool admit(SimulatedAdService::Core& c, const char* call, Value::Map extra = {}) {
    if (info_.destroyed) {
      c.traceCall(this, call, std::move(extra), "the advert was destroyed");
      return false;
    }
    c.traceCall(this, call, std::move(extra));
    return true;
  }

  void doLoad(const AdRequest& request) {
    auto c = core();
    if (!c) return;
    // The request is put into fields before admit(), so a load refused on a destroyed advert still
    // shows in the trace what it asked for.
    Value::Map fields;
    addRequestFields(request, fields);
    if (!admit(*c, "load", std::move(fields))) return;
    info_.loading = true;
    // A new load gives up the advert held so far: isLoaded() is false until the answer comes, and
    // a banner leaves the screen. If the load fails, the banner stays off.
    info_.loaded = false;
    if (info_.kind == AdKind::Banner) info_.showing = false;
    ++info_.loads;
    info_.lastRequest = request;
    // An empty unit id is not refused on the spot. The load is posted with a failure message, so
    // the game hears of it later through onFailedToLoad, as with an ordinary failed load.
    c->network.load(info_.id, c->now(), info_.unit.empty() ? kEmptyUnitMessage : "");
  }

  // Shared by interstitials and rewarded adverts. The refusals are tested in order and the first
  // that applies is traced; a refused show changes no state and raises no event, so the game sees
  // it only in the trace and the log.
  void doShowFullScreen() {
    auto c = core();
    if (!c) return;
    std::string refusal;
    if (info_.destroyed)
      refusal = "the advert was destroyed";
    else if (!info_.loaded)
      refusal = "the advert is not loaded";
    else if (c->fullScreenUp())
      refusal = "another full-screen advert is up";
    c->traceCall(this, "show", {}, refusal);
    if (!refusal.empty()) return;
    // One load pays for one show: the advert is used up here, even if it later fails to show, and
    // has to be loaded again.
    info_.loaded = false;
    // Set at once rather than on the Opened or Opening event, so a second show() in the same frame
    // is already refused.
    info_.showing = true;
    info_.shownAt = c->now();
    c->network.show(info_.id, info_.kind, c->now());
  }

  // Traced even for a destroyed advert, where it answers false. Once the service has gone it still
  // returns the last known state, without a trace line.
  bool doIsLoaded() const {
    if (auto c = core()) c->traceCall(this, "is_loaded", {{"loaded", info_.loaded}});
    return info_.loaded;
  }

  // A second destroy() is refused by admit() and traced as an error. Clearing `showing` takes the
  // advert off the screen and lets another full-screen advert be shown; no Closed event is raised
  // for it.
  void doDestroy() {
    auto c = core();
    if (!c || !admit(*c, "destroy")) return;
    info_.destroyed = true;
    info_.loaded = info_.loading = info_.showing = false;
    c->network.cancel(info_.id);
  }

  SimulatedAdInfo info_;
  // Starts true, so a banner needs no show() call to appear after its first load.
  bool wantShown_ = true;  // banner: show() or hide() called last

 private:
  std::weak_ptr<SimulatedAdService::Core> core_;
};

namespace {

// Joins the game's banner interface, whose events raise() fires, to the shared advert state. The
// two bases are separate objects inside one allocation, so a handle to either keeps the whole
// banner alive.
class SimBanner final : public BannerAd, public SimulatedAdvert {
 public:
  SimBanner(const std::shared_ptr<SimulatedAdService::Core>& core, std::string unit, AdSize size,
            AdPosition position)
      : SimulatedAdvert(core, AdKind::Banner, std::move(unit)), size_(size), position_(position) {}

  const std::string& unitId() const override { return info_.unit; }
  AdSize size() const override { return size_; }
  AdPosition position() const override { return position_; }
  void load(const AdRequest& request) override { doLoad(request); }
  void show() override { setShown(true, "show"); }
  void hide() override { setShown(false, "hide"); }
  void destroy() override { doDestroy(); }

 private:
  void setShown(bool shown, const char* call) {
    auto c = core();
    if (!c || !admit(*c, call)) return;
    // The wish is stored even when nothing is loaded. With show() before the load finishes,
    // `showing` stays false now and turns true when Loaded arrives.
    wantShown_ = shown;
    info_.showing = shown && info_.loaded;
  }
  void raise(const AdNetworkEvent& e) override {
    switch (e.kind) {
      case AdEventKind::Loaded:
        onLoaded.raise();
        break;
      case AdEventKind::FailedToLoad:
        onFailedToLoad.raise(e.message);
        break;
      case AdEventKind::Opened:
        onOpened.raise();
        break;
      case AdEventKind::Closed:
        onClosed.raise();
        break;
      case AdEventKind::LeftApplication:
        onLeftApplication.raise();
        break;
      default:
        break;
    }
  }
  AdSize size_;
  AdPosition position_;
};

class SimInterstitial final : public InterstitialAd, public SimulatedAdvert {
 public:
  SimInterstitial(const std::shared_ptr<SimulatedAdService::Core>& core, std::string unit)
      : SimulatedAdvert(core, AdKind::Interstitial, std::move(unit)) {}

  const std::string& unitId() const override { return info_.unit; }
  void load(const AdRequest& request) override { doLoad(request); }
  bool isLoaded() const override { return doIsLoaded(); }
  void show() override { doShowFullScreen(); }
  void destroy() override { doDestroy(); }

 private:
  // Opening, EarnedReward and FailedToShow have no counterpart on an interstitial and fall through
  // to the default.
  void raise(const AdNetworkEvent& e) override {
    switch (e.kind) {
      case AdEventKind::Loaded:
        onLoaded.raise();
        break;
      case AdEventKind::FailedToLoad:
        onFailedToLoad.raise(e.message);
        break;
      case AdEventKind::Opened:
        onOpened.raise();
        break;
      case AdEventKind::Closed:
        onClosed.raise();
        break;
      case AdEventKind::LeftApplication:
        onLeftApplication.raise();
        break;
      default:
        break;
    }
  }
};

class SimRewarded final : public RewardedAd, public SimulatedAdvert {
 public:
  SimRewarded(const std::shared_ptr<SimulatedAdService::Core>& core, std::string unit)
      : SimulatedAdvert(core, AdKind::Rewarded, std::move(unit)) {}

  const std::string& unitId() const override { return info_.unit; }
  void load(const AdRequest& request) override { doLoad(request); }
  bool isLoaded() const override { return doIsLoaded(); }
  void show() override { doShowFullScreen(); }
  void destroy() override { doDestroy(); }

 private:
  // A normal run reaches the game as onOpening, onEarnedReward, onClosed; a reward is given only
  // for the EarnedReward event, so Closed on its own must not be read as one.
  void raise(const AdNetworkEvent& e) override {
    switch (e.kind) {
      case AdEventKind::Loaded:
        onLoaded.raise();
        break;
      case AdEventKind::FailedToLoad:
        onFailedToLoad.raise(e.message);
        break;
      case AdEventKind::Opening:
        onOpening.raise();
        break;
      case AdEventKind::FailedToShow:
        onFailedToShow.raise(e.message);
        break;
      case AdEventKind::EarnedReward:
        onEarnedReward.raise(kReward);
        break;
      case AdEventKind::Closed:
        onClosed.raise();
        break;
      default:
        break;
    }
  }
};

}  // namespace

// ---------------------------------------------------------------- the core

bool SimulatedAdService::Core::fullScreenUp() const {
  // Dropped adverts fail the lock and destroyed ones have `showing` cleared, so neither blocks the
  // next full-screen advert.
  for (const auto& [id, weak] : adverts)
    if (auto a = weak.lock(); a && a->info().kind != AdKind::Banner && a->info().showing) return true;
  return false;
}

// Fields go in the order call, advert, extras, error; a null `ad` means a call on the service
// itself. For a rewarded unit "u" shown too early, the log reads: ads: show of rewarded "u"
// refused: the advert is not loaded.
void SimulatedAdService::Core::traceCall(const SimulatedAdvert* ad, const char* call, Value::Map extra,
                                         const std::string& error) {
  Value::Map fields{{"call", call}};
  if (ad) {
    fields.emplace_back("ad", ad->kindName());
    fields.emplace_back("id", static_cast<std::int64_t>(ad->info().id));
    fields.emplace_back("unit", ad->info().unit);
  }
  for (auto& f : extra) fields.push_back(std::move(f));
  if (!error.empty()) {
    fields.emplace_back("error", error);
    app.log().warning(std::string("ads: ") + call + " of " + (ad ? ad->kindName() : "the service") +
                      (ad ? " \"" + ad->info().unit + "\"" : "") + " refused: " + error);
  }
  app.notices().emit("ad", std::move(fields));
}

// Hands one event to the game, on the main loop. The trace line is emitted before the handlers
// run, so calls they make are traced after the event that caused them.
void SimulatedAdService::Core::deliver(const AdNetworkEvent& e) {
  if (e.kind == AdEventKind::Initialized) {
    // Stays true once a start-up has succeeded; a later initialize() that ends not ready does not
    // undo it.
    started = started || e.ready;
    Value::Map fields{{"event", adEventName(e.kind)}, {"ready", e.ready}};
    if (!e.message.empty()) fields.emplace_back("message", e.message);
    app.notices().emit("ad_event", std::move(fields));
    if (pendingInits.empty()) return;
    // Taken off the queue before it runs, so a callback that calls initialize() again adds its new
    // entry behind those still waiting and cannot be handed its own event twice.
    InitCallback done = std::move(pendingInits.front());
    pendingInits.pop_front();
    if (done) guarded("initialized", [&] { done(AdInitStatus{e.ready, e.message}); });
    return;
  }
  auto it = adverts.find(e.ad);
  if (it == adverts.end()) return;
  // The handler may drop the game's last reference to this advert; without this lock the object
  // would be deleted while its own method is running.
  std::shared_ptr<SimulatedAdvert> ad = it->second.lock();  // held while its handlers run
  if (!ad) {
    adverts.erase(it);
    return;
  }
  // Cancelling does not reach events already taken from the network. If a handler destroys an
  // advert whose event comes later in the same batch, that event is dropped here.
  if (ad->info().destroyed) return;
  Value::Map fields{{"ad", ad->kindName()},
                    {"id", static_cast<std::int64_t>(ad->info().id)},
                    {"unit", ad->info().unit},
                    {"event", adEventName(e.kind)}};
  if (!e.message.empty()) fields.emplace_back("message", e.message);
  if (e.kind == AdEventKind::EarnedReward)
    fields.emplace_back("reward", Value::Map{{"type", kReward.type}, {"amount", kReward.amount}});
  app.notices().emit("ad_event", std::move(fields));
  guarded(std::string(ad->kindName()) + " " + adEventName(e.kind), [&] { ad->receive(e); });
}

// ---------------------------------------------------------------- what the player sees

namespace {

// The simulated adverts on screen: the banner as a strip along the top, a full-screen advert as a
// placeholder with its remaining seconds and a close button. Each says plainly that it stands in
// for an advert. It takes the pointer wherever it covers the screen.
class AdOverlay final : public ScreenOverlay {
 public:
  explicit AdOverlay(std::weak_ptr<SimulatedAdService::Core> core) : core_(std::move(core)) {}

  static constexpr float kBannerHeight = 56;
  static constexpr float kCloseSize = 76;

  void panels(const UiLayout& layout, std::vector<OverlayPanel>& out) const override {
    auto c = core_.lock();
    if (!c) return;
    const Vec2 size = layout.canvasSize();
    const float w = size.x / 2, h = size.y / 2;
    const SimulatedAdInfo* full = nullptr;
    bool banner = false;
    // Copies are taken because each lock ends with its loop pass. The list is complete before
    // `full` points into it, so growing it later would leave that pointer dangling.
    std::vector<SimulatedAdInfo> infos;
    for (const auto& [id, weak] : c->adverts)
      if (auto a = weak.lock(); a && a->info().showing && !a->info().destroyed) infos.push_back(a->info());
    for (const SimulatedAdInfo& i : infos) {
      if (i.kind == AdKind::Banner) banner = true;
      if (i.kind != AdKind::Banner) full = &i;
    }
    // The canvas origin is its centre and y grows upwards: on a canvas 1080 high, the strip runs
    // from y = 484 to 540. It is left out while a full-screen advert is up.
    if (banner && !full)
      out.push_back({{-w, h - kBannerHeight, w, h},
                     "advert_banner",
                     "Advert banner \u2014 this strip stands in for an advert",
                     22,
                     {1, 0.82f, 0.25f, 1},
                     true});
    if (!full) return;
    const bool rewarded = full->kind == AdKind::Rewarded;
    // Rounded up so the count reaches 0 only when the time is over: shown at 10.0 for 2 seconds,
    // it reads 2 at 10.3 and 1 at 11.2. The clamp covers the time between falling due and the
    // Closed event being handled.
    const int left =
        static_cast<int>(std::ceil(std::max(0.0, full->shownAt + c->settings.showSeconds - c->now())));
    out.push_back({{-w, -h, w, h}, "advert_full", "", 0, {}, false});
    out.push_back({{-420, -170, 420, 190},
                   "advert_card",
                   rewarded ? "Rewarded advert\nThis screen stands in for a video advert."
                            : "Advert\nThis screen stands in for a full-screen advert.",
                   40,
                   {1, 1, 1, 1},
                   true});
    out.push_back({{-420, -260, 420, -190},
                   "",
                   rewarded ? "Your reward comes in " + std::to_string(left) + " s"
                            : "Closes in " + std::to_string(left) + " s",
                   30,
                   {1, 0.82f, 0.25f, 1},
                   false});
    out.push_back({closeBox(layout), "advert_close", "", 0, {}, false});
  }

  // Names the advert that takes the pointer at this point; an empty answer means none does. A
  // full-screen advert covers every point, so the position matters only for a banner.
  std::string covers(Vec2 screenPoint, const UiLayout& layout) const override {
    auto c = core_.lock();
    if (!c) return {};
    const Vec2 p = layout.screenToCanvas(screenPoint);
    const Vec2 size = layout.canvasSize();
    bool banner = false;
    for (const auto& [id, weak] : c->adverts) {
      auto a = weak.lock();
      if (!a || !a->info().showing || a->info().destroyed) continue;
      if (a->info().kind == AdKind::Interstitial) return "the interstitial advert";
      if (a->info().kind == AdKind::Rewarded) return "the rewarded advert";
      // Noted rather than returned, because a full-screen advert with a higher id may still follow
      // and takes precedence.
      banner = true;
    }
    if (banner && p.y >= size.y / 2 - kBannerHeight) return "the banner advert";
    return {};
  }

  void click(Vec2 screenPoint, const UiLayout& layout) override {
    auto c = core_.lock();
    if (!c) return;
    auto* service = c->app.facility<AdService>();
    // The app's advert service may be another implementation, which has no simulated taps; the tap
    // is then ignored.
    auto* sim = dynamic_cast<SimulatedAdService*>(service);
    if (!sim) return;
    std::string error;
    if (c->fullScreenUp()) {
      // While a full-screen advert is up, a tap outside the close box is swallowed and does not
      // reach a banner beneath it.
      if (closeBox(layout).contains(layout.screenToCanvas(screenPoint))) sim->close(error);
      return;
    }
    sim->click(AdKind::Banner, error);
  }

 private:
  // Used for both drawing and hit testing, so the two cannot drift apart. On a 1920 by 1080 canvas
  // the box spans x 854 to 930 and y 434 to 510, 30 units in from the top right corner.
  static Box closeBox(const UiLayout& layout) {
    const Vec2 size = layout.canvasSize();
    const float x = size.x / 2 - 30, y = size.y / 2 - 30;
    return {x - kCloseSize, y - kCloseSize, x, y};
  }
  std::weak_ptr<SimulatedAdService::Core> core_;
};

}  // namespace

// ---------------------------------------------------------------- the service

SimulatedAdService::SimulatedAdService(App& app, SimulatedAdSettings settings, std::uint64_t seed) {
  // One bad value discards the whole set here, since a constructor has no earlier settings to
  // keep; setSettings() refuses the change instead.
  std::string problem = settings.check();
  if (!problem.empty()) {
    app.log().error("ads: " + problem + "; the simulated service uses its defaults");
    settings = SimulatedAdSettings{};
  }
  core_ = std::make_shared<Core>(app, std::move(settings), seed);
  UiInput::of(app).addOverlay(std::make_shared<AdOverlay>(core_));
}

// Releasing the Core makes the weak pointers in the adverts and the overlay fail to lock, so
// adverts that outlive the service turn inert and the overlay draws nothing.
SimulatedAdService::~SimulatedAdService() = default;

void SimulatedAdService::initialize(InitCallback onComplete) {
  core_->traceCall(nullptr, "initialize");
  // Queued even when empty: deliver() takes one entry per Initialized, and a gap would give the
  // next caller's callback the wrong result.
  core_->pendingInits.push_back(std::move(onComplete));
  core_->network.initialize(core_->now());
}

void SimulatedAdService::setMediationConsent(bool consent) {
  // Recorded and traced for tests to read; it has no influence on how loads are filled.
  core_->traceCall(nullptr, "set_consent", {{"consent", consent}});
  core_->consent = consent;
}

void SimulatedAdService::setPauseAppDuringFullScreenAds(bool pause) {
  core_->traceCall(nullptr, "set_pause_app", {{"on", pause}});
  core_->pauseApp = pause;
}

namespace {
// Must be called for each new advert, as events find their target through this table. The cast
// shares ownership with the game's handle, so the entry expires when the game drops its last
// reference.
template <class T>
void remember(SimulatedAdService::Core& core, const std::shared_ptr<T>& ad) {
  // Forget the adverts the game dropped, so the table stays as small as what it holds.
  std::erase_if(core.adverts, [](const auto& entry) { return entry.second.expired(); });
  core.adverts.emplace(ad->info().id, std::static_pointer_cast<SimulatedAdvert>(ad));
}
}  // namespace

std::shared_ptr<BannerAd> SimulatedAdService::createBanner(std::string unitId, AdSize size,
                                                           AdPosition position) {
  auto ad = std::make_shared<SimBanner>(core_, std::move(unitId), size, position);
  // Stored before the trace line is written; the banner already has its id from its constructor,
  // so the "create" line carries it.
  remember(*core_, ad);
  core_->traceCall(ad.get(), "create", {{"size", size.name()}, {"position", adPositionName(position)}});
  return ad;
}

std::shared_ptr<InterstitialAd> SimulatedAdService::createInterstitial(std::string unitId) {
  auto ad = std::make_shared<SimInterstitial>(core_, std::move(unitId));
  remember(*core_, ad);
  core_->traceCall(ad.get(), "create");
  return ad;
}

std::shared_ptr<RewardedAd> SimulatedAdService::createRewarded(std::string unitId) {
  auto ad = std::make_shared<SimRewarded>(core_, std::move(unitId));
  remember(*core_, ad);
  core_->traceCall(ad.get(), "create");
  return ad;
}

// The once-a-frame step. advanceTo() waits for the worker to reach `now`, so whatever falls due by
// this frame is handled in it; calls made by handlers are posted and answered at a later advance.
void SimulatedAdService::deliverEvents() {
  Core& c = *core_;
  const double now = c.now();
  if (c.network.needsAdvance(now)) {
    c.network.advanceTo(now, c.app.device().reachability() != Reachability::None);
    for (const AdNetworkEvent& e : c.network.takeEvents()) c.deliver(e);
  }
  // The service's option to pause the app while a full-screen advert is up: the game stands
  // still under it (its clocks, physics and tweens), as a phone's game does under a real one.
  if (c.settings.holdGame && appPausedByAdvert()) c.app.time().holdThisFrame();
}

const SimulatedAdSettings& SimulatedAdService::settings() const {
  return core_->settings;
}

bool SimulatedAdService::setSettings(const SimulatedAdSettings& settings, std::string& error) {
  error = settings.check();
  if (!error.empty()) return false;
  // Both copies change together: this one drives the countdown and the hold, the network's decides
  // fills and timings.
  core_->settings = settings;
  core_->network.configure(settings);
  return true;
}

// Posts the tap and returns; the resulting events reach the game at a later deliverEvents(). True
// means an advert was there to tap, not that handlers have run.
bool SimulatedAdService::click(AdKind kind, std::string& error) {
  if (kind == AdKind::Rewarded) {
    error = "only a banner or an interstitial can be tapped";
    return false;
  }
  std::shared_ptr<SimulatedAdvert> target;
  // The loop does not stop at the first match, so with several banners showing the newest one,
  // with the highest id, gets the tap.
  for (const auto& [id, weak] : core_->adverts)
    if (auto a = weak.lock(); a && a->info().kind == kind && a->info().showing && !a->info().destroyed)
      target = a;
  if (!target) {
    error = kind == AdKind::Banner ? "no banner is on screen" : "no interstitial is up";
    return false;
  }
  core_->network.click(target->info().id, kind, core_->now());
  return true;
}

bool SimulatedAdService::close(std::string& error) {
  for (const auto& [id, weak] : core_->adverts)
    if (auto a = weak.lock();
        a && a->info().kind != AdKind::Banner && a->info().showing && !a->info().destroyed) {
      core_->traceCall(a.get(), "close");
      // `showing` is left set here; receive() clears it when the Closed event is delivered, so the
      // advert still counts as up until then.
      core_->network.close(a->info().id, core_->now());
      return true;
    }
  error = "no interstitial or rewarded advert is up";
  return false;
}

double SimulatedAdService::remainingSeconds() const {
  for (const auto& [id, weak] : core_->adverts)
    if (auto a = weak.lock(); a && a->info().kind != AdKind::Banner && a->info().showing)
      return std::max(0.0, a->info().shownAt + core_->settings.showSeconds - core_->now());
  return 0;
}

bool SimulatedAdService::started() const {
  return core_->started;
}
std::optional<bool> SimulatedAdService::mediationConsent() const {
  return core_->consent;
}
bool SimulatedAdService::pausesAppDuringFullScreenAds() const {
  return core_->pauseApp;
}
// Reports the game's option alone. Whether the clocks are really held also depends on the holdGame
// setting, which deliverEvents() checks.
bool SimulatedAdService::appPausedByAdvert() const {
  return core_->pauseApp && core_->fullScreenUp();
}

// Returns copies, so the list does not change with later events. Destroyed adverts are included
// while the game holds them, marked by their `destroyed` flag.
std::vector<SimulatedAdInfo> SimulatedAdService::adverts() const {
  std::vector<SimulatedAdInfo> out;
  for (const auto& [id, weak] : core_->adverts)
    if (auto a = weak.lock()) out.push_back(a->info());
  return out;
}

}  // namespace mr
