/*
 * Runs coroutines on behalf of components. start() takes over the handle and runs it to its first
 * wait, run() resumes those whose wait is over by the clocks it is given, and stop() ends those of
 * one component. A finished or stopped entry keeps its place in running_, marked stopped, until
 * the end of run() sweeps it out.
 */
#include "platform/engine/timed_sequences.h"

#include <algorithm>
#include <string>

#include "platform/engine/world.h"
#include "platform/log/log.h"

namespace mr {

TimedSequences::~TimedSequences() {
  for (auto& s : running_)
    if (s->handle) s->handle.destroy();
}

void TimedSequences::start(Component& c, Sequence sequence) {
  if (!sequence.valid()) return;
  if (!c.object().activeInHierarchy()) {
    log_.error(c.typeName() + ": a sequence cannot start while \"" + c.object().name() + "\" is inactive");
    return;
  }
  auto s = std::make_unique<Running>();
  s->handle = sequence.release();
  s->component = &c;
  s->componentId = c.componentId();
  s->object = c.object().ref();
  s->wakeAt = 0;
  s->suspendedFrame = 0;
  s->stopped = false;
  // The entry has its own allocation, so this pointer holds even if the sequence starts others and
  // running_ grows.
  Running* raw = s.get();
  running_.push_back(std::move(s));
  resume(*raw);
  noteSuspended(*raw, time_.time(), time_.realTime(), time_.frameCount());
}

void TimedSequences::noteSuspended(Running& s, double now, double realNow, std::uint64_t frame) {
  if (!s.handle) return;
  const WaitRequest& next = s.handle.promise().wait;
  s.suspendedFrame = frame;
  // A wait of 2 seconds begun at 10 on its own clock wakes at 12. NextFrame and Until carry 0
  // seconds and do not look at wakeAt.
  s.wakeAt = next.kind == WaitKind::Real ? realNow + next.seconds : now + next.seconds;
}

void TimedSequences::resume(Running& s) {
  Sequence::Handle h = s.handle;
  Sequence::Handle outer = current_;
  current_ = h;
  h.resume();
  current_ = outer;
  // Taken out before destroy(), which frees the promise that holds it.
  std::exception_ptr error = std::exchange(h.promise().error, nullptr);
  // A sequence stopped from inside may have taken its component with it.
  const bool stoppedInside = s.stopped;
  if (error || s.stopped || h.done()) {
    s.stopped = true;
    h.destroy();
    s.handle = {};
  }
  if (!error) return;
  // A missing scene object ends the sequence with a log line, as World::guarded does for every
  // other call into game code; anything else is a bug and goes on up, the sequence already ended.
  try {
    std::rethrow_exception(error);
  } catch (const MissingObject& e) {
    log_.error((stoppedInside ? std::string("sequence") : s.component->typeName()) +
               " sequence: " + e.what());
  }
}

void TimedSequences::run(double now, double realNow, std::uint64_t frame) {
  // Sequences started during the pass lie beyond n and wait for the next one; start() has already
  // run them to their first wait.
  const std::size_t n = running_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Running& s = *running_[i];
    if (s.stopped || !s.handle) continue;
    GameObject* o = world_.get(s.object);
    // The component pointer may be stale by now, so it is checked through the object reference and
    // the id before anything uses it.
    if (!o || !o->hasComponentId(s.componentId, s.component)) {
      s.stopped = true;
      s.handle.destroy();
      s.handle = {};
      continue;
    }
    auto& w = s.handle.promise().wait;
    bool due = false;
    switch (w.kind) {
      case WaitKind::None:
        due = true;
        break;
      case WaitKind::NextFrame:
        // A wait begun in frame 7 cannot end before frame 8, so even seconds(0) gives up the rest
        // of the frame.
        due = s.suspendedFrame < frame;
        break;
      case WaitKind::Scaled:
        due = s.suspendedFrame < frame && now >= s.wakeAt;
        break;
      case WaitKind::Real:
        due = s.suspendedFrame < frame && realNow >= s.wakeAt;
        break;
      case WaitKind::Until:
        due = s.suspendedFrame < frame && w.until && w.until();
        break;
    }
    if (!due) continue;
    resume(s);
    noteSuspended(s, now, realNow, frame);
  }
  std::erase_if(running_, [](const auto& s) { return s->stopped && !s->handle; });
}

void TimedSequences::stop(const Component& c) {
  for (auto& s : running_) {
    if (s->stopped || s->component != &c || s->componentId != c.componentId()) continue;
    // For the sequence being resumed now the mark is enough: resume() destroys the coroutine once
    // control is back from it.
    s->stopped = true;
    if (s->handle && s->handle != current_) {
      s->handle.destroy();
      s->handle = {};
    }
  }
}

std::size_t TimedSequences::count() const {
  return static_cast<std::size_t>(
      std::count_if(running_.begin(), running_.end(), [](const auto& s) { return !s->stopped; }));
}

}  // namespace mr
