/*
 * Checks a key-value store of ints, floats and strings in three settings: on its real SQLite file,
 * in memory, and over a scripted backend whose failures the test switches on and off. Tests of the
 * file write through one Store, close it and open the folder again, so that what they read must
 * have come from disk. Damaged files, odd rows and unusable folders are planted before opening,
 * and the outcome is judged by the values loaded, the lines in the Log and the files moved aside.
 * The durability tests fork a child that writes and reports over a pipe, and the parent then
 * reopens its folder.
 */
#include "platform/store/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "tests/support/scratch_dir.h"

namespace mr {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "prefs.sqlite3";
constexpr const char* kDamagedPrefix = "prefs.sqlite3.damaged-";

using test::ScratchDir;

// Replaces a file that is already there. A failed open leaves the stream in a bad state, so the
// one check after the write covers both.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Throws when the file cannot be opened, so that a missing file is not taken for an empty one.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The moved-aside main files (not their -wal/-shm companions), sorted by name.
std::vector<fs::path> damagedFiles(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& item : fs::directory_iterator(dir)) {
    const std::string name = item.path().filename().string();
    // rfind with position 0 matches at the very start only, which makes it a prefix test.
    if (name.rfind(kDamagedPrefix, 0) != 0) continue;
    if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal")) continue;
    found.push_back(item.path());
  }
  // A directory iterator gives its entries in no fixed order.
  std::sort(found.begin(), found.end());
  return found;
}

// Keeps the order of the log, so a test can match the n-th error to the n-th failed write.
std::vector<std::string> errors(const Log& log) {
  std::vector<std::string> found;
  for (const LogLine& line : log.lines()) {
    if (line.level == LogLevel::Error) found.push_back(line.text);
  }
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Exact equality: floats compare by bits (so -0 differs from 0), any NaN equals any NaN.
bool sameValue(const StoreValue& a, const StoreValue& b) {
  // The kinds have to agree before anything else, or std::get<float>(b) below would throw.
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a)) {
    const float fb = std::get<float>(b);
    // NaN is settled before the bits are compared, because two NaNs can differ in their bits and
    // are unequal under == as well.
    if (std::isnan(*fa) || std::isnan(fb)) return std::isnan(*fa) && std::isnan(fb);
    return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(fb);
  }
  // Reached for ints and strings only, where == is already exact.
  return a == b;
}

// For failure messages. A string is cut after 60 bytes with its full size added, so the megabyte
// value does not flood the output.
std::string show(const StoreValue& value) {
  std::ostringstream out;
  out << storeKindName(kindOf(value)) << " ";
  if (const int* i = std::get_if<int>(&value)) out << *i;
  if (const float* f = std::get_if<float>(&value)) out << *f;
  if (const std::string* s = std::get_if<std::string>(&value)) {
    out << "\"" << s->substr(0, 60)
        << (s->size() > 60 ? "...\" (" + std::to_string(s->size()) + " bytes)" : "\"");
  }
  return out.str();
}

// Picks the setter by the kind the value holds, so that tables of StoreValue can be written in a
// loop.
bool set(Store& store, const std::string& key, const StoreValue& value) {
  if (const int* i = std::get_if<int>(&value)) return store.setInt(key, *i);
  if (const float* f = std::get_if<float>(&value)) return store.setFloat(key, *f);
  return store.setString(key, std::get<std::string>(value));
}

