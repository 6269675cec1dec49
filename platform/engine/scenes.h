#pragma once
// Scenes by build index or name, loaded plainly or asynchronously; a load replaces the current
// scene at the end of the frame, and objects kept across loads survive it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mr {

class World;
class Log;
class Notifier;

struct SceneEntry {
  int index = 0;
  std::string name;
  std::string file;  // relative to the scene folder
};

// A scene read and checked, ready to be built into a world.
class PreparedScene {
 public:
  virtual ~PreparedScene() = default;
  virtual void build(World& world) const = 0;
};

// Reads scenes. prepare() does all the checking, so that a bad scene is refused before the
// running scene is torn down.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  virtual std::unique_ptr<PreparedScene> prepare(const SceneEntry& entry, std::string& error) = 0;
};

// Progress of an asynchronous load, from 0 to 1; done once the new scene is the active one.
struct AsyncLoad {
  float progress = 0;
  bool isDone = false;
};

class SceneManager {
 public:
  SceneManager(World& world, Log& log, Notifier& notices, std::vector<SceneEntry> table,
               std::shared_ptr<SceneSource> source);

  const std::vector<SceneEntry>& table() const { return table_; }
  const SceneEntry* entry(int index) const;
  const SceneEntry* entry(std::string_view name) const;

  // Request a load at the end of this frame. A name or index outside the table is a logged error
  // and loads nothing; the return value tells whether the request was taken.
  bool load(int index);
  bool load(std::string_view name);
  std::shared_ptr<AsyncLoad> loadAsync(int index);
  std::shared_ptr<AsyncLoad> loadAsync(std::string_view name);
  // Loads at once (app start-up).
  bool loadNow(int index);

  int activeIndex() const { return active_ ? active_->index : -1; }
  std::string activeName() const { return active_ ? active_->name : std::string(); }
  bool loadPending() const { return pending_ != nullptr; }

  // Heard after each load, once the new scene's objects are awake and enabled.
  int onLoaded(std::function<void(const SceneEntry&)> listener);
  void removeOnLoaded(int id);

  // The frame loop's side.
  void endOfFrame();

 private:
  struct Pending {
    const SceneEntry* entry;
    std::shared_ptr<AsyncLoad> async;
    std::unique_ptr<PreparedScene> prepared;
    bool failed = false;
  };
  bool request(const SceneEntry* entry, std::shared_ptr<AsyncLoad> async);
  bool activate(const SceneEntry& entry, const PreparedScene& prepared);

  World& world_;
  Log& log_;
  Notifier& notices_;
  std::vector<SceneEntry> table_;
  std::shared_ptr<SceneSource> source_;
  const SceneEntry* active_ = nullptr;
  int activeHandle_ = 0;
  int nextHandle_ = 0;
  std::unique_ptr<Pending> pending_;
  std::vector<std::pair<int, std::function<void(const SceneEntry&)>>> listeners_;
  int nextListener_ = 1;
};

}  // namespace mr
