/*
 * Turns a JSON description of colours and sprites into a table that is looked up by name. Loading
 * reads the whole file and hands the text to the parser, which resolves the palette first, because
 * sprite colours may refer to it, and then builds each sprite on top of its base. Both results are
 * collected in local maps and moved into the table only at the very end, so a failed parse leaves
 * the earlier contents in place. Parsing stops at the first problem and describes it in the error
 * string, with the file and the entry concerned.
 */
#include "platform/screen/sprites.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace mr::screen {

namespace {

using json = nlohmann::json;

struct Icon {
  const char* name;
  char32_t code;
};
// The Font Awesome 4 glyphs the game's sprites use.
constexpr Icon kIcons[] = {
    {"lock", 0xF023},
    {"unlock", 0xF09C},
    {"play", 0xF04B},
    {"pause", 0xF04C},
    {"cog", 0xF013},
    {"star", 0xF005},
    {"trophy", 0xF091},
    {"truck", 0xF0D1},
    {"car", 0xF1B9},
    {"flag_checkered", 0xF11E},
    {"flag", 0xF024},
    {"map_marker", 0xF041},
    {"map", 0xF279},
    {"home", 0xF015},
    {"refresh", 0xF021},
    {"repeat", 0xF01E},
    {"undo", 0xF0E2},
    {"arrow_left", 0xF060},
    {"arrow_right", 0xF061},
    {"arrow_up", 0xF062},
    {"arrow_down", 0xF063},
    {"chevron_left", 0xF053},
    {"chevron_right", 0xF054},
    {"check", 0xF00C},
    {"times", 0xF00D},
    {"volume_up", 0xF028},
    {"volume_off", 0xF026},
    {"music", 0xF001},
    {"mobile", 0xF10B},
    {"shield", 0xF132},
    {"info", 0xF129},
    {"clock", 0xF017},
    {"film", 0xF008},
    {"video", 0xF03D},
    {"gift", 0xF06B},
    {"sign_out", 0xF08B},
    {"power", 0xF011},
    {"user", 0xF007},
    {"list", 0xF0CB},
    {"bicycle", 0xF206},
    {"motorcycle", 0xF21C},
    {"ship", 0xF21A},
    {"bus", 0xF207},
    {"taxi", 0xF1BA},
    {"question", 0xF128},
    {"road", 0xF018},
    {"hourglass", 0xF252},
    {"forward", 0xF04E},
    {"backward", 0xF04A},
    {"gamepad", 0xF11B},
    {"keyboard", 0xF11C},
    {"hand_pointer", 0xF25A},
    {"tachometer", 0xF0E4},
    {"bolt", 0xF0E7},
    {"heart", 0xF004},
    {"thumbs_up", 0xF164},
    {"fire", 0xF06D},
    {"crosshairs", 0xF05B},
    {"wifi", 0xF1EB},
    {"warning", 0xF071},
    {"plus", 0xF067},
    {"minus", 0xF068},
    {"rocket", 0xF135},
    {"child", 0xF1AE},
    {"life_ring", 0xF1CD},
    {"anchor", 0xF13D},
    {"globe", 0xF0AC},
    {"external_link", 0xF08E},
    {"users", 0xF0C0},
    {"bullhorn", 0xF0A1},
    {"tv", 0xF26C},
    {"stop", 0xF04D},
    {"hand_paper", 0xF256},
    {"arrows", 0xF047},
    {"circle", 0xF111},
    {"bars", 0xF0C9},
    {"eye", 0xF06E},
    {"snowflake", 0xF2DC},
    {"tint", 0xF043},
    {"cubes", 0xF1B3},
};

// Gives -1 for a character that is not a hex digit, so callers must test the sign before using the
// value.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Looks for an exact, case-sensitive match in the icon list first, then reads the name as "U+" and
// hex digits. 0 means no icon, which is why the reader of "icon" treats it as an error.
char32_t SpriteTable::iconCode(std::string_view name) {
  for (const Icon& i : kIcons)
    if (name == i.name) return i.code;
  if (name.size() > 2 && (name.substr(0, 2) == "U+" || name.substr(0, 2) == "u+")) {
    char32_t v = 0;
    for (char c : name.substr(2)) {
      int d = hexDigit(c);
      if (d < 0) return 0;
      // Each digit shifts the earlier ones up by one hex place: "U+F023" goes 15, 240, 3842,
      // 61475, which is 0xF023.
      v = v * 16 + static_cast<char32_t>(d);
    }
    return v;
  }
  return 0;
}

Color SpriteTable::colour(const std::string& name, Color fallback) const {
  auto it = palette_.find(name);
  return it == palette_.end() ? fallback : it->second;
}

// The pointer refers to the table's own entry, not to a copy, so don't keep it across a successful
// parse, which replaces the entries. An unknown name gives null.
const SpriteLook* SpriteTable::find(const std::string& name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : &it->second;
}

// The path also serves as the file name at the front of every parse error.
bool SpriteTable::load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return parse(text.str(), path, error);
}

