#include "platform/store/sqlite_backend.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/log/log.h"

namespace mr {

namespace fs = std::filesystem;

namespace {

// Kind codes in the `kind` column. Written to disk: never renumber.
constexpr int kKindInt = 1;
constexpr int kKindFloat = 2;
constexpr int kKindString = 3;

constexpr int kBusyTimeoutMs = 2000;
constexpr int kMaxDamagedNames = 1000;
constexpr const char* kSidecarSuffixes[] = {"-wal", "-journal", "-shm"};

// One row per key. Ints live in ivalue, strings in svalue; a float keeps its exact 32 bits in ivalue and
// a readable copy in fvalue.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ivalue INTEGER, fvalue REAL, svalue TEXT)";
constexpr const char* kSelectAll = "SELECT key, kind, ivalue, fvalue, svalue FROM prefs ORDER BY key";
constexpr const char* kUpsert =
    "INSERT OR REPLACE INTO prefs(key, kind, ivalue, fvalue, svalue) VALUES(?1, ?2, ?3, ?4, ?5)";

// Finalizes a statement that is only needed while opening.
class OneShot {
 public:
  OneShot() = default;
  ~OneShot() { sqlite3_finalize(stmt_); }
  OneShot(const OneShot&) = delete;
  OneShot& operator=(const OneShot&) = delete;
  sqlite3_stmt** out() { return &stmt_; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// A player's words for why the disk refused: the system's reason first, then SQLite's.
std::string problemFor(int code, int systemError) {
  switch (systemError) {
    case ENOSPC:
    case EDQUOT:
      return "disk full";
    case EFBIG:
      return "the save file reached the size limit";
    case EROFS:
      return "the disk is read-only";
    case EACCES:
    case EPERM:
      return "the save folder is read-only";
    default:
      break;
  }
  switch (code & 0xff) {
    case SQLITE_FULL:
      return "disk full";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "the save is in use by another copy of the game";
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return "the save file is read-only";
    default:
      return "write error";
  }
}

// A file name as an SQLite URI path ("file:" followed by the path with %, ? and # escaped).
std::string fileUri(const fs::path& path, const char* query) {
  std::string uri = "file:";
  for (const char c : path.string()) {
    if (c == '%' || c == '?' || c == '#') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      uri += hex;
    } else {
      uri += c;
    }
  }
  return uri + "?" + query;
}

bool isSymlink(const fs::path& path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

bool isDamage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string columnText(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  const int bytes = sqlite3_column_bytes(stmt, column);
  if (text == nullptr || bytes <= 0) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
}

std::string timeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Renames `from` to `to` unless `to` exists. Returns 0 or an errno value (EEXIST when taken).
int renameNoReplace(const fs::path& from, const fs::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
  // The file system cannot refuse to replace: check first, accepting the tiny race.
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves a damaged file and its journal files aside under a fresh prefs.sqlite3.damaged-<time> name.
// Nothing is ever deleted. Returns the new path of the main file, or an empty path with `error`.
fs::path moveAside(const fs::path& file, std::string& error) {
  const std::string base = file.filename().string() + ".damaged-" + timeStamp();
  std::error_code missing;
  if (!fs::exists(fs::symlink_status(file, missing))) {
    // Only journal files are there (a symbolic link in the place of one): move each aside alone.
    for (const char* suffix : kSidecarSuffixes) {
      const fs::path from = file.string() + suffix;
      std::error_code ec;
      if (!fs::exists(fs::symlink_status(from, ec))) continue;
      const fs::path to = file.parent_path() / (base + suffix);
      if (const int err = renameNoReplace(from, to); err != 0) {
        error = "cannot rename " + from.string() + " to " + to.string() + ": " + std::strerror(err);
        return {};
      }
    }
    return file.parent_path() / base;
  }
  fs::path target;
  for (int attempt = 1; attempt <= kMaxDamagedNames && target.empty(); ++attempt) {
    const fs::path candidate =
        file.parent_path() / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
    const int err = renameNoReplace(file, candidate);
    if (err == 0) {
      target = candidate;
    } else if (err != EEXIST) {
      error = "cannot rename " + file.string() + " to " + candidate.string() + ": " + std::strerror(err);
      return {};
    }
  }
  if (target.empty()) {
    error = "cannot find a free name of the form " + base + "-N beside " + file.string();
    return {};
  }
  for (const char* suffix : kSidecarSuffixes) {
    const fs::path from = file.string() + suffix;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(from, ec))) continue;
    const fs::path to = target.string() + suffix;
    if (const int err = renameNoReplace(from, to); err != 0) {
      error = "moved " + file.string() + " to " + target.string() + " but cannot rename " + from.string() +
              " to " + to.string() + ": " + std::strerror(err);
      return {};
    }
  }
  return target;
}

}  // namespace

SqliteBackend::SqliteBackend(fs::path path, Log& log) : path_(std::move(path)), log_(&log) {}

SqliteBackend::~SqliteBackend() {
  disconnect();
}

SqliteBackend::Opened SqliteBackend::open(const fs::path& dir, Log& log) {
  Opened opened;
  const auto unusable = [&](std::string error, std::string problem) {
    opened.error = std::move(error);
    opened.problem = std::move(problem);
    return std::move(opened);
  };
  if (dir.empty()) return unusable("the save folder path is empty", "no save folder");
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec)
    return unusable("cannot create the save folder " + dir.string() + ": " + ec.message(),
                    problemFor(0, ec.value()));
  if (!fs::is_directory(dir, ec))
    return unusable(dir.string() + " is not a folder", "the save folder is not a folder");