// Goes through entries() and not a typed getter, so the value comes back with its kind and an
// absent key is told apart from one that holds a zero value.
std::optional<StoreValue> stored(const Store& store, const std::string& key) {
  for (StoreEntry& entry : store.entries()) {
    if (entry.key == key) return std::move(entry.value);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Kind and flag rules.

constexpr int kIntFallback = -7;
// No case stores a fallback value, and the fallbacks also differ from the plain defaults of 0 and
// "", so a read that returns one is sure to have missed.
constexpr float kFloatFallback = -7.5f;
constexpr const char* kStringFallback = "fallback";

// One stored value together with the answer expected from each getter. A getter answers for its
// own kind only and gives its fallback for the others.
struct KindCase {
  const char* name;
  std::optional<StoreValue> value;  // nullopt: the key is never written
  int asInt;                        // getInt(key, kIntFallback)
  float asFloat;                    // getFloat(key, kFloatFallback)
  std::string asString;             // getString(key, kStringFallback)
  bool flag;                        // getFlag(key)
  bool flagOrTrue;                  // getFlag(key, true)
  bool flagOrFalse;                 // getFlag(key, false)
};

// Nothing is converted: the string "1" does not read as the int 1, and the float 1 is not a set
// flag. A flag is true for the int 1 alone. A key that holds something else gives false even when
// the default is true, as IntTwo shows, so the default counts only for an absent key.
const KindCase kKindCases[] = {
    {"Absent", std::nullopt, kIntFallback, kFloatFallback, kStringFallback, false, true, false},
    {"IntOne", 1, 1, kFloatFallback, kStringFallback, true, true, true},
    {"IntZero", 0, 0, kFloatFallback, kStringFallback, false, false, false},
    {"IntTwo", 2, 2, kFloatFallback, kStringFallback, false, false, false},
    {"IntMinusOne", -1, -1, kFloatFallback, kStringFallback, false, false, false},
    {"IntMax", std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), kFloatFallback,
     kStringFallback, false, false, false},
    {"FloatOne", 1.0f, kIntFallback, 1.0f, kStringFallback, false, false, false},
    {"FloatZero", 0.0f, kIntFallback, 0.0f, kStringFallback, false, false, false},
    {"StringOne", std::string("1"), kIntFallback, kFloatFallback, "1", false, false, false},
    {"StringEmpty", std::string(), kIntFallback, kFloatFallback, "", false, false, false},
    {"StringTrue", std::string("true"), kIntFallback, kFloatFallback, "true", false, false, false},
};

class StoreKindRules : public ::testing::TestWithParam<KindCase> {
 protected:
  static constexpr const char* kKey = "probe";

  // Asks one store everything the case describes. The store may hold no key besides the probe,
  // because the last line counts its entries.
  static void expectReads(const Store& store, const KindCase& c) {
    EXPECT_EQ(store.hasKey(kKey), c.value.has_value());
    EXPECT_EQ(store.getInt(kKey, kIntFallback), c.asInt);
    EXPECT_EQ(store.getFloat(kKey, kFloatFallback), c.asFloat);
    EXPECT_EQ(store.getString(kKey, kStringFallback), c.asString);
    EXPECT_EQ(store.getFlag(kKey), c.flag);
    EXPECT_EQ(store.getFlag(kKey, true), c.flagOrTrue);
    EXPECT_EQ(store.getFlag(kKey, false), c.flagOrFalse);
    // The plain defaults are the zero values.
    const bool isInt = c.value && std::holds_alternative<int>(*c.value);
    const bool isFloat = c.value && std::holds_alternative<float>(*c.value);
    const bool isString = c.value && std::holds_alternative<std::string>(*c.value);
    // Called without a fallback, a miss gives the zero value. The expected column is used only
    // where the kind matches; for StringOne, asInt holds the fallback -7 while this call must give
    // 0.
    EXPECT_EQ(store.getInt(kKey), isInt ? c.asInt : 0);
    EXPECT_EQ(store.getFloat(kKey), isFloat ? c.asFloat : 0.0f);
    EXPECT_EQ(store.getString(kKey), isString ? c.asString : "");
    EXPECT_EQ(store.entries().size(), c.value ? 1u : 0u);
  }
};

// The same expectations are applied to an in-memory store, to a file store in the run that wrote,
// and to that file opened again. The last block writes nothing and relies on the store before it
// being closed at its brace.
TEST_P(StoreKindRules, ReadsFollowTheStoredKindInMemoryOnDiskAndAfterReopen) {
  const KindCase& c = GetParam();
  Log log;
  {
    SCOPED_TRACE("in-memory store");
    auto store = Store::inMemory(log);
    if (c.value) {
      ASSERT_TRUE(set(*store, kKey, *c.value));
    }
    expectReads(*store, c);
  }
  ScratchDir dir;
  {
    SCOPED_TRACE("SQLite store, same run");
    auto store = Store::open(dir.path(), log);
    if (c.value) {
      ASSERT_TRUE(set(*store, kKey, *c.value));
    }
    expectReads(*store, c);
  }
  {
    SCOPED_TRACE("SQLite store, reopened");
    auto store = Store::open(dir.path(), log);
    expectReads(*store, c);
  }
  EXPECT_TRUE(errors(log).empty()) << joined(errors(log));
}

// The case name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StoreKindRules, ::testing::ValuesIn(kKindCases),
                         [](const ::testing::TestParamInfo<KindCase>& param) { return param.param.name; });

TEST(StoreKindNames, NameEachKind) {
  EXPECT_STREQ(storeKindName(StoreKind::Int), "int");
  EXPECT_STREQ(storeKindName(StoreKind::Float), "float");
  EXPECT_STREQ(storeKindName(StoreKind::String), "string");
  EXPECT_EQ(kindOf(StoreValue(3)), StoreKind::Int);
  EXPECT_EQ(kindOf(StoreValue(3.0f)), StoreKind::Float);
  EXPECT_EQ(kindOf(StoreValue(std::string("3"))), StoreKind::String);
}

// ---------------------------------------------------------------------------------------------
// Round trips through the file.

std::string longText(std::size_t size) {
  // The text depends on the size alone, so writer and reader can each make it for themselves. Its
  // quotes and line breaks test the quoting as well. The final resize cuts by bytes, so it can end
  // in the middle of a two-byte ü.
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; text.size() < size; ++i) text += "lap " + std::to_string(i) + " 'ü' \"x\";\n";
  text.resize(size);
  return text;
}

TEST(StoreRoundTrip, AwkwardKeysAndValuesSurviveReopen) {
  // The keys must all differ, since the number of entries read back is compared with the length of
  // this list. Several keys and values would break or change an SQL statement if they were pasted
  // into it, so they have to travel as plain data.
  const std::vector<StoreEntry> written = {
      {"plain", 42},
      {"it's", std::string("it's a 'quoted' \"value\"")},
      {"\"double\"", -1},
      {"'; DROP TABLE prefs; --", std::string("'); DELETE FROM prefs; --")},
      {"Robert'); DROP TABLE prefs;--", 7},
      {"line\nbreak\r\nkey", std::string("multi\nline\r\nvalue\n")},
      {"tab\tkey", std::string("\ttabbed\t")},
      {" padded ", std::string(" padded ")},
      {"ключ/日本語/🚚", std::string("значение · 値 · 🥛")},
      {"percent %s %d ?1 :name @x $y", std::string("?1 ?2 :name")},
      {"empty string", std::string()},
      {"embedded nul", std::string("before\0after", 12)},
      {"one megabyte", longText(1 << 20)},
      {std::string(2000, 'k'), std::string("the key is long")},
      {"int max", std::numeric_limits<int>::max()},
      {"int min", std::numeric_limits<int>::min()},
      {"zero", 0},
      {"float zero", 0.0f},
      {"float minus zero", -0.0f},
      {"float tenth", 0.1f},
      {"float max", std::numeric_limits<float>::max()},
      {"float lowest", std::numeric_limits<float>::lowest()},
      {"float denormal", std::numeric_limits<float>::denorm_min()},
      {"float infinity", std::numeric_limits<float>::infinity()},
      {"float minus infinity", -std::numeric_limits<float>::infinity()},
      {"float nan", std::numeric_limits<float>::quiet_NaN()},
  };
  ScratchDir dir;
  Log log;
  {
    auto store = Store::open(dir.path(), log);
    // Written in reverse so sorting is the store's doing.
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
      ASSERT_TRUE(set(*store, it->key, it->value)) << it->key;
    }
  }
  ASSERT_TRUE(fs::exists(dir / kFileName));

  // Opened by a second store after the first was closed at its brace, so what follows was read
  // from the file.
  auto store = Store::open(dir.path(), log);
  EXPECT_TRUE(errors(log).empty()) << joined(errors(log));
  const std::vector<StoreEntry> entries = store->entries();
  ASSERT_EQ(entries.size(), written.size());
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                             [](const StoreEntry& a, const StoreEntry& b) { return a.key < b.key; }));
  for (const StoreEntry& entry : written) {
    // Looked up with its kind, so a float that came back as an int would fail here even if the
    // number were right.
    const std::optional<StoreValue> value = stored(*store, entry.key);
    ASSERT_TRUE(value.has_value()) << "lost key " << entry.key;
    EXPECT_TRUE(sameValue(*value, entry.value))
        << entry.key << ": wrote " << show(entry.value) << ", read " << show(*value);
  }
  // -0 equals 0 under ==, so only the sign bit can tell them apart. The fallback of 1 is positive,
  // so a lost key would fail too.
  EXPECT_TRUE(std::signbit(store->getFloat("float minus zero", 1.0f)));
  // A lost key would read as 0 here, which is not a NaN.
  EXPECT_TRUE(std::isnan(store->getFloat("float nan")));
  // "before" is 6 bytes, the NUL 1 and "after" 5, which makes 12. A read that stopped at the NUL
  // would give 6.
  EXPECT_EQ(store->getString("embedded nul").size(), 12u);
}

