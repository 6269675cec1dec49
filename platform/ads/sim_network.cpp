/*
 * Simulates an advertising network on a worker thread that runs on the main loop's clock rather
 * than real time. Each main-loop call queues a command; the worker turns most of them into timers
 * sorted by due time, and a tick moves the due ones to events_. advanceTo() posts that tick and
 * blocks until the worker acknowledges it, so the events due by then are queued when it returns.
 * ackMutex_ guards the fields both threads use for this handshake.
 */
#include "platform/ads/sim_network.h"

#include <cmath>
#include <exception>

namespace mr {

namespace {
// Events fall due within this much of their time, so that sums of frame times that come out a
// hair short still count.
constexpr double kDueSlack = 1e-9;

bool finiteAtLeastZero(double v) {
  return std::isfinite(v) && v >= 0;
}
}  // namespace

const char* adKindName(AdKind kind) {
  switch (kind) {
    case AdKind::Banner:
      return "banner";
    case AdKind::Interstitial:
      return "interstitial";
    case AdKind::Rewarded:
      return "rewarded";
  }
  return "?";
}

const char* adEventName(AdEventKind kind) {
  switch (kind) {
    case AdEventKind::Initialized:
      return "initialized";
    case AdEventKind::Loaded:
      return "loaded";
    case AdEventKind::FailedToLoad:
      return "failed_to_load";
    case AdEventKind::Opened:
      return "opened";
    case AdEventKind::Opening:
      return "opening";
    case AdEventKind::Closed:
      return "closed";
    case AdEventKind::LeftApplication:
      return "left_application";
    case AdEventKind::FailedToShow:
      return "failed_to_show";
    case AdEventKind::EarnedReward:
      return "earned_reward";
  }
  return "?";
}

std::string SimulatedAdSettings::check() const {
  // Both ends of the range are valid, while NaN and infinity fail isfinite. The first broken rule
  // is the one reported, and an empty result means the settings can be used.
  if (!(std::isfinite(fill) && fill >= 0 && fill <= 1)) return "fill must be a number from 0 to 1";
  if (!finiteAtLeastZero(loadSeconds)) return "load_seconds must be a number of seconds, 0 or more";
  if (!finiteAtLeastZero(showSeconds)) return "show_seconds must be a number of seconds, 0 or more";
  return {};
}

SimulatedAdNetwork::SimulatedAdNetwork(SimulatedAdSettings settings, std::uint64_t seed)
    : settings_(std::move(settings)), rng_(seed), worker_([this] { run(); }) {}

SimulatedAdNetwork::~SimulatedAdNetwork() {
  // Closing wakes the worker, which still handles the commands already queued before run() ends.
  // Without it the join would wait forever on a worker blocked in waitPop().
  commands_.close();
  if (worker_.joinable()) worker_.join();
}

// ---------------------------------------------------------------- the main loop's side

void SimulatedAdNetwork::post(Command c) {
  posted_ = true;
  commands_.push(std::move(c));
}

void SimulatedAdNetwork::configure(const SimulatedAdSettings& settings) {
  Command c;
  c.op = Op::Configure;
  c.settings = settings;
  post(std::move(c));
}

void SimulatedAdNetwork::initialize(double now) {
  Command c;
  c.op = Op::Initialize;
  c.at = now;
  post(std::move(c));
}

void SimulatedAdNetwork::load(std::uint64_t ad, double now, std::string failure) {
  Command c;
  c.op = Op::Load;
  c.ad = ad;
  c.at = now;
  c.text = std::move(failure);
  post(std::move(c));
}

void SimulatedAdNetwork::show(std::uint64_t ad, AdKind kind, double now) {
  Command c;
  c.op = Op::Show;
  c.ad = ad;
  c.kind = kind;
  c.at = now;
  post(std::move(c));
}

void SimulatedAdNetwork::click(std::uint64_t ad, AdKind kind, double now) {
  Command c;
  c.op = Op::Click;
  c.ad = ad;
  c.kind = kind;
  c.at = now;
  post(std::move(c));
}

void SimulatedAdNetwork::cancel(std::uint64_t ad) {
  Command c;
  c.op = Op::Cancel;
  c.ad = ad;
  post(std::move(c));
}

void SimulatedAdNetwork::close(std::uint64_t ad, double now) {
  Command c;
  c.op = Op::Close;
  c.ad = ad;
  c.at = now;
  post(std::move(c));
}

bool SimulatedAdNetwork::needsAdvance(double now) const {
  // A fresh command may have created a timer that nextDue_ does not show yet, since only a tick
  // updates it.
  if (posted_) return true;
  std::lock_guard lock(ackMutex_);
  return !stopped_ && now + kDueSlack >= nextDue_;
}

void SimulatedAdNetwork::advanceTo(double now, bool reachable) {
  Command c;
  c.op = Op::Tick;
  c.at = now;
  c.reachable = reachable;
  c.seq = ++tickSeq_;
  const std::uint64_t seq = c.seq;
  post(std::move(c));
  // post() has just set the flag for the tick itself; left set, it would make needsAdvance() ask
  // for a tick every frame.
  posted_ = false;
  std::unique_lock lock(ackMutex_);
  // stopped_ is part of the condition so that a worker that has ended cannot leave the main loop
  // waiting for an acknowledgement.
  acked_.wait(lock, [&] { return stopped_ || doneSeq_ >= seq; });
}

// ---------------------------------------------------------------- the worker's side

void SimulatedAdNetwork::run() {
  try {
    while (auto c = commands_.waitPop()) handle(*c);
  } catch (const std::exception&) {
    // Nothing in here throws but an allocation failure; the main loop then stops waiting on us.
  }
  std::lock_guard lock(ackMutex_);
  stopped_ = true;
  acked_.notify_all();
}

void SimulatedAdNetwork::handle(Command& c) {
  switch (c.op) {
    case Op::Configure:
      settings_ = std::move(c.settings);
      break;
    case Op::Initialize: {
      Timer t;
      t.kind = AdEventKind::Initialized;
      at(c.at, std::move(t));
      break;
    }
    case Op::Load: {
      Timer t;
      t.ad = c.ad;
      // Only a provisional kind: answer makes fireDue() decide the outcome when the load falls
      // due. The delay is therefore fixed here, but reachability and fill are those in force at
      // the due time.
      t.kind = AdEventKind::FailedToLoad;
      t.message = std::move(c.text);
      t.answer = true;
      at(c.at + settings_.loadSeconds, std::move(t));
      break;
    }
    case Op::Show:
      if (c.kind == AdKind::Rewarded) {
        if (settings_.failShow) {
          at(c.at, Timer{c.ad, AdEventKind::FailedToShow, kAdShowFailedMessage, false});
          break;
        }
        at(c.at, Timer{c.ad, AdEventKind::Opening, {}, false});
        // The reward is queued before Closed with the same due time, and equal times fire in
        // queueing order, so it arrives first. With skip set, the advert closes without one.
        if (!settings_.skip)
          at(c.at + settings_.showSeconds, Timer{c.ad, AdEventKind::EarnedReward, {}, false});
        at(c.at + settings_.showSeconds, Timer{c.ad, AdEventKind::Closed, {}, false});
      } else {
        at(c.at, Timer{c.ad, AdEventKind::Opened, {}, false});
        at(c.at + settings_.showSeconds, Timer{c.ad, AdEventKind::Closed, {}, false});
      }
      break;
    case Op::Click:
      if (c.kind == AdKind::Banner) {
        at(c.at, Timer{c.ad, AdEventKind::Opened, {}, false});
        at(c.at, Timer{c.ad, AdEventKind::LeftApplication, {}, false});
        at(c.at + settings_.showSeconds, Timer{c.ad, AdEventKind::Closed, {}, false});
      } else {
        at(c.at, Timer{c.ad, AdEventKind::LeftApplication, {}, false});
      }
      break;
    case Op::Cancel:
    case Op::Close:
      // Everything still pending for this advert goes, including an unearned reward and the Closed
      // planned by Show. Close then queues its own Closed, so closing at 2 s an advert due to end
      // at 5 s raises Closed once, at the next tick.
      for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->second.ad == c.ad)
          it = timers_.erase(it);
        else
          ++it;
      }
      if (c.op == Op::Close) at(c.at, Timer{c.ad, AdEventKind::Closed, {}, false});
      break;
    case Op::Tick: {
      now_ = c.at;
      reachable_ = c.reachable;
      fireDue();
      // The acknowledgement comes after fireDue(), so the events are in events_ before the main
      // loop wakes. With no timers left, nextDue_ is infinity and needsAdvance() stays false until
      // another command is posted.
      std::lock_guard lock(ackMutex_);
      doneSeq_ = c.seq;
      nextDue_ = timers_.empty() ? std::numeric_limits<double>::infinity() : timers_.begin()->first.first;
      acked_.notify_all();
      break;
    }
  }
}

