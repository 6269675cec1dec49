// Fuzzing the store's value decoding: rows of any kind code, column types and bytes in a save file
// the game wrote the table of, read back by Store::open, every value dumped as the trace would. Rows
// that make no sense are skipped with a warning; nothing may crash or throw.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/log/log.h"
#include "platform/store/store.h"

namespace fs = std::filesystem;

namespace {

fs::path scratch() {
  const fs::path shm("/dev/shm");
  const fs::path base = fs::is_directory(shm) ? shm : fs::temp_directory_path();
  return base / ("milkrun-store-fuzz-" + std::to_string(::getpid()));
}

void bindAny(sqlite3_stmt* stmt, int column, FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
      sqlite3_bind_null(stmt, column);
      break;
    case 1:
      sqlite3_bind_int64(stmt, column, in.ConsumeIntegral<sqlite3_int64>());
      break;
    case 2:
      sqlite3_bind_double(stmt, column, in.ConsumeFloatingPoint<double>());
      break;
    case 3: {
      const std::string text = in.ConsumeRandomLengthString(64);
      sqlite3_bind_text(stmt, column, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      break;
    }
    default: {
      const std::string blob = in.ConsumeRandomLengthString(64);
      sqlite3_bind_blob(stmt, column, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path dir = scratch();
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  {
    // The table as the game makes it, then rows of anything.
    mr::Log log;
    if (!mr::Store::open(dir, log)->setInt("seed", 1)) return 0;
  }
  FuzzedDataProvider in(data, size);
  sqlite3* db = nullptr;
  if (sqlite3_open((dir / "prefs.sqlite3").c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return 0;
  }
  sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(
      db, "INSERT OR REPLACE INTO prefs(key, kind, ivalue, fvalue, svalue) VALUES(?1, ?2, ?3, ?4, ?5)", -1,
      &insert, nullptr);
  for (int row = 0; row < 16 && in.remaining_bytes() > 0; ++row) {
    const std::string key = in.ConsumeRandomLengthString(32);
    sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    for (int column = 2; column <= 5; ++column) bindAny(insert, column, in);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  mr::Log log;
  auto store = mr::Store::open(dir, log);
  nlohmann::json dumped = nlohmann::json::object();
  for (const mr::StoreEntry& e : store->entries()) {
    std::visit([&](const auto& v) { dumped[e.key] = v; }, e.value);
    // Reads agree with the kind each entry has.
    if (std::holds_alternative<int>(e.value) && store->getInt(e.key, 7) != std::get<int>(e.value))
      __builtin_trap();
    if (!store->hasKey(e.key)) __builtin_trap();
  }
  (void)dumped.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