TEST(StoreRoundTrip, RewriteWithAnotherKindChangesTheKind) {
  ScratchDir dir;
  Log log;
  // Run before and after closing, so the string must have replaced the int both in memory and on
  // disk. getFlag gives false despite its default of true, because the key exists and is not the
  // int 1.
  const auto expectString = [](const Store& store) {
    EXPECT_EQ(store.getString("mode", "none"), "five");
    EXPECT_EQ(store.getInt("mode", -1), -1);
    EXPECT_FALSE(store.getFlag("mode", true));
  };
  {
    auto store = Store::open(dir.path(), log);
    ASSERT_TRUE(store->setInt("mode", 1));
    ASSERT_TRUE(store->getFlag("mode"));
    ASSERT_TRUE(store->setString("mode", "five"));
    expectString(*store);
  }
  {
    auto store = Store::open(dir.path(), log);
    expectString(*store);
    // Here the old string was loaded from the file and not written in this run, so replacing a
    // loaded value is covered as well.
    ASSERT_TRUE(store->setFloat("mode", 2.5f));
    EXPECT_EQ(store->getFloat("mode"), 2.5f);
    EXPECT_EQ(store->getString("mode", "none"), "none");
  }
  auto store = Store::open(dir.path(), log);
  EXPECT_EQ(store->getFloat("mode"), 2.5f);
  EXPECT_EQ(store->getInt("mode", -1), -1);
  // Three kinds were written under one key and a single entry is left: the kind belongs to the
  // value and not to the key.
  ASSERT_EQ(store->entries().size(), 1u);
  EXPECT_EQ(kindOf(store->entries()[0].value), StoreKind::Float);
  EXPECT_TRUE(errors(log).empty()) << joined(errors(log));
}

// ---------------------------------------------------------------------------------------------
// Write order and failures, with a backend the test controls.

struct BackendState {
  // These fields live outside the backend because the Store takes the backend over; the test can
  // still read them once the store is gone.
  int loads = 0;
  int attempts = 0;
  std::vector<StoreEntry> persisted;
  // While this is set, each put fails with its text. Tests set and reset it in the middle of a
  // run.
  std::optional<std::string> failWith;
};

// Stands in for the database. It holds the state by reference, so the BackendState has to be
// declared before the Store and outlive it: the store's destructor can still call put.
class ScriptedBackend final : public StoreBackend {
 public:
  ScriptedBackend(std::vector<StoreEntry> initial, BackendState& state)
      : initial_(std::move(initial)), state_(state) {}
  std::vector<StoreEntry> loadAll() override {
    ++state_.loads;
    return initial_;
  }
  // error is the detail that ends up in the log, problem the short cause shown to the player.
  // Successful writes are appended, so a key written twice appears twice in persisted.
  bool put(const StoreEntry& entry, std::string& error, std::string& problem) override {
    ++state_.attempts;
    if (state_.failWith) {
      error = *state_.failWith;
      problem = "disk full";
      return false;
    }
    state_.persisted.push_back(entry);
    return true;
  }

 private:
  std::vector<StoreEntry> initial_;
  BackendState& state_;
};

