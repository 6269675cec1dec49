#pragma once
// The persistent key-value store: 32-bit ints, 32-bit floats and strings, with a presence test.
// Every write is durable when it returns (one committed transaction per write). Reads come from an
// in-memory copy, so they never touch the disk.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mr {

class Log;

enum class StoreKind { Int, Float, String };
const char* storeKindName(StoreKind kind);  // "int", "float", "string"

using StoreValue = std::variant<int, float, std::string>;
StoreKind kindOf(const StoreValue& value);

struct StoreEntry {
  std::string key;
  StoreValue value;
};

// Where the values live between runs. The store keeps the in-memory copy; a backend only persists.
class StoreBackend {
 public:
  virtual ~StoreBackend() = default;
  // Every entry stored so far.
  virtual std::vector<StoreEntry> loadAll() = 0;
  // Persists one value durably. Returns false with a reason on failure (disk full, read-only...).
  virtual bool put(const StoreEntry& entry, std::string& error) = 0;
};

class Store {
 public:
  // A store that keeps nothing between runs (tests, --fresh).
  static std::unique_ptr<Store> inMemory(Log& log);
  // The SQLite store in `dir`/prefs.sqlite3, creating the folder and file as needed. A damaged file
  // is renamed to prefs.sqlite3.damaged-<time>, an error is logged and the store starts empty.
  // Returns an in-memory store (with a logged error) when the folder cannot be used at all.
  static std::unique_ptr<Store> open(const std::filesystem::path& dir, Log& log);
  // The default save folder: $XDG_DATA_HOME/milkrun, else ~/.local/share/milkrun.
  static std::filesystem::path defaultDir();

  Store(std::unique_ptr<StoreBackend> backend, Log& log);

  bool hasKey(std::string_view key) const;
  // A read of an absent key, or of a key stored with another kind, yields the default.
  int getInt(std::string_view key, int fallback = 0) const;
  float getFloat(std::string_view key, float fallback = 0.0f) const;
  std::string getString(std::string_view key, std::string_view fallback = {}) const;
  // Flags are ints: only a stored 1 reads as true. Without a default an absent key reads false.
  bool getFlag(std::string_view key) const;
  bool getFlag(std::string_view key, bool fallback) const;

  // Each write returns only once it is durable. On failure the error is logged, the old value stays
  // readable and false is returned.
  bool setInt(std::string_view key, int value);
  bool setFloat(std::string_view key, float value);
  bool setString(std::string_view key, std::string_view value);
  bool setFlag(std::string_view key, bool value) { return setInt(key, value ? 1 : 0); }

  // Every stored entry, sorted by key.
  std::vector<StoreEntry> entries() const;

  // Called after every successful write, also of an unchanged value (the trace uses it).
  void setWriteObserver(std::function<void(const StoreEntry&)> observer) { observer_ = std::move(observer); }

 private:
  bool put(std::string_view key, StoreValue value);
  const StoreValue* find(std::string_view key) const;

  std::unique_ptr<StoreBackend> backend_;
  Log& log_;
  std::map<std::string, StoreValue, std::less<>> values_;
  std::function<void(const StoreEntry&)> observer_;
};

}  // namespace mr