  std::unique_ptr<SqliteBackend> backend(new SqliteBackend(dir / kFileName, log));
  std::string why, problem;
  OpenResult result = backend->connect(why, problem);
  if (result == OpenResult::Damaged) {
    std::string moveError;
    const fs::path damaged = moveAside(backend->path_, moveError);
    if (damaged.empty()) {
      return unusable(
          backend->path_.string() + " is damaged (" + why + ") and could not be moved aside: " + moveError,
          problemFor(0, EACCES));
    }
    log.error("store: " + backend->path_.string() + " is damaged (" + why + "); moved it to " +
              damaged.string() + " and starting with empty settings");
    result = backend->connect(why, problem);
    if (result != OpenResult::Ok) why = "a fresh file after moving the damaged one aside: " + why;
  }
  if (result != OpenResult::Ok) {
    // Another copy of the game holding the file gets no second reader that might see it half-written.
    std::vector<StoreEntry> entries;
    std::string readError;
    if (problem != problemFor(SQLITE_BUSY, 0) && backend->readOnlyLoad(entries, readError)) {
      opened.readOnly = std::move(entries);
      opened.error = why;
      opened.problem = problem;
      return opened;
    }
    return unusable(why, problem);
  }
  opened.backend = std::move(backend);
  return opened;
}

bool SqliteBackend::readOnlyLoad(std::vector<StoreEntry>& entries, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path_, ec))) {
    error = path_.string() + " is not there";
    return false;
  }
  // Plain read-only first; a write-ahead log that cannot be shared in a read-only folder needs the
  // file read as it lies (immutable), which is what a cleanly closed file holds anyway.
  for (const char* query : {"mode=ro", "immutable=1"}) {
    disconnect();
    int rc = sqlite3_open_v2(fileUri(path_, query).c_str(), &db_,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_extended_result_codes(db_, 1);
      sqlite3_busy_timeout(db_, kBusyTimeoutMs);
      OneShot check;
      rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, check.out(), nullptr);
      if (rc == SQLITE_OK) rc = sqlite3_step(check.get());
      if (rc == SQLITE_ROW && columnText(check.get(), 0) == "ok") {
        rc = sqlite3_prepare_v3(db_, kSelectAll, -1, SQLITE_PREPARE_PERSISTENT, &selectAll_, nullptr);
        if (rc == SQLITE_OK) {
          std::vector<StoreEntry> read;
          if (readAll(read, error) == SQLITE_OK) {
            entries = std::move(read);
            disconnect();
            return true;
          }
        } else if (rc == SQLITE_ERROR) {
          // No prefs table yet: nothing was saved.
          entries.clear();
          disconnect();
          return true;
        }
      }
    }
    error = describe(rc);
  }
  disconnect();
  return false;
}

std::string SqliteBackend::describe(int code, int systemError) const {
  std::string text = path_.string() + ": ";
  text += db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  // For file trouble the system's own reason ("File too large", "No space left on device") says most.
  const int primary = code & 0xff;
  if (systemError == 0 && db_ != nullptr) systemError = sqlite3_system_errno(db_);
  if (systemError != 0 && (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN)) {
    text += std::string(": ") + std::strerror(systemError);
  }
  text += " (sqlite code " + std::to_string(code) + ")";
  return text;
}

