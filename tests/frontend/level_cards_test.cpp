// Every level card on the three level-selection screens tells the player which level it is
// ("Level 11", not a bare "11") and shows an icon that fits how the level is played: the vehicle's
// own picture for the motorbike, the ship and the tricycle, a mission picture (delivery, parking,
// race, trail, chase) for the van's levels, never another vehicle.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>

#include "app/game_config.h"
#include "core/level_table.h"
#include "platform/screen/sprites.h"

namespace mr {
namespace {

using nlohmann::json;

struct Card {
  std::string sprite;
  std::string label;  // the card's own text label, empty when it has none
};

// The cards of a scene file (or of an object in it) by level number: objects named "Card" or
// "Level" + n with a sprite.
void collectCards(const json& object, std::map<int, Card>& out) {
  static const std::regex kName("(Card|Level)([0-9]+)");
  std::smatch m;
  const std::string name = object.value("name", "");
  if (std::regex_match(name, m, kName)) {
    Card card;
    for (const json& c : object.value("components", json::array())) {
      const json fields = c.value("fields", json::object());
      if (fields.contains("sprite")) card.sprite = fields["sprite"].get<std::string>();
      if (c.value("type", "") == "TextLabel") card.label = fields.value("text", "");
    }
    if (!card.sprite.empty()) out[std::stoi(m[2].str())] = card;
  }
  for (const char* list : {"objects", "children"})
    for (const json& child : object.value(list, json::array())) collectCards(child, out);
}

TEST(LevelCards, EachCardNamesItsLevelAndShowsHowItIsPlayed) {
  screen::SpriteTable table;
  std::string error;
  ASSERT_TRUE(table.load((game::assetsFolder() / "ui" / "sprites.json").string(), error)) << error;

  using screen::SpriteTable;
  const std::map<std::string, char32_t> ownIcon = {{"PlayerBike", SpriteTable::iconCode("motorcycle")},
                                                   {"Ship", SpriteTable::iconCode("ship")},
                                                   {"ice cram cycle", SpriteTable::iconCode("bicycle")}};
  const std::set<char32_t> vanMissions = {SpriteTable::iconCode("truck"), SpriteTable::iconCode("map_marker"),
                                          SpriteTable::iconCode("flag_checkered"),
                                          SpriteTable::iconCode("road"), SpriteTable::iconCode("crosshairs")};

  struct Screen {
    const char* file;
    int cards;
  };
  for (const Screen& s : {Screen{"level_selection.json", levels::kStoryCount},
                          Screen{"level_selection_15.json", levels::kCount}, Screen{"level_strip.json", 8}}) {
    SCOPED_TRACE(s.file);
    std::ifstream in(game::assetsFolder() / "scenes" / s.file);
    ASSERT_TRUE(in) << s.file;
    std::map<int, Card> cards;
    collectCards(json::parse(in), cards);
    ASSERT_EQ(cards.size(), static_cast<std::size_t>(s.cards));
    for (const auto& [n, card] : cards) {
      SCOPED_TRACE("level " + std::to_string(n));
      const screen::SpriteLook* look = table.find(card.sprite);
      ASSERT_NE(look, nullptr) << card.sprite;
      const std::string title = "Level " + std::to_string(n);
      EXPECT_TRUE(card.label == title || (card.label.empty() && look->caption == title))
          << "label \"" << card.label << "\", caption \"" << look->caption << "\"";
      const levels::Level* level = levels::level(n);
      ASSERT_NE(level, nullptr);
      const auto own = ownIcon.find(level->vehicle);
      if (own != ownIcon.end())
        EXPECT_EQ(look->icon, own->second) << card.sprite << " for " << level->vehicle;
      else
        EXPECT_TRUE(vanMissions.count(look->icon)) << card.sprite << " shows another vehicle or no mission";
    }
  }
}

}  // namespace
}  // namespace mr
