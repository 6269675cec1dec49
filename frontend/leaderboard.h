#pragma once
// The name screen and the small leaderboard.
//
// textfield asks for the player's name before play: a name that is not empty is stored as typed
// under "USER_NAME" and the gameplay scene loads; an empty one turns the prompt red for five
// seconds of game time.
//
// BOARD fills eight rows of rank and name labels ("rank1" / "name1" ... "rank8" / "name8") from
// the name table Ranking_list shares across the app run. An entry of that table may be unset,
// which is not the same as empty: an unset name still gets its rank, an empty one blanks its row.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/field_traits.h"

namespace mr {

class Store;

template <class T>
class TypeBuilder;
class TypeRegistry;
class TextInput;
class TextLabel;

// An entry that may be unset travels as null.
template <>
struct FieldTraits<std::optional<std::string>> {
  static constexpr bool kIsReference = false;
  static const char* expected() { return "a text or null"; }
  static Value toValue(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }
  static bool fromValue(const Value& v, std::optional<std::string>& out, std::string& error) {
    if (v.isNull()) return (out.reset(), true);
    if (!v.isString()) return (error = "expected a text or null, got " + std::string(v.kindName()), false);
    out = v.asString();
    return true;
  }
};

class textfield : public Component {
 public:
  static constexpr const char* Uname = "USER_NAME";

  Ref<TextInput> name;   // where the player types
  ObjectRef okbutton;    // hidden once a name is accepted
  Ref<TextLabel> text1;  // the prompt, red after an empty entry or one too long

  void Play();
  void menu();
  void wait();
  // Bound to the name field's limit: typing past it is refused as an empty name is, the prompt
  // red for five seconds.
  void TooLong();
  static void describe(TypeBuilder<textfield>& t);

 private:
  void refuse();
};

using NameTable = std::array<std::optional<std::string>, 8>;

// The name table every leaderboard of the app run shows. Nothing of the game fills it; it starts
// with all eight entries unset.
class Ranking_list : public Component {
 public:
  static NameTable& RANKS_();
  static NameTable& NAMES_();
  static void describe(TypeBuilder<Ranking_list>& t);

 private:
  std::vector<std::optional<std::string>> ranks() const;
  void setRanks(const std::vector<std::optional<std::string>>& v);
  std::vector<std::optional<std::string>> names() const;
  void setNames(const std::vector<std::optional<std::string>>& v);
};

class BOARD : public Component {
 public:
  std::vector<std::string> RANKS_ = std::vector<std::string>(8);  // the rank texts of the rows
  const NameTable* NAMES_ = nullptr;  // the shared names, once the board has started

  void start() override;
  void SetData();
  static void describe(TypeBuilder<BOARD>& t);
};

// The player's eight fastest runs on the board (the stored "BEST_RUNS" list, several runs of one
// level apart), fastest first, whatever their level: the shared name table gets each run's driver
// before the board shows it, and the row's "level" + k and "time" + k labels its level and time, so
// that the three columns line up. A run won before a name was stored is the stored name's (or
// "You" while there is none). A save without the list shows each level's best time. The names past
// the player's runs are left as they were; their level and time labels are blank.
class BestRuns : public Component {
 public:
  struct Row {
    std::string name;   // "Ann"
    std::string level;  // "12", under the column's heading "Level"
    std::string time;   // "1:02.4"
    bool operator==(const Row&) const = default;
  };

  void awake() override;
  void start() override;
  static std::vector<Row> rows(const Store& store);

 private:
  std::vector<Row> rows_;
};

void registerLeaderboardTypes(TypeRegistry& registry);

}  // namespace mr
