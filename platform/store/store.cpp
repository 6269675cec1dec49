/*
 * Serves reads from values_, an in-memory map, and sends each write on to a StoreBackend.
 * Store::open picks that backend: the SQLite file, a loaded copy of one that cannot be written, or
 * plain memory. A write changes values_ first, then retries what waits in pending_, and only then
 * reaches the backend. A value that fails stays in pending_ until a later write, a flush or the
 * destructor gets it through. The first failure also raises the player notice, which is held until
 * an observer is there to hear it.
 */
#include "platform/store/store.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "platform/log/log.h"
#include "platform/store/sqlite_backend.h"

namespace mr {

namespace {

// Keeps nothing: every write succeeds and the next run starts empty.
class MemoryBackend final : public StoreBackend {
 public:
  std::vector<StoreEntry> loadAll() override { return {}; }
  bool put(const StoreEntry&, std::string&, std::string&) override { return true; }
};

// Holds what a file that cannot be written held, and saves nothing more.
class LoadedMemoryBackend final : public StoreBackend {
 public:
  explicit LoadedMemoryBackend(std::vector<StoreEntry> entries) : entries_(std::move(entries)) {}
  // Gives the entries away, so only the first call returns them. Store's constructor makes that
  // one call and keeps its own copy from then on.
  std::vector<StoreEntry> loadAll() override { return std::move(entries_); }
  // Reporting success keeps Store from queueing, retrying and logging each write; the notice
  // raised in Store::open has already told the player.
  bool put(const StoreEntry&, std::string&, std::string&) override { return true; }

 private:
  std::vector<StoreEntry> entries_;
};

// A file-size limit (ulimit -f) kills the process with SIGXFSZ on the write that crosses it. The
// store would rather see that write fail with EFBIG and keep the game running, so unless someone
// chose a handler already, the signal is ignored.
void ignoreFileSizeSignal() {
  struct sigaction current {};
  // With a null new action sigaction only reports the current one, so a handler that is already
  // set stays as it is.
  if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
  }
}

std::string homeDir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  // No HOME (a service, a stripped environment): ask the user database.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is not an error: the call returns 0 and leaves `found` null, so both
  // are checked.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
    // pw_dir points into `buffer`; the returned string copies the text before the buffer is freed.
    return found->pw_dir;
  }
  return {};
}

}  // namespace

const char* storeKindName(StoreKind kind) {
  switch (kind) {
    case StoreKind::Int:
      return "int";
    case StoreKind::Float:
      return "float";
    case StoreKind::String:
      return "string";
  }
  return "int";
}

StoreKind kindOf(const StoreValue& value) {
  if (std::holds_alternative<int>(value)) return StoreKind::Int;
  if (std::holds_alternative<float>(value)) return StoreKind::Float;
  // The last kind is assumed and not tested, so a new alternative in StoreValue needs its own line
  // here.
  return StoreKind::String;
}

std::unique_ptr<Store> Store::inMemory(Log& log) {
  return std::make_unique<Store>(std::make_unique<MemoryBackend>(), log);
}

std::unique_ptr<Store> Store::open(const std::filesystem::path& dir, Log& log) {
  // Has to come before the backend opens, since creating the file may already write to it.
  ignoreFileSizeSignal();
  SqliteBackend::Opened opened = SqliteBackend::open(dir, log);
  if (opened.readOnly) {
    // Saved progress is still worth having: play with it, save nothing.
    const std::size_t count = opened.readOnly->size();
    // The values move into the backend here, which is why they were counted first.
    auto store =
        std::make_unique<Store>(std::make_unique<LoadedMemoryBackend>(std::move(*opened.readOnly)), log);
    log.error("store: " + (dir / SqliteBackend::kFileName).string() + " cannot be written (" + opened.error +
              "); loaded " + std::to_string(count) + " saved values, progress will not be saved this run");
    // No observer can be set yet, so the text waits in notice_ until setNoticeObserver is called.
    store->raiseNotice("progress will not be saved: " + opened.problem);
    return store;
  }
  if (!opened.backend) {
    log.error("store: cannot keep settings in " + dir.string() + ": " + opened.error +
              "; this run keeps them in memory only and saves nothing");
    auto store = inMemory(log);
    store->raiseNotice("progress will not be saved: " + opened.problem);
    return store;
  }
  // Copied now because the next line moves the backend away.
  const std::string path = opened.backend->path().string();
  auto store = std::make_unique<Store>(std::move(opened.backend), log);
  log.info("store: " + std::to_string(store->values_.size()) + " values from " + path);
  return store;
}

std::filesystem::path Store::defaultDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    const std::filesystem::path base(xdg);
    // A relative XDG_DATA_HOME is ignored, and the choice falls through to the home folder.
    if (base.is_absolute()) return base / "milkrun";
  }
  const std::string home = homeDir();
  // Without any home folder the save folder sits in the working folder.
  if (home.empty()) return std::filesystem::path("milkrun-data");
  return std::filesystem::path(home) / ".local" / "share" / "milkrun";
}

Store::Store(std::unique_ptr<StoreBackend> backend, Log& log) : backend_(std::move(backend)), log_(&log) {
  // Checked before loadAll, the first use of the backend. If a backend returns a key twice, the
  // later entry wins.
  if (!backend_) throw std::invalid_argument("Store: the backend is null");
  for (StoreEntry& entry : backend_->loadAll())
    values_.insert_or_assign(std::move(entry.key), std::move(entry.value));
}

