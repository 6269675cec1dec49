/*
 * Takes the player's name, and fills the leaderboard's labels from a name table shared through the
 * app. BestRuns turns the stored runs into rows and writes their names into that table in awake;
 * BOARD reads the table in start, so the names must be in place by then. BOARD writes the rank and
 * name labels and BestRuns the level and time labels, with the same row number k + 1 joining the
 * two halves. The name that textfield stores is also the one given to runs that carry none.
 */
#include "frontend/leaderboard.h"

#include <algorithm>
#include <utility>

#include "core/game_manager.h"
#include "core/level_table.h"
#include "frontend/screen_helpers.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_objects.h"
#include "platform/store/store.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace mr {

namespace {

// Both tables sit in one object held by the app, so the static accessors work without any
// Ranking_list component in the scene.
struct SharedRanking {
  NameTable ranks;
  NameTable names;
};

// Unset entries are copied as unset, so the list has eight places and reading it back through
// fromList changes nothing.
std::vector<std::optional<std::string>> toList(const NameTable& table) {
  return {table.begin(), table.end()};
}

// A list given for the table fills its first entries; the rest are left unset.
void fromList(NameTable& table, const std::vector<std::optional<std::string>>& list, const char* field) {
  // The subtraction is unsigned and is done only once the list is known to be longer: ten entries
  // report 2 left out.
  if (list.size() > table.size())
    App::current().log().error(std::string("Ranking_list.") + field + " holds 8 entries; " +
                               std::to_string(list.size() - table.size()) + " more were left out");
  // Every place is written, so a list of three also clears what places 3 to 7 held before.
  for (std::size_t k = 0; k < table.size(); ++k) table[k] = k < list.size() ? list[k] : std::nullopt;
}

TextLabel& label(World& world, const std::string& name, const char* who = "BOARD:") {
  GameObject& o = requireObject(world, name);
  return requireComponent<TextLabel>(o, "text label", {.field = who, .verb = "carries no"});
}

}  // namespace

// ---------------------------------------------------------------- textfield

void textfield::Play() {
  const std::string typed = name->text();
  if (!typed.empty()) {
    // Stored exactly as typed: spaces and all.
    app().store().setString(Uname, typed);
    requireField(okbutton, "textfield", "okbutton").setActive(false);
    GameManager::Instance().playername = true;
    app().scenes().load(2);
    return;
  }
  refuse();
}

void textfield::TooLong() {
  refuse();
}

void textfield::refuse() {
  text1->color = Color{1, 0, 0, 1};
  // The delayed call finds wait by its text name, which describe registers; rename both together.
  callLater("wait", 5.0);
}

void textfield::wait() {
  text1->color = Color{0, 0, 0, 1};
}

void textfield::menu() {
  app().scenes().load(0);
}

void textfield::describe(TypeBuilder<textfield>& t) {
  t.field("name", &textfield::name)
      .field("okbutton", &textfield::okbutton)
      .field("text1", &textfield::text1)
      .method("Play", &textfield::Play)
      .method("menu", &textfield::menu)
      .method("wait", &textfield::wait)
      .method("TooLong", &textfield::TooLong);
}

// ---------------------------------------------------------------- Ranking_list

NameTable& Ranking_list::RANKS_() {
  return App::current().shared<SharedRanking>().ranks;
}
NameTable& Ranking_list::NAMES_() {
  return App::current().shared<SharedRanking>().names;
}

std::vector<std::optional<std::string>> Ranking_list::ranks() const {
  return toList(RANKS_());
}
void Ranking_list::setRanks(const std::vector<std::optional<std::string>>& v) {
  fromList(RANKS_(), v, "RANKS_");
}
std::vector<std::optional<std::string>> Ranking_list::names() const {
  return toList(NAMES_());
}
void Ranking_list::setNames(const std::vector<std::optional<std::string>>& v) {
  fromList(NAMES_(), v, "NAMES_");
}

void Ranking_list::describe(TypeBuilder<Ranking_list>& t) {
  t.property("RANKS_", &Ranking_list::ranks, &Ranking_list::setRanks)
      .property("NAMES_", &Ranking_list::names, &Ranking_list::setNames);
}

// ---------------------------------------------------------------- BOARD