namespace {

// Checks and converts single JSON values for one palette entry or sprite. The converters write
// their output only on success and otherwise fill in the error, so a rejected value leaves the
// earlier one standing.
struct Reader {
  // Held by reference: the palette must outlive the reader, and entries added to it later are
  // seen.
  const std::map<std::string, Color>& palette;
  std::string where;  // "file: sprite \"x\""

  // Tries a palette name first, then the hex forms, then an array. A palette entry whose name
  // looks like a hex colour therefore wins over the hex reading.
  bool colour(const json& v, const char* key, Color& out, std::string& error) const {
    if (v.is_string()) {
      const std::string s = v.get<std::string>();
      if (auto it = palette.find(s); it != palette.end()) {
        out = it->second;
        return true;
      }
      if (s.size() == 7 || s.size() == 9) {
        if (s[0] == '#') {
          float c[4] = {1, 1, 1, 1};
          bool ok = true;
          // Length 7 gives three channels and length 9 four; without the last pair alpha stays 1.
          // "#FF8000" becomes 1, 128 / 255 (about 0.502), 0 and alpha 1.
          for (std::size_t i = 0; i < (s.size() - 1) / 2; ++i) {
            int hi = hexDigit(s[1 + 2 * i]), lo = hexDigit(s[2 + 2 * i]);
            // A bad digit only clears the flag; the number computed from it below is dropped,
            // because the colour is copied out only when every pair was good.
            if (hi < 0 || lo < 0) ok = false;
            c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
          }
          if (ok) {
            out = {c[0], c[1], c[2], c[3]};
            return true;
          }
        }
      }
    } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
      float c[4] = {1, 1, 1, 1};
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) goto bad;
        // Array components are taken as they stand, without dividing by 255, so full intensity is
        // written 1 and not 255. Three components leave alpha at 1.
        c[i] = v[i].get<float>();
      }
      out = {c[0], c[1], c[2], c[3]};
      return true;
    }
  bad:
    error = where + ": \"" + key +
            "\": expected a palette name, \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a], got " + v.dump();
    return false;
  }

  bool number(const json& v, const char* key, float& out, std::string& error) const {
    if (!v.is_number()) {
      error = where + ": \"" + key + "\": expected a number, got " + v.dump();
      return false;
    }
    out = v.get<float>();
    return true;
  }

  bool vec2(const json& v, const char* key, Vec2& out, std::string& error) const {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
      error = where + ": \"" + key + "\": expected [x, y], got " + v.dump();
      return false;
    }
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
  }

  // Applies the keys of one sprite's description over `look`.
  bool apply(const json& d, SpriteLook& look, std::string& error) const {
    // Set once this description names its own gradient, so that a fill can't overwrite it,
    // whichever of the two keys is visited first.
    bool gradientGiven = false;
    for (auto it = d.begin(); it != d.end(); ++it) {
      const std::string& k = it.key();
      const json& v = it.value();
      // The caller has already copied the base into the look; skipping the key here keeps it from
      // being reported as unknown.
      if (k == "base") continue;
      if (k == "shape") {
        const std::string s = v.is_string() ? v.get<std::string>() : "";
        if (s == "rect")
          look.shape = ShapeKind::Rect;
        else if (s == "rounded")
          look.shape = ShapeKind::Rounded;
        else if (s == "circle")
          look.shape = ShapeKind::Circle;
        else if (s == "pill")
          look.shape = ShapeKind::Pill;
        else {
          error =
              where + ": \"shape\": expected \"rect\", \"rounded\", \"circle\" or \"pill\", got " + v.dump();
          return false;
        }
      } else if (k == "radius") {
        if (!number(v, "radius", look.radius, error)) return false;
      } else if (k == "inset") {
        if (!number(v, "inset", look.inset, error)) return false;
      } else if (k == "fill") {
        if (!colour(v, "fill", look.fill, error)) return false;
        // A fill alone makes the sprite one flat colour, even over a base that has a gradient: a
        // base going from red to blue with a child that gives only a green fill ends up green to
        // green. A child that gives only "gradient" keeps the base's fill.
        if (!gradientGiven) look.gradient = look.fill;
      } else if (k == "gradient") {
        if (!colour(v, "gradient", look.gradient, error)) return false;
        gradientGiven = true;
      } else if (k == "outline" || k == "shadow") {
        if (!v.is_object()) {
          error = where + ": \"" + k + "\": expected an object, got " + v.dump();
          return false;
        }
        // Only the keys present are changed, so a child can widen an inherited outline without
        // repeating its colour.
        for (auto o = v.begin(); o != v.end(); ++o) {
          const std::string& ok = o.key();
          bool fine = true;
          if (ok == "color")
            fine = colour(o.value(), "color", k == "outline" ? look.outlineColor : look.shadowColor, error);
          else if (k == "outline" && ok == "width")
            fine = number(o.value(), "width", look.outlineWidth, error);
          else if (k == "shadow" && ok == "offset")
            fine = vec2(o.value(), "offset", look.shadowOffset, error);
          else if (k == "shadow" && ok == "blur")
            fine = number(o.value(), "blur", look.shadowBlur, error);
          else {
            error = where + ": \"" + k + "\": unknown key \"" + ok + "\"";
            fine = false;
          }
          if (!fine) return false;
        }
      } else if (k == "icon") {
        // An explicit null removes an icon inherited from the base; leaving the key out keeps it.
        if (v.is_null()) {
          look.icon = 0;
          continue;
        }
        look.icon = v.is_string() ? SpriteTable::iconCode(v.get<std::string>()) : 0;
        if (!look.icon) {
          error =
              where +
              ": \"icon\": expected a Font Awesome icon name (\"lock\", \"play\"...) or \"U+F023\", got " +
              v.dump();
          return false;
        }
      } else if (k == "iconColor") {
        if (!colour(v, "iconColor", look.iconColor, error)) return false;
      } else if (k == "iconSize") {
        if (!number(v, "iconSize", look.iconSize, error)) return false;
      } else if (k == "iconPlace") {
        const std::string s = v.is_string() ? v.get<std::string>() : "";
        if (s == "centre")
          look.iconPlace = IconPlace::Centre;
        else if (s == "left")
          look.iconPlace = IconPlace::Left;
        else if (s == "top")
          look.iconPlace = IconPlace::Top;
        else {
          error = where + ": \"iconPlace\": expected \"centre\", \"left\" or \"top\", got " + v.dump();
          return false;
        }
      } else if (k == "caption") {
        if (!v.is_string()) {
          error = where + ": \"caption\": expected a text, got " + v.dump();
          return false;
        }
        look.caption = v.get<std::string>();
      } else if (k == "captionColor") {
        if (!colour(v, "captionColor", look.captionColor, error)) return false;
      } else if (k == "captionSize") {
        if (!number(v, "captionSize", look.captionSize, error)) return false;
      } else {
        // Unknown keys are refused, so a misspelt one fails the load instead of being silently
        // ignored. A new property needs its own branch above.
        error = where + ": unknown key \"" + k + "\"";
        return false;
      }
    }
    return true;
  }
};

}  // namespace