// Runs while the backend, the log and the write observer are still needed: flush may call all
// three, so the log and whatever the observer captured must outlive the store.
Store::~Store() {
  if (!pending_.empty() && !flush())
    log_->error("store: " + std::to_string(pending_.size()) + " values could not be saved before the end");
}

void Store::setLog(Log& log) {
  log_ = &log;
  backend_->setLog(log);
}

void Store::setNoticeObserver(std::function<void(const std::string&)> observer) {
  noticeObserver_ = std::move(observer);
  if (noticeObserver_ && !notice_.empty() && !noticeDelivered_) {
    // Set before the call, so an observer that sets another one from inside does not cause a
    // second delivery. An observer set after delivery is not told again.
    noticeDelivered_ = true;
    noticeObserver_(notice_);
  }
}

void Store::raiseNotice(std::string text) {
  // The first text wins: after open has said why nothing will be saved, a later write error does
  // not replace it.
  if (!notice_.empty()) return;
  notice_ = std::move(text);
  if (noticeObserver_) {
    noticeDelivered_ = true;
    noticeObserver_(notice_);
  }
}

const StoreValue* Store::find(std::string_view key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

bool Store::hasKey(std::string_view key) const {
  return find(key) != nullptr;
}

int Store::getInt(std::string_view key, int fallback) const {
  const StoreValue* value = find(key);
  // The kind must match exactly and nothing is converted: a stored int 3 read by getFloat with
  // fallback 1.5 yields 1.5.
  const int* i = value != nullptr ? std::get_if<int>(value) : nullptr;
  return i != nullptr ? *i : fallback;
}

float Store::getFloat(std::string_view key, float fallback) const {
  const StoreValue* value = find(key);
  const float* f = value != nullptr ? std::get_if<float>(value) : nullptr;
  return f != nullptr ? *f : fallback;
}

std::string Store::getString(std::string_view key, std::string_view fallback) const {
  const StoreValue* value = find(key);
  const std::string* s = value != nullptr ? std::get_if<std::string>(value) : nullptr;
  return s != nullptr ? *s : std::string(fallback);
}

bool Store::getFlag(std::string_view key) const {
  return getFlag(key, false);
}

bool Store::getFlag(std::string_view key, bool fallback) const {
  const StoreValue* value = find(key);
  // The fallback covers only an absent key. A stored 2 or a string "1" reads false even when the
  // fallback is true.
  if (value == nullptr) return fallback;
  const int* i = std::get_if<int>(value);
  return i != nullptr && *i == 1;
}

bool Store::setInt(std::string_view key, int value) {
  return put(key, value);
}

bool Store::setFloat(std::string_view key, float value) {
  return put(key, value);
}

bool Store::setString(std::string_view key, std::string_view value) {
  return put(key, std::string(value));
}

bool Store::put(std::string_view key, StoreValue value) {
  // Refused before anything changes: no value becomes readable, nothing is queued and no notice is
  // raised.
  if (key.empty()) {
    log_->error(std::string("store: refusing to save a ") + storeKindName(kindOf(value)) +
                " under an empty key");
    return false;
  }
  StoreEntry entry{std::string(key), std::move(value)};
  // The game reads what it wrote, saved or not.
  values_.insert_or_assign(entry.key, entry.value);
  // Drops an older failed value of this key, so flush cannot write it. With a=1 and b=2 pending,
  // putting a=3 writes b=2 and then a=3.
  pending_.erase(entry.key);
  // What failed before goes first, so the disk never holds a newer value under an older one's key order.
  if (!flush()) {
    // The new value was not tried at all. Flush raises the notice but logs nothing, so the log
    // line is written here.
    pending_.insert_or_assign(entry.key, entry.value);
    log_->error(std::string("store: could not save ") + storeKindName(kindOf(entry.value)) + " \"" +
                entry.key +
                "\": earlier values are still waiting to be saved; keeping it in memory until then");
    return false;
  }
  if (!write(entry, true)) {
    pending_.insert_or_assign(entry.key, std::move(entry.value));
    return false;
  }
  return true;
}

// Makes one attempt and leaves pending_ to the caller. Flush passes logFailure as false because
// put and the destructor log in its place.
bool Store::write(const StoreEntry& entry, bool logFailure) {
  std::string error, problem;
  if (!backend_->put(entry, error, problem)) {
    if (logFailure)
      log_->error(std::string("store: could not save ") + storeKindName(kindOf(entry.value)) + " \"" +
                  entry.key + "\": " + error + "; keeping it in memory and trying again with the next write");
    raiseNotice("progress could not be saved: " + (problem.empty() ? std::string("write error") : problem));
    return false;
  }
  // Reached only after the backend accepted the value, so a retried value is reported when its
  // retry succeeds.
  if (observer_) observer_(entry);
  return true;
}

// Works in key order, not in the order of the failures, and stops at the first refusal. If a, b
// and c wait and b fails, a is done while b and c stay for the next call.
bool Store::flush() {
  while (!pending_.empty()) {
    auto it = pending_.begin();
    // Copied, and later erased by key, because write runs the observer, which may save something
    // itself and change pending_ under the iterator.
    StoreEntry entry{it->first, it->second};
    if (!write(entry, false)) return false;
    pending_.erase(entry.key);
  }
  return true;
}

// Includes values that are still pending, since it copies values_; the map's order gives the
// sorting.
std::vector<StoreEntry> Store::entries() const {
  std::vector<StoreEntry> result;
  result.reserve(values_.size());
  for (const auto& [key, value] : values_) result.push_back({key, value});
  return result;
}

}  // namespace mr