TEST(StoreWrites, PersistFirstThenUpdateTheCopyAndTellTheObserver) {
  BackendState state;
  Log log;
  Store store(std::make_unique<ScriptedBackend>(
                  std::vector<StoreEntry>{{"speed", 3}, {"name", std::string("Ada")}, {"speed", 4}}, state),
              log);
  EXPECT_EQ(state.loads, 1);
  EXPECT_EQ(store.getInt("speed"), 4);  // the later of two loaded entries wins
  EXPECT_EQ(store.getString("name"), "Ada");

  std::vector<StoreEntry> observed;
  // Called for writes that reached the backend; the refused ones further down leave its count at
  // three.
  store.setWriteObserver([&](const StoreEntry& entry) {
    // By the time the observer runs the value is readable.
    EXPECT_TRUE(sameValue(*stored(store, entry.key), entry.value)) << entry.key;
    observed.push_back(entry);
  });

  ASSERT_TRUE(store.setInt("speed", 5));
  ASSERT_TRUE(store.setInt("speed", 5));  // unchanged, still a write
  // A flag is stored as an int, which is why observed[2] is compared with 1 below.
  ASSERT_TRUE(store.setFlag("tutorial.done", true));
  ASSERT_EQ(state.persisted.size(), 3u);
  ASSERT_EQ(observed.size(), 3u);
  // The observer has to hear of the same writes as the backend, in the same order.
  for (std::size_t i = 0; i < observed.size(); ++i) {
    EXPECT_EQ(observed[i].key, state.persisted[i].key);
    EXPECT_TRUE(sameValue(observed[i].value, state.persisted[i].value));
  }
  EXPECT_TRUE(sameValue(observed[1].value, 5));
  EXPECT_TRUE(sameValue(observed[2].value, 1));

  std::vector<std::string> notices;
  store.setNoticeObserver([&](const std::string& text) { notices.push_back(text); });
  state.failWith = "the disk is on fire";
  EXPECT_FALSE(store.setInt("speed", 6));
  EXPECT_FALSE(store.setString("speed", "fast"));
  EXPECT_FALSE(store.setFloat("brand new", 1.5f));
  // The game goes on with what it wrote; the disk has not seen it yet.
  EXPECT_EQ(store.getString("speed"), "fast");
  // The refused string has replaced the int in the running copy, so an int read of the key now
  // misses.
  EXPECT_EQ(store.getInt("speed", -1), -1);
  EXPECT_EQ(store.getFloat("brand new"), 1.5f);
  // Three writes were refused but only two keys wait: the int 6 for "speed" was overtaken by
  // "fast" before it could be saved.
  EXPECT_EQ(store.pendingCount(), 2u);
  EXPECT_EQ(observed.size(), 3u);
  EXPECT_EQ(state.persisted.size(), 3u);
  const std::vector<std::string> failures = errors(log);
  // Unlike the player's notice, the log gets a line for each refused write, in the order of the
  // calls.
  ASSERT_EQ(failures.size(), 3u) << joined(failures);
  EXPECT_NE(failures[0].find("\"speed\""), std::string::npos) << failures[0];
  EXPECT_NE(failures[0].find("the disk is on fire"), std::string::npos) << failures[0];
  EXPECT_NE(failures[2].find("\"brand new\""), std::string::npos) << failures[2];
  // The player is told once, however many writes fail.
  EXPECT_EQ(notices, std::vector<std::string>{"progress could not be saved: disk full"});

  // The next write that gets through takes the waiting values along, each once.
  state.failWith.reset();
  ASSERT_TRUE(store.setInt("laps", 2));
  EXPECT_EQ(store.pendingCount(), 0u);
  // Three writes from before, then "laps" and the two waiting values. The overtaken 6 is never
  // written.
  ASSERT_EQ(state.persisted.size(), 6u);
  // A map, so the check does not depend on the order in which the new and the waiting values go
  // out. For "speed" the last write counts, which is "fast" and not the earlier 5.
  std::map<std::string, StoreValue> disk;
  for (const StoreEntry& e : state.persisted) disk[e.key] = e.value;
  EXPECT_TRUE(sameValue(disk["speed"], std::string("fast")));
  EXPECT_TRUE(sameValue(disk["brand new"], 1.5f));
  EXPECT_TRUE(sameValue(disk["laps"], 2));
  // The observer hears of the two waiting values as well, at the time they are saved.
  EXPECT_EQ(observed.size(), 6u);
  EXPECT_EQ(notices.size(), 1u);
  EXPECT_EQ(state.loads, 1);  // reads never go back to the backend
}

TEST(StoreWrites, WhatIsStillWaitingIsWrittenAtTheEnd) {
  BackendState state;
  Log log;
  {
    Store store(std::make_unique<ScriptedBackend>(std::vector<StoreEntry>{}, state), log);
    state.failWith = "database is locked";
    EXPECT_FALSE(store.setInt("LEVEL_2_LOCKED", 0));
    EXPECT_FALSE(store.setInt("LEVEL_3_LOCKED", 0));
    EXPECT_TRUE(state.persisted.empty());
    state.failWith.reset();  // the other copy of the game let go
  }
  // No call after the reset wrote anything, so both values were saved by the store's destructor at
  // the closing brace.
  ASSERT_EQ(state.persisted.size(), 2u);
  EXPECT_EQ(state.persisted[0].key, "LEVEL_2_LOCKED");
  EXPECT_EQ(state.persisted[1].key, "LEVEL_3_LOCKED");

  // Still refused at the end: said so in the log, nothing thrown.
  BackendState stuck;
  Log stuckLog;
  {
    Store store(std::make_unique<ScriptedBackend>(std::vector<StoreEntry>{}, stuck), stuckLog);
    stuck.failWith = "disk I/O error";
    EXPECT_FALSE(store.setInt("Music", 1));
  }
  // The number in the message is the count of keys still waiting, here only "Music".
  EXPECT_TRUE(stuckLog.contains(LogLevel::Error, "1 values could not be saved before the end"));
}

