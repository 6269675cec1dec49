// The material table: what each material name looks like, and the errors of a bad table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "app/game_config.h"
#include "platform/render/materials.h"

namespace mr {
namespace {

// Loads material tables from JSON text and from the game's own file, and checks what comes back.
// The first two tests pass literal text to loadText and look at the parsed looks or at the error
// string; the last loads materials.json and walks the scene files, asking find for the names their
// renderers use. Each test, and each bad-table case, builds its own MaterialTable, so nothing
// carries over. Lookups come after an asserted load, since a failed one would make their results
// meaningless.
TEST(MaterialTableTest, ReadsColoursPatternsAndTiles) {
  MaterialTable t;
  std::string error;
  ASSERT_TRUE(t.loadText(R"({"materials": {
      "Road": {"color": [0.25, 0.25, 0.27], "color2": [1, 1, 1], "pattern": "road", "tile": 6},
      "Glass": {"color": [0.3, 0.4, 0.5, 0.5]}}})",
                         "m.json", error))
      << error;
  const MaterialLook* road = t.find("Road");
  ASSERT_NE(road, nullptr);
  EXPECT_EQ(road->pattern, Pattern::Road);
  EXPECT_FLOAT_EQ(road->tile, 6);
  EXPECT_FLOAT_EQ(road->color2.g, 1);
  const MaterialLook* glass = t.find("Glass");
  ASSERT_NE(glass, nullptr);
  // Glass gives no pattern in the JSON, so this pins the default.
  EXPECT_EQ(glass->pattern, Pattern::Plain);
  EXPECT_FLOAT_EQ(glass->color.a, 0.5f);
  EXPECT_EQ(t.find("Nothing"), nullptr);
  EXPECT_TRUE(MaterialTable::fallback().unknown);
}

TEST(MaterialTableTest, ABadTableSaysWhereAndWhatWasExpected) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each text breaks one rule, and the expected path leads to the offending key; a tile of 0 is a
  // number but still refused.
  for (const Case& c : {
           Case{"{", "m.json: not valid JSON"},
           Case{R"({"looks": {}})", "m.json: at /materials: expected an object of material names"},
           Case{R"({"materials": {"A": 3}})", "m.json: at /materials/A: expected an object"},
           Case{R"({"materials": {"A": {"color": [1, 0]}}})",
                "m.json: at /materials/A/color: expected [r, g, b] or [r, g, b, a]"},
           Case{R"({"materials": {"A": {"pattern": "tartan"}}})",
                "m.json: at /materials/A/pattern: expected one of"},
           Case{R"({"materials": {"A": {"tile": 0}}})",
                "m.json: at /materials/A/tile: expected a size in metres"},
           Case{R"({"materials": {"A": {"shine": 1}}})", "m.json: at /materials/A/shine: unknown key"},
       }) {
    MaterialTable t;
    std::string error;
    EXPECT_FALSE(t.loadText(c.text, "m.json", error)) << c.text;
    // With start position 0, rfind can match only at the beginning, so this is a prefix test:
    // "expected one of" passes whatever list of patterns follows it.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
  }
}

// Every material a renderer in the game's scenes names is in the game's table (else it shows
// magenta).
TEST(MaterialTableTest, EveryMaterialTheScenesNameIsInTheTable) {
  MaterialTable t;
  std::string error;
  ASSERT_TRUE(t.load(game::assetsFolder() / "materials.json", error)) << error;
  std::set<std::string> missing;
  // A std::function rather than auto, because the lambda calls itself by name to go down through
  // the children.
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
    for (const auto& c : o.value("components", nlohmann::json::array())) {
      const std::string type = c.value("type", "");
      if (type != "MeshRenderer" && type != "SkinnedMeshRenderer") continue;
      for (const auto& m :
           c.value("fields", nlohmann::json::object()).value("materials", nlohmann::json::array())) {
        // An entry is either the name itself or an array that starts with it: "Road" and ["Road",
        // ...] both give Road. An empty array makes at(0) throw, which fails the test.
        const std::string name = m.is_string() ? m.get<std::string>() : m.at(0).get<std::string>();
        if (!t.find(name)) missing.insert(name);
      }
    }
    for (const auto& child : o.value("children", nlohmann::json::array())) walk(child);
  };
  int scenes = 0;
  for (const auto& e : std::filesystem::directory_iterator(game::assetsFolder() / "scenes")) {
    if (e.path().extension() != ".json") continue;
    std::ifstream in(e.path());
    nlohmann::json scene = nlohmann::json::parse(in);
    for (const auto& o : scene.value("objects", nlohmann::json::array())) walk(o);
    ++scenes;
  }
  // Without a minimum, an empty scenes folder would leave nothing missing and the test would pass
  // unchecked.
  EXPECT_GE(scenes, 3);
  std::string names;
  for (const auto& n : missing) names += " " + n;
  EXPECT_TRUE(missing.empty()) << "not in assets/materials.json:" << names;
}

}  // namespace
}  // namespace mr
