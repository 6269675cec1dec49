#pragma once
// The App owns everything a running game has: the world, time, scenes, the store, the device, the
// log, the facilities and the shared state. A new App starts from initial values; nothing mutable
// lives outside one.
#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/device/device.h"
#include "platform/engine/notice.h"
#include "platform/engine/random.h"
#include "platform/engine/scenes.h"
#include "platform/engine/time.h"
#include "platform/engine/world.h"
#include "platform/log/log.h"
#include "platform/store/store.h"

namespace mr {

class TypeRegistry;

// A runtime facility with a part in the frame (physics, tweens, adverts...).
class Facility {
 public:
  virtual ~Facility() = default;
  virtual void deliverEvents() {}               // start of the frame: queued input and service events
  virtual void physicsStep(double /*step*/) {}  // after the components' physicsStep()
  virtual void afterSequences() {}              // tweens
  virtual void endOfFrame() {}
};

struct AppConfig {
  std::vector<SceneEntry> scenes;
  std::shared_ptr<SceneSource> sceneSource;
  std::unique_ptr<Store> store;  // an in-memory one when empty
  DeviceConfig device;
  std::uint32_t seed = 1;
  int maxPhysicsStepsPerFrame = 8;
};

class App {
 public:
  App(const TypeRegistry& types, AppConfig config);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The app running on this thread (the most recently created one that is still alive).
  static App& current();
  static App* currentOrNull();

  const TypeRegistry& types() const { return types_; }
  Log& log() { return log_; }
  Notifier& notices() { return notices_; }
  Store& store() { return *store_; }
  Time& time() { return time_; }
  World& world() { return *world_; }
  SceneManager& scenes() { return *scenes_; }
  Device& device() { return device_; }
  Random& random() { return random_; }

  // Loads the first scene at once.
  bool launch(int sceneIndex = 0);
  // One frame of `realDelta` real seconds.
  void frame(double realDelta);
  void requestQuit();
  bool quitRequested() const { return quit_; }

  // Shared state living as long as the app, created on first use.
  template <class T>
  T& shared() {
    auto it = shared_.find(std::type_index(typeid(T)));
    if (it == shared_.end()) {
      auto holder = std::make_shared<T>();
      T& ref = *holder;
      shared_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(holder, holder.get()));
      return ref;
    }
    return *static_cast<T*>(it->second.get());
  }
  template <class T>
  T* sharedIfExists() {
    auto it = shared_.find(std::type_index(typeid(T)));
    return it == shared_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  template <class F>
  F& addFacility(std::unique_ptr<F> facility) {
    F& ref = *facility;
    facilityByType_[std::type_index(typeid(F))] = facility.get();
    facilities_.push_back(std::move(facility));
    return ref;
  }
  template <class F>
  F* facility() const {
    auto it = facilityByType_.find(std::type_index(typeid(F)));
    return it == facilityByType_.end() ? nullptr : static_cast<F*>(it->second);
  }

 private:
  const TypeRegistry& types_;
  App* previous_;
  Log log_;
  Notifier notices_;
  std::unique_ptr<Store> store_;
  Time time_;
  Device device_;
  Random random_;
  int maxPhysicsSteps_;
  double physicsDue_ = 0;  // scaled time the physics steps have still to cover
  bool quit_ = false;
  std::unordered_map<std::type_index, std::shared_ptr<void>> shared_;
  // Facilities outlive the world: components may hold facility resources until they are destroyed.
  std::vector<std::unique_ptr<Facility>> facilities_;
  std::unordered_map<std::type_index, Facility*> facilityByType_;
  std::unique_ptr<World> world_;
  std::unique_ptr<SceneManager> scenes_;
};

// A class-wide "instance" handle (the controller that started last, say) that belongs to the
// running app, so that a new app starts without one.
template <class T>
struct InstanceOf {
  Ref<T> ref;
};
template <class T>
Ref<T>& appInstance() {
  return App::current().shared<InstanceOf<T>>().ref;
}

}  // namespace mr
