#pragma once
// The persistent key-value store: 32-bit ints, 32-bit floats and strings, with a presence test.
// A write that returns true is durable (one committed transaction per write). Reads come from an
// in-memory copy, so they never touch the disk. A write the disk refuses (full, locked by another
// copy of the game, over a file-size limit) still changes the in-memory copy: the value is kept
// for the rest of the run and written again with the next write that gets through, or at the end.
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
  // Persists one value durably. Returns false with a reason on failure (disk full, read-only...)
  // and, where it can tell, a short reason a player understands in `problem` ("disk full").
  virtual bool put(const StoreEntry& entry, std::string& error, std::string& problem) = 0;
  // Where the backend writes its own warnings from now on.
  virtual void setLog(Log& /*log*/) {}
};

class Store {
 public:
  // A store that keeps nothing between runs (tests, --fresh).
  static std::unique_ptr<Store> inMemory(Log& log);
  // The SQLite store in `dir`/prefs.sqlite3, creating the folder and file as needed. A damaged file
  // (or a symbolic link in its place) is renamed to prefs.sqlite3.damaged-<time>, an error is logged
  // and the store starts empty. A file that can be read but not written (read-only file or folder,
  // full disk) is loaded and kept in memory only, with one logged line saying why. Returns an
  // in-memory store (with a logged error) when the folder cannot be used at all. Either way the
  // player notice says that progress will not be saved.
  static std::unique_ptr<Store> open(const std::filesystem::path& dir, Log& log);
  // The default save folder: $XDG_DATA_HOME/milkrun, else ~/.local/share/milkrun.
  static std::filesystem::path defaultDir();

  Store(std::unique_ptr<StoreBackend> backend, Log& log);
  // Writes what is still pending (a last try at quit).
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The log the store writes to from now on (the app's own, once it runs).
  void setLog(Log& log);

  bool hasKey(std::string_view key) const;
  // A read of an absent key, or of a key stored with another kind, yields the default.
  int getInt(std::string_view key, int fallback = 0) const;
  float getFloat(std::string_view key, float fallback = 0.0f) const;
  std::string getString(std::string_view key, std::string_view fallback = {}) const;
  // Flags are ints: only a stored 1 reads as true. Without a default an absent key reads false.
  bool getFlag(std::string_view key) const;
  bool getFlag(std::string_view key, bool fallback) const;

  // Each write returns only once it is durable. On failure the error is logged, the new value is
  // readable anyway and kept for a later try, the player notice is raised (once) and false is returned.
  bool setInt(std::string_view key, int value);
  bool setFloat(std::string_view key, float value);
  bool setString(std::string_view key, std::string_view value);
  bool setFlag(std::string_view key, bool value) { return setInt(key, value ? 1 : 0); }

  // Every stored entry, sorted by key.
  std::vector<StoreEntry> entries() const;

  // Tries the writes that failed before. True when nothing is pending any more.
  bool flush();
  // Keys whose latest value is only in memory.
  std::size_t pendingCount() const { return pending_.size(); }

  // Called after every successful write, also of an unchanged value (the trace uses it). A value
  // written later, after a failure, is reported when it reaches the disk.
  void setWriteObserver(std::function<void(const StoreEntry&)> observer) { observer_ = std::move(observer); }

  // The one line a player is shown when progress cannot be saved ("progress could not be saved:
  // disk full"), raised once per store. An observer set after the fact is told at once.
  void setNoticeObserver(std::function<void(const std::string&)> observer);
  const std::string& notice() const { return notice_; }
  // Raises the player notice unless one was raised already.
  void raiseNotice(std::string text);

 private:
  bool put(std::string_view key, StoreValue value);
  bool write(const StoreEntry& entry, bool logFailure);
  const StoreValue* find(std::string_view key) const;

  std::unique_ptr<StoreBackend> backend_;
  Log* log_;
  std::map<std::string, StoreValue, std::less<>> values_;
  std::map<std::string, StoreValue, std::less<>> pending_;  // in memory, not yet on disk
  std::function<void(const StoreEntry&)> observer_;
  std::function<void(const std::string&)> noticeObserver_;
  std::string notice_;
  bool noticeDelivered_ = false;
};

}  // namespace mr