void BOARD::start() {
  NAMES_ = &Ranking_list::NAMES_();
  // RANKS_ is a described field and may arrive shorter than eight, so it is lengthened before
  // being indexed. A longer one is not cut.
  if (RANKS_.size() < 8) RANKS_.resize(8);
  // Rank texts set beforehand are dropped here; they are worked out again from the names.
  for (std::size_t k = 0; k < 8; ++k) RANKS_[k].clear();
  for (std::size_t k = 0; k < 8; ++k) {
    const auto& entry = (*NAMES_)[k];
    // An unset name is not an empty one: its row keeps its rank.
    if (!entry || !entry->empty()) RANKS_[k] = std::to_string(k + 1);
  }
  SetData();
}

void BOARD::SetData() {
  // SetData can be called by name before start has run, so the shared table is fetched directly
  // while NAMES_ is still null.
  const NameTable& names = NAMES_ ? *NAMES_ : Ranking_list::NAMES_();
  if (RANKS_.size() < 8) RANKS_.resize(8);
  for (std::size_t k = 0; k < 8; ++k) {
    const std::string row = std::to_string(k + 1);
    TextLabel& rank = label(world(), "rank" + row);
    TextLabel& shown = label(world(), "name" + row);
    const auto& entry = names[k];
    if (!entry || !entry->empty()) {
      // A name filled in after the board started has no rank text yet: it gets its row's number.
      if (RANKS_[k].empty()) RANKS_[k] = std::to_string(k + 1);
      // For row 3, "Ann" gives "3." and "Ann", an unset name gives "3." and no name, and an empty
      // one blanks both labels.
      rank.text = RANKS_[k] + ".";
      shown.text = entry.value_or(std::string());
    } else {
      rank.text.clear();
      shown.text.clear();
    }
  }
}

void BOARD::describe(TypeBuilder<BOARD>& t) {
  t.field("RANKS_", &BOARD::RANKS_).method("SetData", &BOARD::SetData);
}

// ---------------------------------------------------------------- best runs

std::vector<BestRuns::Row> BestRuns::rows(const Store& store) {
  const std::string stored = store.getString(textfield::Uname);
  std::vector<levels::Run> runs;
  // The key's presence decides, not the list's content: a stored list that yields no runs does not
  // bring back the per-level times.
  if (store.hasKey(levels::kBestRunsKey)) {
    runs = levels::parseRuns(store.getString(levels::kBestRunsKey));
  } else {
    // A save from before the list was kept: each level's best time under today's name.
    for (int n = 1; n <= levels::kCount; ++n)
      if (store.hasKey(levels::bestTimeKey(n)))
        runs = levels::withRun(std::move(runs), {n, store.getFloat(levels::bestTimeKey(n)), stored});
  }
  std::vector<Row> out;
  for (const levels::Run& run : runs) {
    // The table has eight places, and stopping here is what lets awake index it by row without a
    // check.
    if (out.size() == std::tuple_size_v<NameTable>) break;
    // A run won before the player gave a name is theirs all the same.
    const std::string& name = !run.name.empty() ? run.name : stored;
    // A nameless run on level 12 becomes "Ann", "12" and its formatted time while "Ann" is stored,
    // and "You" in place of "Ann" while nothing is.
    out.push_back({name.empty() ? std::string("You") : name, std::to_string(run.level),
                   levels::formatTime(run.seconds)});
  }
  return out;
}

void BestRuns::awake() {
  rows_ = rows(app().store());
  NameTable& names = Ranking_list::NAMES_();
  for (std::size_t k = 0; k < rows_.size(); ++k) names[k] = rows_[k].name;
}

void BestRuns::start() {
  // All eight rows are written, so text that the scene had in the labels past the last run does
  // not stay.
  for (std::size_t k = 0; k < std::tuple_size_v<NameTable>; ++k) {
    const std::string row = std::to_string(k + 1);
    const bool run = k < rows_.size();
    label(world(), "level" + row, "BestRuns:").text = run ? rows_[k].level : std::string();
    label(world(), "time" + row, "BestRuns:").text = run ? rows_[k].time : std::string();
  }
}

void registerLeaderboardTypes(TypeRegistry& registry) {
  registry.add<BestRuns>("BestRuns");
  registry.add<textfield>("textfield");
  registry.add<Ranking_list>("Ranking_list");
  registry.add<BOARD>("BOARD");
}

}  // namespace mr
