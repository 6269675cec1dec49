#pragma once
// The world's timed sequences (Component::startSequence): the running coroutines, each woken by
// the frame loop once its wait is over, stopped with its component or its object's deactivation.
// Internal to platform/engine: game code goes through Component.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/ref.h"
#include "platform/engine/sequence.h"

namespace mr {

class Component;
class Log;
class Time;
class World;

class TimedSequences {
 public:
  TimedSequences(World& world, const Time& time, Log& log) : world_(world), time_(time), log_(log) {}
  // Destroys the coroutines without running them on: the world is going away.
  ~TimedSequences();
  TimedSequences(const TimedSequences&) = delete;
  TimedSequences& operator=(const TimedSequences&) = delete;

  // Runs it at once up to its first wait; refused (logged) while `c`'s object is inactive.
  void start(Component& c, Sequence sequence);
  void stop(const Component& c);
  std::size_t count() const;
  void run(double now, double realNow, std::uint64_t frame);

 private:
  struct Running {
    Sequence::Handle handle;
    Component* component;
    std::uint64_t componentId;
    ObjectRef object;
    double wakeAt;
    std::uint64_t suspendedFrame;
    bool stopped;
  };
  void resume(Running& s);
  void noteSuspended(Running& s, double now, double realNow, std::uint64_t frame);

  World& world_;
  const Time& time_;
  Log& log_;
  std::vector<std::unique_ptr<Running>> running_;
  Sequence::Handle current_;  // the one resumed now, which a stop from inside must not destroy
};

}  // namespace mr
