/*
 * Switches scenes: a request is looked up in the table, held as the single pending load and
 * carried out by endOfFrame, which has the source prepare the new scene before the old one is
 * unloaded. loadNow takes the same last steps at once, without the pending slot. Each activated
 * scene gets a fresh handle, by which the world tells its objects from those of other scenes and
 * from kept ones.
 */
#include "platform/engine/scenes.h"

#include <algorithm>

#include "platform/engine/notice.h"
#include "platform/engine/world.h"
#include "platform/log/log.h"

namespace mr {

SceneManager::SceneManager(World& world, Log& log, Notifier& notices, std::vector<SceneEntry> table,
                           std::shared_ptr<SceneSource> source)
    : world_(world), log_(log), notices_(notices), table_(std::move(table)), source_(std::move(source)) {}

const SceneEntry* SceneManager::entry(int index) const {
  for (const SceneEntry& e : table_)
    if (e.index == index) return &e;
  return nullptr;
}

const SceneEntry* SceneManager::entry(std::string_view name) const {
  for (const SceneEntry& e : table_)
    if (!e.name.empty() && e.name == name) return &e;
  return nullptr;
}

bool SceneManager::request(const SceneEntry* e, std::shared_ptr<AsyncLoad> async) {
  if (pending_)
    log_.warning("scene \"" + pending_->entry->name + "\" was still to load; \"" + e->name +
                 "\" replaces it");
  pending_ = std::make_unique<Pending>();
  // Entries are held by pointer, here and in active_; this works because the table is not changed
  // after construction.
  pending_->entry = e;
  pending_->async = std::move(async);
  return true;
}

bool SceneManager::load(int index) {
  const SceneEntry* e = entry(index);
  if (!e) {
    log_.error("no scene with build index " + std::to_string(index) + " in the scene table");
    return false;
  }
  return request(e, nullptr);
}

bool SceneManager::load(std::string_view name) {
  const SceneEntry* e = entry(name);
  if (!e) {
    log_.error("no scene named \"" + std::string(name) + "\" in the scene table");
    return false;
  }
  return request(e, nullptr);
}

std::shared_ptr<AsyncLoad> SceneManager::loadAsync(int index) {
  auto async = std::make_shared<AsyncLoad>();
  const SceneEntry* e = entry(index);
  if (!e) {
    log_.error("no scene with build index " + std::to_string(index) + " in the scene table");
    return async;
  }
  request(e, async);
  return async;
}

std::shared_ptr<AsyncLoad> SceneManager::loadAsync(std::string_view name) {
  auto async = std::make_shared<AsyncLoad>();
  const SceneEntry* e = entry(name);
  if (!e) {
    log_.error("no scene named \"" + std::string(name) + "\" in the scene table");
    return async;
  }
  request(e, async);
  return async;
}

bool SceneManager::loadNow(int index) {
  const SceneEntry* e = entry(index);
  if (!e) {
    log_.error("no scene with build index " + std::to_string(index) + " in the scene table");
    return false;
  }
  std::string error;
  auto prepared = source_->prepare(*e, error);
  if (!prepared) {
    log_.error(error);
    return false;
  }
  return activate(*e, *prepared);
}

bool SceneManager::activate(const SceneEntry& e, const PreparedScene& prepared) {
  world_.unloadScene(activeHandle_);
  // Handles count up from 1 and are not reused. The new one must be current before build() runs,
  // since World::create stamps it on objects that have no parent.
  activeHandle_ = ++nextHandle_;
  world_.setCurrentScene(activeHandle_);
  active_ = &e;
  prepared.build(world_);
  notices_.emit("scene", {{"index", e.index}, {"name", e.name}});
  // A copy, so that a listener may add or remove listeners while the loop runs; one removed
  // meanwhile still hears this load.
  auto listeners = listeners_;
  for (auto& [id, l] : listeners) l(e);
  return true;
}

void SceneManager::endOfFrame() {
  if (!pending_) return;
  Pending& p = *pending_;
  // The scene is read once, on the first call after the request; later calls for an asynchronous
  // load find it in prepared.
  if (!p.prepared && !p.failed) {
    std::string error;
    p.prepared = source_->prepare(*p.entry, error);
    if (!p.prepared) {
      // A scene that cannot be read is never half-loaded: the current one stays.
      log_.error(error);
      p.failed = true;
    }
  }
  if (p.failed) {
    pending_.reset();
    return;
  }
  // An asynchronous load reports progress over a few frames before the switch.
  if (p.async && p.async->progress < 0.9f) {
    // Three calls give 0.3, 0.6 and 0.9, and the fourth switches. The clamp matters, as 0.3f added
    // three times lands just above 0.9f.
    p.async->progress = std::min(0.9f, p.async->progress + 0.3f);
    return;
  }
  // Moved out first, so that a load requested by build() or by a listener finds the slot empty and
  // waits for the next call.
  std::unique_ptr<Pending> done = std::move(pending_);
  activate(*done->entry, *done->prepared);
  if (done->async) {
    done->async->progress = 1.0f;
    done->async->isDone = true;
  }
}

int SceneManager::onLoaded(std::function<void(const SceneEntry&)> listener) {
  listeners_.emplace_back(nextListener_, std::move(listener));
  return nextListener_++;
}

void SceneManager::removeOnLoaded(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

}  // namespace mr