SqliteBackend::OpenResult SqliteBackend::connect(std::string& error, std::string& problem) {
  disconnect();
  const auto fail = [&](int code, std::string_view what) {
    const int systemError = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    error = std::string(what) + ": " + describe(code);
    problem = problemFor(code, systemError);
    disconnect();
    return isDamage(code) ? OpenResult::Damaged : OpenResult::Unusable;
  };

  // A symbolic link where the file or a journal should be could make SQLite write somewhere else
  // entirely: it is treated as a damaged file, moved aside and replaced by a real one.
  for (const std::string& name :
       {path_.string(), path_.string() + "-wal", path_.string() + "-journal", path_.string() + "-shm"}) {
    if (isSymlink(name)) {
      error = name + " is a symbolic link";
      return OpenResult::Damaged;
    }
  }
  int rc = sqlite3_open_v2(path_.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc == SQLITE_CANTOPEN_SYMLINK) {
    error = path_.string() + " is a symbolic link";
    disconnect();
    return OpenResult::Damaged;
  }
  if (rc != SQLITE_OK) return fail(rc, "cannot open");
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  if (sqlite3_db_readonly(db_, "main") == 1) {
    error = path_.string() + " can only be opened read-only";
    // The folder says more than the file: a read-only disk, a folder that is not ours.
    errno = 0;
    const int folderError = ::access(path_.parent_path().c_str(), W_OK) == 0 ? 0 : errno;
    problem = problemFor(SQLITE_READONLY, folderError);
    disconnect();
    return OpenResult::Unusable;
  }

  // Look before writing anything, so a damaged file is moved aside exactly as it was found.
  {
    OneShot check;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, check.out(), nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check.get());
    // The check could not run (a full disk leaves no room for the shared-memory file it needs):
    // that says nothing about the file's health.
    if (rc != SQLITE_ROW) return fail(rc, "cannot check the file");
    const std::string verdict = columnText(check.get(), 0);
    if (verdict != "ok") {
      error = "integrity check: " + verdict;
      disconnect();
      return OpenResult::Damaged;
    }
  }
  bool hasTable = false;
  {
    OneShot find;
    rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", -1,
                            find.out(), nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(find.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc, "cannot list the tables");
    hasTable = rc == SQLITE_ROW;
  }
  if (hasTable) {
    rc = sqlite3_prepare_v3(db_, kSelectAll, -1, SQLITE_PREPARE_PERSISTENT, &selectAll_, nullptr);
    if (rc != SQLITE_OK) {
      // A prefs table without our columns: not a file this game wrote.
      error = "the prefs table has an unexpected layout: " + describe(rc);
      disconnect();
      return OpenResult::Damaged;
    }
    // Read everything now, so broken pages are caught here and not halfway through a run.
    std::vector<StoreEntry> entries;
    rc = readAll(entries, error);
    if (rc != SQLITE_OK) {
      error = "cannot read the values: " + error;
      disconnect();
      return isDamage(rc) ? OpenResult::Damaged : OpenResult::Unusable;
    }
    opened_ = std::move(entries);
  }

  // WAL with a full sync on every commit: a write that returned survives a crash of the game and of
  // the machine. Should the file system refuse WAL, a rollback journal with full syncs is just as safe.
  {
    OneShot mode;
    rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, mode.out(), nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(mode.get());
    if (rc != SQLITE_ROW) return fail(rc, "cannot choose the journal mode");
    if (columnText(mode.get(), 0) != "wal") {
      log_->warning("store: " + path_.string() + " cannot use a write-ahead log; using a rollback journal");
      rc = sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) return fail(rc, "cannot choose the journal mode");
    }
  }
  rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "cannot turn on full syncs");

  if (!hasTable) {
    rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot create the prefs table");
    rc = sqlite3_prepare_v3(db_, kSelectAll, -1, SQLITE_PREPARE_PERSISTENT, &selectAll_, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot prepare reading");
  }
  rc = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
  if (rc != SQLITE_OK) return fail(rc, "cannot prepare writing");
  return OpenResult::Ok;
}