void SimulatedAdNetwork::at(double due, Timer timer) {
  // The growing sequence number keeps keys unique and makes timers with equal due times fire in
  // the order they were added.
  timers_.emplace(std::make_pair(due, ++timerSeq_), std::move(timer));
}

void SimulatedAdNetwork::fireDue() {
  // Ten frames of 0.1 s add up to 0.9999999999999999, which the slack still counts as reaching a
  // timer due at 1.0.
  while (!timers_.empty() && timers_.begin()->first.first <= now_ + kDueSlack) {
    Timer t = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    AdNetworkEvent e;
    e.ad = t.ad;
    e.kind = t.kind;
    e.message = std::move(t.message);
    if (t.kind == AdEventKind::Initialized) {
      e.ready = reachable_;
      if (!e.ready) e.message = kAdOfflineMessage;
    } else if (t.answer) {
      // A failure text given to load() comes first, then an unreachable network, and only then the
      // draw. Loads settled by the first two use up no random number.
      if (!e.message.empty()) {
        e.kind = AdEventKind::FailedToLoad;
      } else if (!reachable_) {
        e.kind = AdEventKind::FailedToLoad;
        e.message = kAdOfflineMessage;
      } else if (draw() < settings_.fill) {
        e.kind = AdEventKind::Loaded;
      } else {
        e.kind = AdEventKind::FailedToLoad;
        e.message = settings_.failLoadMessage;
      }
    }
    events_.push(std::move(e));
  }
}

// A number in [0, 1) from the top 53 bits, the same on every platform.
double SimulatedAdNetwork::draw() {
  // The shift leaves an integer below 2^53, which a double holds exactly; 2^52, for example,
  // becomes 0.5.
  return std::ldexp(static_cast<double>(rng_() >> 11), -53);
}

}  // namespace mr