TEST(StoreWrites, RejectEmptyKeysAndNullBackends) {
  BackendState state;
  Log log;
  Store store(std::make_unique<ScriptedBackend>(std::vector<StoreEntry>{}, state), log);
  int observed = 0;
  store.setWriteObserver([&](const StoreEntry&) { ++observed; });
  // An empty key is turned down before the backend is asked and leaves nothing behind in memory
  // either, unlike a write that the disk refuses.
  EXPECT_FALSE(store.setInt("", 1));
  EXPECT_FALSE(store.hasKey(""));
  EXPECT_TRUE(state.persisted.empty());
  EXPECT_EQ(observed, 0);
  EXPECT_TRUE(log.contains(LogLevel::Error, "empty key"));
  // A null backend throws at once, while a refused write only returns false.
  EXPECT_THROW(Store(nullptr, log), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// Damaged files and unusable folders.

std::string garbage(std::size_t size, unsigned seed) {
  // The output of mt19937 is fixed by the standard for a given seed, so the damage is the same in
  // each run and a failure can be repeated.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// A file that is no database at all, a database with one page ruined, and a sound database whose
// prefs table has other columns.
enum class Damage { Garbage, BrokenPages, ForeignTable };

struct DamageCase {
  const char* name;
  Damage damage;
};

// Leaves a damaged prefs.sqlite3 in `dir` and returns its bytes.
std::string damageFile(const fs::path& dir, Damage damage) {
  const fs::path file = dir / kFileName;
  switch (damage) {
    case Damage::Garbage:
      writeFile(file, garbage(8192, 17));
      break;
    case Damage::BrokenPages: {
      {
        // The store has to be closed again at the end of this block, before the file is read and
        // changed from outside.
        Log log;
        auto store = Store::open(dir, log);
        // Strings of 100 to 399 bytes add up to about 75 KB, so the table spreads over many pages.
        for (int i = 0; i < 300; ++i) {
          if (!store->setString("key" + std::to_string(i), longText(100 + i))) {
            throw std::runtime_error("cannot fill " + file.string());
          }
        }
      }
      std::string bytes = readFile(file);
      // Pages are taken to be 4096 bytes, SQLite's default. Four of them are 16384 bytes, so page
      // 2 is there in full with more behind it.
      if (bytes.size() < 4 * 4096) throw std::runtime_error(file.string() + " is smaller than expected");
      // Page 2 holds the table's root: scribble over all of it.
      const std::string scribble = garbage(4096, 23);
      // Bytes 4096 to 8191 are replaced by as many others, so the size stays the same. Page 1 with
      // the file header is left whole, so the file still starts like a database and the harm lies
      // further in.
      bytes.replace(4096, 4096, scribble);
      writeFile(file, bytes);
      break;
    }
    case Damage::ForeignTable: {
      sqlite3* db = nullptr;
      // SQLite itself finds nothing wrong with this file. It counts as damaged because its columns
      // are not the ones the store works with.
      if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
          sqlite3_exec(db, "CREATE TABLE prefs(name TEXT, data BLOB); INSERT INTO prefs VALUES('a', x'00')",
                       nullptr, nullptr, nullptr) != SQLITE_OK) {
        // sqlite3_open can hand out a handle even when it fails, so the handle is closed on this
        // path too.
        sqlite3_close(db);
        throw std::runtime_error("cannot write " + file.string());
      }
      sqlite3_close(db);
      break;
    }
  }
  return readFile(file);
}

class StoreDamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(StoreDamagedFile, IsMovedAsideIntactAndAFreshFileTakesOver) {
  ScratchDir dir;
  // Taken before the store sees the file, to show later that it was moved as it was and not
  // repaired or cut short.
  const std::string damagedBytes = damageFile(dir.path(), GetParam().damage);

  Log log;
  auto store = Store::open(dir.path(), log);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->entries().empty());

  const std::vector<fs::path> damaged = damagedFiles(dir.path());
  ASSERT_EQ(damaged.size(), 1u);
  const std::string movedBytes = readFile(damaged[0]);
  EXPECT_TRUE(movedBytes == damagedBytes) << "the damaged file changed: " << damagedBytes.size()
                                          << " bytes before, " << movedBytes.size() << " after";
  const std::vector<std::string> logged = errors(log);
  ASSERT_EQ(logged.size(), 1u) << joined(logged);
  // The space after the path matters: the moved-aside path starts with the same characters but
  // goes on with ".damaged-", so without it that path alone would satisfy the check.
  EXPECT_NE(logged[0].find((dir / kFileName).string() + " "), std::string::npos) << logged[0];
  EXPECT_NE(logged[0].find(damaged[0].string()), std::string::npos) << logged[0];

  ASSERT_TRUE(store->setInt("after.damage", 7));
  ASSERT_TRUE(store->setString("driver", "Ada"));
  // Closed so that the next open has to read the fresh file from disk.
  store.reset();

  Log again;
  // The second open must find a sound file: no error is logged and no second file is moved aside.
  store = Store::open(dir.path(), again);
  EXPECT_TRUE(errors(again).empty()) << joined(errors(again));
  EXPECT_EQ(store->getInt("after.damage"), 7);
  EXPECT_EQ(store->getString("driver"), "Ada");
  EXPECT_EQ(store->entries().size(), 2u);
  EXPECT_EQ(damagedFiles(dir.path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreDamagedFile,
                         ::testing::Values(DamageCase{"Garbage", Damage::Garbage},
                                           DamageCase{"BrokenPages", Damage::BrokenPages},
                                           DamageCase{"ForeignTable", Damage::ForeignTable}),
                         [](const ::testing::TestParamInfo<DamageCase>& param) { return param.param.name; });

TEST(StoreDamagedFileAgain, EveryDamagedFileIsKeptUnderItsOwnName) {
  ScratchDir dir;
  const std::string first = garbage(5000, 1);
  const std::string second = garbage(6000, 2);
  Log log;
  writeFile(dir / kFileName, first);
  // The returned store is dropped at once, so the fresh file is closed again before the next
  // garbage replaces it.
  Store::open(dir.path(), log);
  writeFile(dir / kFileName, second);  // most likely within the same second: the name needs a counter
  Store::open(dir.path(), log);

  const std::vector<fs::path> damaged = damagedFiles(dir.path());
  ASSERT_EQ(damaged.size(), 2u);
  // Both sides are sorted, so the check does not depend on which of the two names comes first in
  // the folder.
  std::vector<std::string> contents = {readFile(damaged[0]), readFile(damaged[1])};
  std::sort(contents.begin(), contents.end());
  std::vector<std::string> expected = {first, second};
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(contents == expected);
  // One error for each damaged file; putting a fresh file in its place adds none.
  EXPECT_EQ(errors(log).size(), 2u) << joined(errors(log));
}

TEST(StoreOddRows, RowsThatMakeNoSenseAreSkippedWithAWarning) {
  ScratchDir dir;
  {
    Log log;
    ASSERT_TRUE(Store::open(dir.path(), log)->setInt("good", 1));
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / kFileName).c_str(), &db), SQLITE_OK);
  // Kinds 1, 2 and 3 are int, float and string, and 9 is none of them. 1099511627776 is 2 to the
  // power of 40, too wide for a 32-bit int. The next two rows name a kind but have no value for
  // it. "hand float" is the one inserted row that has to load.
  const int rc = sqlite3_exec(db,
                              "INSERT INTO prefs VALUES('unknown kind', 9, 1, NULL, NULL);"
                              "INSERT INTO prefs VALUES('too wide', 1, 1099511627776, NULL, NULL);"
                              "INSERT INTO prefs VALUES('no float', 2, NULL, NULL, NULL);"
                              "INSERT INTO prefs VALUES('no string', 3, NULL, NULL, NULL);"
                              "INSERT INTO prefs VALUES('hand float', 2, NULL, 2.5, NULL);",
                              nullptr, nullptr, nullptr);
  // Closed before rc is checked, so a failed ASSERT does not leave the connection open.
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK);

  Log log;
  auto store = Store::open(dir.path(), log);
  EXPECT_TRUE(errors(log).empty()) << joined(errors(log));
  // Rows that make no sense do not make the file a damaged one; it stays in place and in use.
  EXPECT_TRUE(damagedFiles(dir.path()).empty());
  EXPECT_EQ(store->getInt("good"), 1);
  EXPECT_EQ(store->getFloat("hand float"), 2.5f);  // a float typed in by hand has no bits column
  for (const char* key : {"unknown kind", "too wide", "no float", "no string"}) {
    EXPECT_FALSE(store->hasKey(key)) << key;
    EXPECT_TRUE(log.contains(LogLevel::Warning, "\"" + std::string(key) + "\"")) << key;
  }
  // What is left is "good" and "hand float".
  EXPECT_EQ(store->entries().size(), 2u);
}

