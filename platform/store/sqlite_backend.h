#pragma once
// The SQLite file behind Store::open. Internal to platform/store: the rest of the game only sees Store.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace mr {

class Log;

class SqliteBackend final : public StoreBackend {
 public:
  static constexpr const char* kFileName = "prefs.sqlite3";

  struct Opened {
    std::unique_ptr<SqliteBackend> backend;           // the file, ready for writes
    std::optional<std::vector<StoreEntry>> readOnly;  // or what it holds, when it cannot be written
    std::string error;                                // why not (for the log)
    std::string problem;                              // why not, in a player's words ("disk full")
  };
  // Opens (creating as needed) `dir`/prefs.sqlite3. A file that is not a database, fails the
  // integrity check or is a symbolic link (so is any of its journal files) is renamed aside to
  // prefs.sqlite3.damaged-<time>, logged as an error, and a new empty file takes its place. A file
  // that can be read but not written comes back as its values only (`readOnly`). Without either,
  // `error` and `problem` say why the folder or file cannot be used.
  static Opened open(const std::filesystem::path& dir, Log& log);

  ~SqliteBackend() override;
  SqliteBackend(const SqliteBackend&) = delete;
  SqliteBackend& operator=(const SqliteBackend&) = delete;

  std::vector<StoreEntry> loadAll() override;
  bool put(const StoreEntry& entry, std::string& error, std::string& problem) override;
  void setLog(Log& log) override { log_ = &log; }

  const std::filesystem::path& path() const { return path_; }

 private:
  enum class OpenResult { Ok, Damaged, Unusable };

  SqliteBackend(std::filesystem::path path, Log& log);
  OpenResult connect(std::string& error, std::string& problem);
  // Reads the values of a file that cannot be written; false when it cannot be read either.
  bool readOnlyLoad(std::vector<StoreEntry>& entries, std::string& error);
  // Reads every row. Rows that cannot be understood are skipped with a warning; a failing read
  // returns the SQLite result code with `error` set.
  int readAll(std::vector<StoreEntry>& entries, std::string& error);
  void disconnect();
  // The file, SQLite's message and, for file trouble, the system's reason.
  std::string describe(int code, int systemError = 0) const;

  std::filesystem::path path_;
  Log* log_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* selectAll_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  std::optional<std::vector<StoreEntry>> opened_;  // read while opening, handed out by the first loadAll
};

}  // namespace mr