void SqliteBackend::disconnect() {
  sqlite3_finalize(selectAll_);
  sqlite3_finalize(upsert_);
  selectAll_ = nullptr;
  upsert_ = nullptr;
  opened_.reset();
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

int SqliteBackend::readAll(std::vector<StoreEntry>& entries, std::string& error) {
  if (selectAll_ == nullptr) {
    error = path_.string() + " is not open";
    return SQLITE_MISUSE;
  }
  const auto skip = [&](const std::string& key, std::string_view why) {
    log_->warning("store: " + path_.string() + ": skipping key \"" + key + "\": " + std::string(why));
  };
  sqlite3_reset(selectAll_);
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(selectAll_)) == SQLITE_ROW) {
    const std::string key = columnText(selectAll_, 0);
    const sqlite3_int64 kind = sqlite3_column_int64(selectAll_, 1);
    if (kind == kKindInt) {
      if (sqlite3_column_type(selectAll_, 2) != SQLITE_INTEGER) {
        skip(key, "the int value is missing");
        continue;
      }
      const sqlite3_int64 value = sqlite3_column_int64(selectAll_, 2);
      if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        skip(key, "the int value " + std::to_string(value) + " does not fit 32 bits");
        continue;
      }
      entries.push_back({key, static_cast<int>(value)});
    } else if (kind == kKindFloat) {
      // The exact bits are in ivalue; fvalue is only there for people reading the file.
      if (sqlite3_column_type(selectAll_, 2) == SQLITE_INTEGER) {
        const sqlite3_int64 bits = sqlite3_column_int64(selectAll_, 2);
        if (bits < 0 || bits > std::numeric_limits<std::uint32_t>::max()) {
          skip(key, "the float bits " + std::to_string(bits) + " do not fit 32 bits");
          continue;
        }
        entries.push_back({key, std::bit_cast<float>(static_cast<std::uint32_t>(bits))});
      } else if (const int type = sqlite3_column_type(selectAll_, 3);
                 type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
        const double value = sqlite3_column_double(selectAll_, 3);
        if (std::isfinite(value) && std::abs(value) > std::numeric_limits<float>::max()) {
          skip(key, "the float value " + std::to_string(value) + " does not fit 32 bits");
          continue;
        }
        entries.push_back({key, static_cast<float>(value)});
      } else {
        skip(key, "the float value is missing");
      }
    } else if (kind == kKindString) {
      if (sqlite3_column_type(selectAll_, 4) != SQLITE_TEXT) {
        skip(key, "the string value is missing");
        continue;
      }
      entries.push_back({key, columnText(selectAll_, 4)});
    } else {
      skip(key, "unknown kind " + std::to_string(kind));
    }
  }
  sqlite3_reset(selectAll_);
  if (rc != SQLITE_DONE) {
    error = describe(rc);
    return rc;
  }
  return SQLITE_OK;
}

std::vector<StoreEntry> SqliteBackend::loadAll() {
  // The first load hands over what opening already read.
  if (opened_) {
    std::vector<StoreEntry> entries = std::move(*opened_);
    opened_.reset();
    return entries;
  }
  std::vector<StoreEntry> entries;
  std::string error;
  if (readAll(entries, error) != SQLITE_OK) log_->error("store: cannot read the saved values: " + error);
  return entries;
}

bool SqliteBackend::put(const StoreEntry& entry, std::string& error, std::string& problem) {
  if (upsert_ == nullptr) {
    error = path_.string() + " is not open";
    problem = "write error";
    return false;
  }
  const auto bindText = [&](int index, std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return SQLITE_TOOBIG;
    return sqlite3_bind_text(upsert_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  };

  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  int rc = bindText(1, entry.key);
  if (rc == SQLITE_OK) {
    if (const int* i = std::get_if<int>(&entry.value)) {
      rc = sqlite3_bind_int(upsert_, 2, kKindInt);
      if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert_, 3, *i);
    } else if (const float* f = std::get_if<float>(&entry.value)) {
      // The bits keep -0 and NaN, which a REAL column turns into 0 and NULL.
      rc = sqlite3_bind_int(upsert_, 2, kKindFloat);
      if (rc == SQLITE_OK) rc = sqlite3_bind_int64(upsert_, 3, std::bit_cast<std::uint32_t>(*f));
      if (rc == SQLITE_OK && !std::isnan(*f)) rc = sqlite3_bind_double(upsert_, 4, static_cast<double>(*f));
    } else {
      rc = sqlite3_bind_int(upsert_, 2, kKindString);
      if (rc == SQLITE_OK) rc = bindText(5, std::get<std::string>(entry.value));
    }
  }
  int systemError = 0;
  if (rc == SQLITE_OK) {
    errno = 0;
    rc = sqlite3_step(upsert_);
    systemError = errno;
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (rc != SQLITE_OK) {
    if (systemError == 0) systemError = sqlite3_system_errno(db_);
    error = describe(rc, systemError);
    problem = problemFor(rc, systemError);
  }
  sqlite3_reset(upsert_);
  // The bound text points into `entry`: drop it before returning.
  sqlite3_clear_bindings(upsert_);
  if (rc != SQLITE_OK && sqlite3_get_autocommit(db_) == 0) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  return rc == SQLITE_OK;
}

}  // namespace mr