TEST(StoreUnusableFolder, FallsBackToMemoryWithAnError) {
  struct Case {
    const char* name;
    // Sets up the obstacle inside the scratch folder and returns the path to open. As a plain
    // function pointer it accepts only lambdas that capture nothing.
    fs::path (*prepare)(const ScratchDir&);
  };
  const Case cases[] = {
      {"under a regular file",
       [](const ScratchDir& tmp) {
         writeFile(tmp / "plain.txt", "not a folder");
         return tmp / "plain.txt" / "saves";
       }},
      {"is a regular file",
       [](const ScratchDir& tmp) {
         writeFile(tmp / "plain.txt", "not a folder");
         return tmp / "plain.txt";
       }},
      {"holds a folder named prefs.sqlite3",
       [](const ScratchDir& tmp) {
         fs::create_directories(tmp / "saves" / kFileName);
         return tmp / "saves";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir tmp;
    const fs::path dir = c.prepare(tmp);
    // The obstacle stays for a second run, which has to fail in the same way and must not find the
    // "laps" of the first.
    for (int run = 0; run < 2; ++run) {
      Log log;
      auto store = Store::open(dir, log);
      ASSERT_NE(store, nullptr);
      const std::vector<std::string> logged = errors(log);
      // A single line, naming the folder, however many steps failed on the way to the fallback.
      ASSERT_EQ(logged.size(), 1u) << joined(logged);
      EXPECT_NE(logged[0].find(dir.string()), std::string::npos) << logged[0];
      // Nothing was saved by the first run.
      EXPECT_TRUE(store->entries().empty());
      // In memory a write succeeds, so the caller sees no failure even though nothing is saved.
      EXPECT_TRUE(store->setInt("laps", 3));
      EXPECT_EQ(store->getInt("laps"), 3);
    }
    EXPECT_TRUE(damagedFiles(tmp.path()).empty());
  }
}

// ---------------------------------------------------------------------------------------------
// The default folder.

class EnvGuard {
 public:
  // Remembers the value, or that there was none, and puts it back on destruction, so a failed test
  // does not pass its environment on to the next. The name is kept as a pointer and has to outlive
  // the guard, as the literals used here do.
  explicit EnvGuard(const char* name) : name_(name) {
    // Copied into a string, because the pointer from getenv may go stale once the variable is
    // changed.
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~EnvGuard() { assign(saved_); }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  // nullopt removes the variable, which is not the same as setting it to an empty text; the cases
  // below use both.
  void assign(const std::optional<std::string>& value) const {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(StoreDefaultDir, PrefersAnAbsoluteXdgDataHomeElseHome) {
  struct Case {
    std::optional<std::string> xdg;
    std::string home;
    fs::path expected;
  };
  // XDG_DATA_HOME counts only as an absolute path. Empty, relative or unset, it gives way to
  // .local/share under HOME. A slash at its end makes no difference.
  const Case cases[] = {
      {"/data/ada", "/home/ada", "/data/ada/milkrun"},
      {"/data/ada/", "/home/ada", "/data/ada/milkrun"},
      {"", "/home/ada", "/home/ada/.local/share/milkrun"},
      {"relative/data", "/home/ada", "/home/ada/.local/share/milkrun"},
      {std::nullopt, "/home/bob", "/home/bob/.local/share/milkrun"},
  };
  EnvGuard xdg("XDG_DATA_HOME");
  EnvGuard home("HOME");
  for (const Case& c : cases) {
    SCOPED_TRACE("XDG_DATA_HOME=" + c.xdg.value_or("(unset)") + " HOME=" + c.home);
    xdg.assign(c.xdg);
    home.assign(c.home);
    // Normalised first, so that only the place counts and not how the path is spelled.
    EXPECT_EQ(Store::defaultDir().lexically_normal(), c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// Durability, with child processes that get killed or run out of file size.

bool writeAll(int fd, const void* data, std::size_t size) {
  // A write to a pipe can take part of the data or be interrupted by a signal, so the loop goes on
  // from where it stopped. A result of 0 counts as failure, which keeps the loop from spinning
  // without progress.
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until `size` bytes arrived or the other end closed. Returns the number of bytes read.
std::size_t readUpTo(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Fewer bytes than asked for means the other end closed or the read failed, so callers compare
  // the result with the size.
  return done;
}

// Blocks until every write end of the pipe is closed, so the parent has to close its own before
// calling. A read error ends it too, with what has arrived so far.
std::string readToEnd(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Keys and values follow from the index alone, so the parent can work out all that the child wrote
// from the last index it reported.
std::string killKey(char prefix, std::int32_t i) {
  return prefix + std::to_string(i);
}
std::string killText(std::int32_t i) {
  return "text " + std::to_string(i) + " 'it''s' \"; DROP";
}
// 0.1 has no exact binary form, yet the parent compares with ==. That holds because both processes
// do the same calculation and the store keeps floats bit for bit.
float killFloat(std::int32_t i) {
  return static_cast<float>(i) * 0.25f + 0.1f;
}
bool killHasString(std::int32_t i) {
  return i % 3 == 0;
}
// True for 1, 5, 9 and so on. Index 9 is also divisible by 3, so it gets a string, a float and an
// int.
bool killHasFloat(std::int32_t i) {
  return i % 4 == 1;
}

// Child: writes until killed, reporting each index once all its writes returned. Never returns.
[[noreturn]] void killedWriter(const fs::path& dir, int reportFd) {
  Log log;
  auto store = Store::open(dir, log);
  // The exit code tells where the child gave up: 2 while opening, 3 in a store write, 4 on the
  // pipe. The parent prints the status when the child was not killed as planned.
  if (log.contains(LogLevel::Error, "")) _exit(2);
  for (std::int32_t i = 0; i < std::numeric_limits<std::int32_t>::max(); ++i) {
    if (killHasString(i) && !store->setString(killKey('s', i), killText(i))) _exit(3);
    if (killHasFloat(i) && !store->setFloat(killKey('f', i), killFloat(i))) _exit(3);
    // The int goes last, so an index that has its int has its string and float as well.
    if (!store->setInt(killKey('k', i), i)) _exit(3);
    if (!writeAll(reportFd, &i, sizeof i)) _exit(4);
  }
  _exit(0);
}

TEST(StoreDurability, EveryReturnedWriteSurvivesSigkill) {
  constexpr int kRounds = 40;
  // A fixed seed gives the same delays in each run, though the exact write that a kill interrupts
  // still varies.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delayUs(0, 5000);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ScratchDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      killedWriter(dir.path(), fds[1]);
    }
    close(fds[1]);
    // Wait for the first returned write, so the kill lands while the child is busy writing.
    std::int32_t first = -1;
    const bool started = readUpTo(fds[0], &first, sizeof first) == sizeof first;
    if (started) usleep(static_cast<useconds_t>(delayUs(random)));
    // Sent even when the child reported nothing, so that waitpid cannot hang on a child that is
    // still running.
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // What the child put into the pipe outlives it. Reading only now does no harm: a child that
    // filled the pipe would just have blocked until the kill.
    const std::string rest = readToEnd(fds[0]);
    close(fds[0]);
    ASSERT_TRUE(started) << "the writer reported nothing, exit status " << status;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself: " << status;
    ASSERT_EQ(first, 0);

    std::int32_t last = first;
    // If only index 0 was reported, rest is empty and last stays 0.
    if (rest.size() >= sizeof last) {
      // Takes the last whole index and leaves out a torn one behind it. With 10 bytes, 10 / 4 is 2
      // whole indexes, and the copy starts at (2 - 1) * 4, which is byte 4.
      std::memcpy(&last, rest.data() + (rest.size() / sizeof last - 1) * sizeof last, sizeof last);
    }

    Log log;
    auto store = Store::open(dir.path(), log);
    ASSERT_TRUE(errors(log).empty()) << joined(errors(log));
    // A kill in the middle of a write may not leave a file that the next open takes for damaged.
    ASSERT_TRUE(damagedFiles(dir.path()).empty());
    for (std::int32_t i = 0; i <= last; ++i) {
      ASSERT_EQ(store->getInt(killKey('k', i), -1), i) << "lost a returned write, last reported " << last;
      if (killHasString(i)) {
        ASSERT_EQ(store->getString(killKey('s', i)), killText(i));
      }
      if (killHasFloat(i)) {
        ASSERT_EQ(store->getFloat(killKey('f', i), -1.0f), killFloat(i));
      }
    }
    // The write in flight may or may not have landed; nothing beyond it can have.
    if (store->hasKey(killKey('k', last + 1))) {
      EXPECT_EQ(store->getInt(killKey('k', last + 1)), last + 1);
    }
    // The child starts on an index only after reporting the one before it, so with last as the
    // final report nothing for last + 2 can have been begun.
    EXPECT_FALSE(store->hasKey(killKey('k', last + 2)));
    EXPECT_FALSE(store->hasKey(killKey('s', last + 4)));
  }
}

// 262144 bytes for any single file. A value is a little over 24 KB, so about ten of them fill one.
constexpr rlim_t kFileSizeLimit = 256 * 1024;
// Ends the loop even if the limit never takes effect; the child then reports a failed index of -1.
constexpr int kMaxBigWrites = 200;

std::string bigKey(int i) {
  return "big" + std::to_string(i);
}
// Each value starts with its own index and is longer than the one before, so a value found under
// the wrong key cannot pass for the right one.
std::string bigValue(int i) {
  return std::to_string(i) + ":" + longText(24 * 1024 + static_cast<std::size_t>(i));
}

// Child: writes big values under a file size limit until one fails, checks what it can still read and
// reports line by line. Never returns.
[[noreturn]] void fullDiskWriter(const fs::path& dir, int reportFd) {
  // Writes straight to the pipe without a buffer, so the lines already sent survive whatever
  // happens to the child next.
  const auto report = [&](const std::string& line) {
    const std::string text = line + "\n";
    if (!writeAll(reportFd, text.data(), text.size())) _exit(4);
  };
  // No SIG_IGN here: opening the store must keep SIGXFSZ from killing the process itself.
  Log log;
  auto store = Store::open(dir, log);
  if (log.contains(LogLevel::Error, "")) {
    report("open-error");
    _exit(2);
  }
  int observed = 0;
  store->setWriteObserver([&](const StoreEntry&) { ++observed; });
  // Set after the store is open, so the file is created without trouble and only later writes meet
  // the limit. It applies to this child alone and not to the parent.
  const rlimit limit{kFileSizeLimit, kFileSizeLimit};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(5);

  int failed = -1;
  // Stops at the first refusal. failed keeps its -1 if there was none.
  for (int i = 0; i < kMaxBigWrites && failed < 0; ++i) {
    if (store->setString(bigKey(i), bigValue(i))) {
      report("ok " + std::to_string(i));
    } else {
      failed = i;
    }
  }
  report("failed " + std::to_string(failed));
  // The checks need at least one value saved before the refusal. Without one the report ends here,
  // and the parent turns down any failed index below 2.
  if (failed > 0) {
    // The refused value stays readable for the rest of the run, beside everything before it.
    bool readable = store->getString(bigKey(failed)) == bigValue(failed);
    for (int i = 0; i < failed; ++i) readable = readable && store->getString(bigKey(i)) == bigValue(i);
    report("readable " + std::to_string(readable ? 1 : 0));
    report("logged " + std::to_string(log.contains(LogLevel::Error, "\"" + bigKey(failed) + "\"") ? 1 : 0));
    // The notice is compared here and sent as 1 or 0, because the parent splits the report at
    // spaces.
    report(
        "notice " +
        std::to_string(
            store->notice() == "progress could not be saved: the save file reached the size limit" ? 1 : 0));
    // Counted before the replacement is tried, so the two numbers reported below show that a
    // refused write does not reach the observer.
    const int observedBefore = observed;
    // Replacing a value that is there with a bigger one cannot reach the disk either; the run sees it.
    const bool replaced = store->setString(bigKey(0), bigValue(0) + bigValue(1));
    report("replaced " + std::to_string(replaced ? 1 : 0));
    report("kept " + std::to_string(store->getString(bigKey(0)) == bigValue(0) + bigValue(1) ? 1 : 0));
    report("observed " + std::to_string(observedBefore) + " " + std::to_string(observed));
  }
  // _exit runs no destructors, so the store gets no last chance to save the refused values.
  _exit(0);
}

TEST(StoreDurability, FullDiskFailsTheWriteAndKeepsEverythingBefore) {
  ScratchDir dir;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    fullDiskWriter(dir.path(), fds[1]);
  }
  close(fds[1]);
  // Read to the end before waiting: if the pipe filled up, the child would block on it while the
  // parent waited for it to exit.
  const std::string report = readToEnd(fds[0]);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status << "\n" << report;

  std::vector<int> ok;
  int failed = -1;
  // -1 stands for a line that never came, so the checks for 0 or 1 below fail on a missing line as
  // well.
  int readable = -1, logged = -1, notice = -1, replaced = -1, kept = -1, observedBefore = -1,
      observedAfter = -1;
  std::istringstream lines(report);
  std::string word;
  while (lines >> word) {
    if (word == "ok") {
      ok.push_back(0);
      lines >> ok.back();
    } else if (word == "failed") {
      lines >> failed;
    } else if (word == "readable") {
      lines >> readable;
    } else if (word == "logged") {
      lines >> logged;
    } else if (word == "notice") {
      lines >> notice;
    } else if (word == "replaced") {
      lines >> replaced;
    } else if (word == "kept") {
      lines >> kept;
    } else if (word == "observed") {
      lines >> observedBefore >> observedAfter;
    } else {
      FAIL() << "unexpected report line " << word << "\n" << report;
    }
  }
  ASSERT_GE(failed, 2) << "the limit should let a few writes through first\n" << report;
  // The indexes start at 0 and the first refusal ends the loop, so the refused index equals the
  // number of writes that went through.
  ASSERT_EQ(ok.size(), static_cast<std::size_t>(failed));
  for (int i = 0; i < failed; ++i) EXPECT_EQ(ok[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(readable, 1) << "values written before and at the failure must stay readable in the process";
  EXPECT_EQ(logged, 1) << "the failed write must log an error naming its key";
  EXPECT_EQ(notice, 1) << "the player notice names the size limit";
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(kept, 1) << "the refused replacement is what the run reads";
  // With a refusal at index 10, for example, the values 0 to 9 were saved and the observer was
  // called 10 times.
  EXPECT_EQ(observedBefore, failed) << "the observer sees each successful write and no failed one";
  EXPECT_EQ(observedAfter, failed);

  Log log;
  // Opened in the parent, which never had the limit, so the file is free to grow again in the last
  // step.
  auto store = Store::open(dir.path(), log);
  EXPECT_TRUE(errors(log).empty()) << joined(errors(log));
  EXPECT_TRUE(damagedFiles(dir.path()).empty());
  // On disk: the old values, untouched by what was refused.
  for (int i : ok) EXPECT_EQ(store->getString(bigKey(i)), bigValue(i)) << bigKey(i);
  EXPECT_FALSE(store->hasKey(bigKey(failed)));
  // Neither the refused new key nor the refused replacement of the first one has left anything
  // extra on disk.
  EXPECT_EQ(store->entries().size(), ok.size());
  // And the file takes writes again once there is room.
  EXPECT_TRUE(store->setString(bigKey(failed), bigValue(failed)));
}

}  // namespace
}  // namespace mr