bool SpriteTable::parse(std::string_view text, const std::string& fileName, std::string& error) {
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // test catches together with valid JSON that isn't an object.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = fileName + ": not a JSON object";
    return false;
  }
  std::map<std::string, Color> palette;
  if (doc.contains("palette")) {
    const json& p = doc["palette"];
    if (!p.is_object()) {
      error = fileName + ": \"palette\": expected an object of colours";
      return false;
    }
    for (auto it = p.begin(); it != p.end(); ++it) {
      Color c;
      // The reader sees the palette as filled so far, so an entry may name another one already
      // read. The JSON library visits object keys in sorted order: "button" can refer to "accent",
      // but not the other way round, wherever they stand in the file.
      Reader r{palette, fileName + ": palette \"" + it.key() + "\""};
      if (!r.colour(it.value(), "colour", c, error)) return false;
      palette[it.key()] = c;
    }
  }
  if (!doc.contains("sprites") || !doc["sprites"].is_object()) {
    error = fileName + ": expected \"sprites\": an object of sprite descriptions";
    return false;
  }
  const json& all = doc["sprites"];
  std::map<std::string, SpriteLook> sprites;
  // A sprite starts from its base, which is built first; a loop of bases is an error.
  std::set<std::string> building;
  // Builds one sprite after its chain of bases, calling itself for each base; it is a
  // std::function so that the lambda can refer to itself by name. A sprite already built, perhaps
  // as the base of an earlier one, returns at once.
  std::function<bool(const std::string&)> build = [&](const std::string& name) -> bool {
    if (sprites.count(name)) return true;
    const std::string where = fileName + ": sprite \"" + name + "\"";
    if (!all.contains(name)) {
      error = where + ": no such sprite";
      return false;
    }
    const json& d = all[name];
    if (!d.is_object()) {
      error = where + ": expected an object";
      return false;
    }
    // Holds the names whose build has begun but not finished. If a is based on b and b on a,
    // building a starts b, which asks for a again; that insert fails and the loop is reported
    // instead of recursing without end.
    if (!building.insert(name).second) {
      error = where + ": its \"base\" leads back to itself";
      return false;
    }
    SpriteLook look;
    if (d.contains("base")) {
      if (!d["base"].is_string()) {
        error = where + ": \"base\": expected a sprite name";
        return false;
      }
      const std::string base = d["base"].get<std::string>();
      if (!all.contains(base)) {
        error = where + ": \"base\": no sprite \"" + base + "\"";
        return false;
      }
      if (!build(base)) return false;
      // A copy, so the child's keys change its own look and leave the base as it was for other
      // children.
      look = sprites[base];
    }
    Reader r{palette, where};
    if (!r.apply(d, look, error)) return false;
    // Stored only once all keys are applied, so a sprite found in this map is complete and can
    // serve as a base.
    sprites[name] = look;
    building.erase(name);
    return true;
  };
  for (auto it = all.begin(); it != all.end(); ++it)
    if (!build(it.key())) return false;
  // Reached only when every sprite was built. The two maps are replaced together, so sprites and
  // palette come from the same text.
  sprites_ = std::move(sprites);
  palette_ = std::move(palette);
  return true;
}

}  // namespace mr::screen
