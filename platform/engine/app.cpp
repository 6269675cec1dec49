#include "platform/engine/app.h"

#include <cmath>
#include <stdexcept>

#include "platform/engine/registry.h"

namespace mr {

namespace {
thread_local App* tCurrent = nullptr;

// An empty scene table entry builds nothing; used when an app is made without a scene source.
class NoScenes : public SceneSource {
 public:
  std::unique_ptr<PreparedScene> prepare(const SceneEntry& entry, std::string& error) override {
    error = "no scene source for scene \"" + entry.name + "\"";
    return nullptr;
  }
};
}  // namespace

App& App::current() {
  if (!tCurrent) throw std::logic_error("no app is running");
  return *tCurrent;
}

App* App::currentOrNull() {
  return tCurrent;
}

App::App(const TypeRegistry& types, AppConfig config)
    : types_(types),
      previous_(tCurrent),
      store_(config.store ? std::move(config.store) : Store::inMemory(log_)),
      device_(config.device, notices_, log_),
      random_(config.seed),
      maxPhysicsSteps_(std::max(1, config.maxPhysicsStepsPerFrame)) {
  tCurrent = this;
  log_.addSink([this](LogLevel level, std::string_view text) {
    notices_.emit("log", {{"level", logLevelName(level)}, {"text", std::string(text)}});
  });
  // The store may have been opened with a log that does not live as long as the app.
  store_->setLog(log_);
  store_->setWriteObserver([this](const StoreEntry& e) {
    Value v = std::visit([](const auto& x) { return Value(x); }, e.value);
    notices_.emit("prefs", {{"key", e.key}, {"kind", storeKindName(kindOf(e.value))}, {"value", v}});
  });
  time_.setTimeScaleObserver([this](float scale) { notices_.emit("time_scale", {{"value", scale}}); });
  device_.setQuitHandler([this] { requestQuit(); });
  world_ = std::make_unique<World>(*this, time_, types_, log_);
  auto source = config.sceneSource ? config.sceneSource : std::make_shared<NoScenes>();
  scenes_ =
      std::make_unique<SceneManager>(*world_, log_, notices_, std::move(config.scenes), std::move(source));
}

App::~App() {
  scenes_.reset();
  world_.reset();
  // Facilities go last made first, each unlisted before it goes: one that asks for another while
  // it is destroyed finds it or nothing, never a destroyed one.
  while (!facilities_.empty()) {
    std::unique_ptr<Facility> gone = std::move(facilities_.back());
    facilities_.pop_back();
    std::erase_if(facilityByType_, [&](const auto& entry) { return entry.second == gone.get(); });
    gone.reset();
  }
  shared_.clear();
  store_->flush();  // a last try for values a full or locked disk refused
  store_->setWriteObserver(nullptr);
  store_->setNoticeObserver(nullptr);
  if (tCurrent == this) tCurrent = previous_;
}

bool App::launch(int sceneIndex) {
  // The player notice of the store ("progress could not be saved: disk full"), also one raised
  // while it opened, once whoever shows it is listening.
  store_->setNoticeObserver([this](const std::string& text) { notices_.emit("notice", {{"text", text}}); });
  return scenes_->loadNow(sceneIndex);
}

void App::requestQuit() {
  if (!quit_) notices_.emit("quit");
  quit_ = true;
}

void App::frame(double realDelta) {
  App* outer = tCurrent;
  tCurrent = this;
  time_.beginFrame(realDelta);
  // Facilities create themselves on first use, possibly from a hook of another facility: index
  // loops, because adding one may move the vector.
  for (std::size_t i = 0; i < facilities_.size(); ++i) facilities_[i]->deliverEvents();

  // Physics runs in fixed steps of scaled time; a long frame runs a bounded number of them.
  const double step = time_.physicsStepLength();
  double& acc = physicsDue_;
  acc += time_.frameTime();
  int steps = 0;
  while (acc + 1e-9 >= step && steps < maxPhysicsSteps_) {
    world_->runPhysicsSteps();
    for (std::size_t i = 0; i < facilities_.size(); ++i) facilities_[i]->physicsStep(step);
    time_.advancePhysicsTime(step);
    acc -= step;
    ++steps;
  }
  if (steps == maxPhysicsSteps_ && acc > step) acc = std::fmod(acc, step);

  world_->runStarts();
  world_->runUpdates();
  world_->runDelayedCalls(time_.time(), time_.realTime());
  world_->runSequences(time_.time(), time_.realTime(), time_.frameCount());
  for (std::size_t i = 0; i < facilities_.size(); ++i) facilities_[i]->afterSequences();

  world_->endOfFrame();
  for (std::size_t i = 0; i < facilities_.size(); ++i) facilities_[i]->endOfFrame();
  scenes_->endOfFrame();
  tCurrent = outer;
}

}  // namespace mr
