/*
 * Keeps delayed method calls in two heaps, one for scaled and one for real time, with the earliest
 * call in front. A scheduled call takes a Call from a pool; run() pops those that are due, drops
 * the cancelled ones and those whose component is gone, and invokes the rest.
 */
#include "platform/engine/delayed_calls.h"

#include <algorithm>

#include "platform/engine/registry.h"
#include "platform/engine/world.h"

namespace mr {

DelayedCalls::Call* DelayedCalls::newCall() {
  if (free_.empty()) {
    constexpr std::size_t kBlock = 256;
    blocks_.push_back(std::make_unique<Call[]>(kBlock));
    Call* block = blocks_.back().get();
    // Pushed from last to first, so that element 0 is handed out first. Blocks stay allocated,
    // which keeps the pointers in the heaps valid.
    for (std::size_t i = kBlock; i-- > 0;) free_.push_back(&block[i]);
  }
  Call* c = free_.back();
  free_.pop_back();
  return c;
}

void DelayedCalls::freeCall(Call* call) {
  call->component = nullptr;
  free_.push_back(call);
}

void DelayedCalls::schedule(Component& c, const MethodInfo& method, double delay, double interval,
                            bool realTime) {
  Call* call = newCall();
  call->due = (realTime ? time_.realTime() : time_.time()) + std::max(delay, 0.0);
  call->seq = ++seq_;
  call->component = &c;
  call->componentId = c.componentId();
  call->object = c.object().ref();
  call->method = &method;
  call->interval = interval;
  call->cancelled = false;
  auto& heap = realTime ? real_ : scaled_;
  heap.push_back(call);
  // The standard heap puts the largest in front; CallLater turns that round, and equal times go by
  // seq, in order of scheduling.
  std::push_heap(heap.begin(), heap.end(), CallLater{});
  ++pending_;
}

void DelayedCalls::cancel(const Component& c, std::string_view method) {
  for (auto* heap : {&scaled_, &real_})
    for (Call* call : *heap)
      if (call->component == &c && call->componentId == c.componentId() &&
          (method.empty() || call->method->name == method))
        call->cancelled = true;
}

bool DelayedCalls::pending(const Component& c, std::string_view method) const {
  for (const auto* heap : {&scaled_, &real_})
    for (const Call* call : *heap)
      if (!call->cancelled && call->component == &c && call->componentId == c.componentId() &&
          (method.empty() || call->method->name == method))
        return true;
  return false;
}

void DelayedCalls::fire(std::vector<Call*>& heap, double now) {
  // Calls made by a firing call are due one frame later at the earliest, as a delay of 0 is.
  std::uint64_t lastSeq = seq_;
  while (!heap.empty() && heap.front()->due <= now && heap.front()->seq <= lastSeq) {
    std::pop_heap(heap.begin(), heap.end(), CallLater{});
    Call* call = heap.back();
    heap.pop_back();
    --pending_;
    GameObject* o = world_.get(call->object);
    // The id is compared as well as the address, which a newer component may have taken over.
    bool alive = o && !call->cancelled && o->hasComponentId(call->componentId, call->component);
    if (!alive) {
      freeCall(call);
      continue;
    }
    Component& comp = *call->component;
    const MethodInfo& m = *call->method;
    if (call->interval >= 0) {
      // Counted from the due time, not from now, so late frames add no drift: due at 2.0 with
      // interval 0.5, fired at 2.1, it is next due at 2.5.
      call->due += std::max(call->interval, 1e-6);
      // The new number is above lastSeq, so a call fires at most once per run.
      call->seq = ++seq_;
      heap.push_back(call);
      std::push_heap(heap.begin(), heap.end(), CallLater{});
      ++pending_;
    } else {
      freeCall(call);
    }
    // Invoked after rescheduling, so that the method can cancel its own repetition.
    world_.guarded(comp, m.name.c_str(), [&] { m.invoke(&comp, Value()); });
  }
}

void DelayedCalls::run(double now, double realNow) {
  fire(scaled_, now);
  fire(real_, realNow);
}

}  // namespace mr
