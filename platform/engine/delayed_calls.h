#pragma once
// The world's delayed calls (Component::callLater / callRepeating): two heaps, one counting scaled
// time and one real time, of method calls by name, fired by the frame loop after the updates.
// Internal to platform/engine: game code goes through Component.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/ref.h"

namespace mr {

class Component;
class Time;
class World;
struct MethodInfo;

class DelayedCalls {
 public:
  DelayedCalls(World& world, const Time& time) : world_(world), time_(time) {}
  DelayedCalls(const DelayedCalls&) = delete;
  DelayedCalls& operator=(const DelayedCalls&) = delete;

  // `interval` < 0: once.
  void schedule(Component& c, const MethodInfo& method, double delay, double interval, bool realTime);
  // Cancels `c`'s pending calls of `method` (all of them when empty).
  void cancel(const Component& c, std::string_view method);
  bool pending(const Component& c, std::string_view method) const;
  std::size_t count() const { return pending_; }
  // Fires the calls due by then; a call ends with its component.
  void run(double now, double realNow);

 private:
  struct Call {
    double due;
    std::uint64_t seq;
    Component* component;
    std::uint64_t componentId;
    ObjectRef object;
    const MethodInfo* method;
    double interval;  // < 0: once
    bool cancelled;
  };
  struct CallLater {
    bool operator()(const Call* a, const Call* b) const {
      return a->due != b->due ? a->due > b->due : a->seq > b->seq;
    }
  };
  void fire(std::vector<Call*>& heap, double now);
  Call* newCall();
  void freeCall(Call* call);

  World& world_;
  const Time& time_;
  std::vector<Call*> scaled_;  // binary heaps ordered by CallLater
  std::vector<Call*> real_;
  std::vector<std::unique_ptr<Call[]>> blocks_;
  std::vector<Call*> free_;
  std::uint64_t seq_ = 0;
  std::size_t pending_ = 0;
};

}  // namespace mr
