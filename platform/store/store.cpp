#include "platform/store/store.h"

#include <pwd.h>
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
  bool put(const StoreEntry&, std::string&) override { return true; }
};

std::string homeDir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  // No HOME (a service, a stripped environment): ask the user database.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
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
  return StoreKind::String;
}

std::unique_ptr<Store> Store::inMemory(Log& log) {
  return std::make_unique<Store>(std::make_unique<MemoryBackend>(), log);
}

std::unique_ptr<Store> Store::open(const std::filesystem::path& dir, Log& log) {
  std::string error;
  std::unique_ptr<SqliteBackend> backend = SqliteBackend::open(dir, log, error);
  if (!backend) {
    log.error("store: cannot keep settings in " + dir.string() + ": " + error +
              "; this run keeps them in memory only and saves nothing");
    return inMemory(log);
  }
  const std::string path = backend->path().string();
  auto store = std::make_unique<Store>(std::move(backend), log);
  log.info("store: " + std::to_string(store->values_.size()) + " values from " + path);
  return store;
}

std::filesystem::path Store::defaultDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    const std::filesystem::path base(xdg);
    if (base.is_absolute()) return base / "milkrun";
  }
  const std::string home = homeDir();
  // Without any home folder the save folder sits in the working folder.
  if (home.empty()) return std::filesystem::path("milkrun-data");
  return std::filesystem::path(home) / ".local" / "share" / "milkrun";
}

Store::Store(std::unique_ptr<StoreBackend> backend, Log& log) : backend_(std::move(backend)), log_(log) {
  if (!backend_) throw std::invalid_argument("Store: the backend is null");
  for (StoreEntry& entry : backend_->loadAll())
    values_.insert_or_assign(std::move(entry.key), std::move(entry.value));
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
  const std::string kind = storeKindName(kindOf(value));
  if (key.empty()) {
    log_.error("store: refusing to save a " + kind + " under an empty key");
    return false;
  }
  StoreEntry entry{std::string(key), std::move(value)};
  std::string error;
  if (!backend_->put(entry, error)) {
    const StoreValue* old = find(key);
    log_.error("store: could not save " + kind + " \"" + entry.key + "\": " + error +
               (old != nullptr ? "; keeping the previous value" : "; the key stays unset"));
    return false;
  }
  values_.insert_or_assign(entry.key, entry.value);
  if (observer_) observer_(entry);
  return true;
}

std::vector<StoreEntry> Store::entries() const {
  std::vector<StoreEntry> result;
  result.reserve(values_.size());
  for (const auto& [key, value] : values_) result.push_back({key, value});
  return result;
}

}  // namespace mr
