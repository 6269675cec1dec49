/*
 * Reads a JSON table of named material looks and answers lookups by name. Text from a file goes
 * through the same parser as text handed in directly. Parsing is strict: the first wrong type,
 * unknown pattern or unknown key stops it with an error giving the path to the spot. The stored
 * table is replaced only when the whole text was good.
 */
#include "platform/render/materials.h"

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace mr {

namespace {
// The position here is the enum's numeric value, in both directions, so the order must match
// Pattern. The error text for a wrong pattern lists the names again by hand.
constexpr std::array<const char*, 10> kPatternNames = {"plain",   "checker", "stripes", "road", "brick",
                                                       "windows", "water",   "grass",   "wood", "noise"};

// Writes the colour only when every component is a number. With three components alpha becomes 1,
// so [0.2, 0.4, 0.6] is opaque.
bool readColor(const nlohmann::json& j, Color& out) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
  for (const auto& c : j)
    if (!c.is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
  return true;
}
}  // namespace

// Indexes without a range check, so the value must be one of the named patterns.
const char* patternName(Pattern p) {
  return kPatternNames[static_cast<std::size_t>(p)];
}

std::optional<Pattern> parsePattern(std::string_view name) {
  for (std::size_t i = 0; i < kPatternNames.size(); ++i)
    if (name == kPatternNames[i]) return static_cast<Pattern>(i);
  return std::nullopt;
}

bool MaterialTable::load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot read the material table";
    return false;
  }
  std::stringstream s;
  s << in.rdbuf();
  return loadText(s.str(), file.string(), error);
}

bool MaterialTable::loadText(std::string_view text, const std::string& file, std::string& error) {
  // The false turns parse exceptions off; bad text comes back as a discarded value instead.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    error = file + ": not valid JSON";
    return false;
  }
  if (!j.is_object() || !j.contains("materials") || !j["materials"].is_object()) {
    error = file + ": at /materials: expected an object of material names";
    return false;
  }
  // Collected apart from the live table, so a failed reload leaves the earlier looks in use.
  std::unordered_map<std::string, MaterialLook> looks;
  for (auto it = j["materials"].begin(); it != j["materials"].end(); ++it) {
    const std::string at = file + ": at /materials/" + it.key();
    const nlohmann::json& m = it.value();
    if (!m.is_object()) {
      error = at + ": expected an object with color, pattern, color2 and tile";
      return false;
    }
    // Keys the entry leaves out keep the defaults of a fresh look.
    MaterialLook look;
    for (auto f = m.begin(); f != m.end(); ++f) {
      const std::string& k = f.key();
      if (k == "color" || k == "color2") {
        if (!readColor(f.value(), k == "color" ? look.color : look.color2)) {
          error = at + "/" + k + ": expected [r, g, b] or [r, g, b, a]";
          return false;
        }
      } else if (k == "pattern") {
        auto p = f.value().is_string() ? parsePattern(f.value().get<std::string>()) : std::nullopt;
        if (!p) {
          error = at +
                  "/pattern: expected one of plain, checker, stripes, road, brick, windows, water, grass, "
                  "wood, noise";
          return false;
        }
        look.pattern = *p;
      } else if (k == "tile") {
        if (!f.value().is_number() || f.value().get<float>() <= 0) {
          error = at + "/tile: expected a size in metres above 0";
          return false;
        }
        look.tile = f.value().get<float>();
      } else {
        error = at + "/" + k + ": unknown key (expected color, color2, pattern or tile)";
        return false;
      }
    }
    looks[it.key()] = look;
  }
  looks_ = std::move(looks);
  return true;
}

// The pointer leads into the table and dies with the next successful load, so it should not be
// kept across one. Null means the name is unknown.
const MaterialLook* MaterialTable::find(std::string_view name) const {
  auto it = looks_.find(std::string(name));
  return it == looks_.end() ? nullptr : &it->second;
}

// Built on first use and kept for the rest of the program, so the reference outlasts reloads of a
// table.
const MaterialLook& MaterialTable::fallback() {
  static const MaterialLook kMagenta{{1, 0, 1, 1}, {0.6f, 0, 0.6f, 1}, Pattern::Checker, 0.5f, true};
  return kMagenta;
}

}  // namespace mr
