// The screen layer's CPU side: the sprite table as text, UTF-8 text laid out in a rect from the
// font atlas, and the draw list built from a scene (placeholders, clipping, control states).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/scene_io/scene_file.h"
#include "platform/screen/draw_list.h"
#include "platform/screen/sprites.h"
#include "platform/screen/text.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/hiding.h"
#include "platform/ui/ui_input.h"
#include "platform/ui/ui_types.h"
#include "tests/support/test_app.h"

namespace mr::screen {
namespace {

// "play" gives no shape, fill or outline of its own, so the values checked for those can only have
// come from "button". Its icon, gradient and caption are its own keys.
TEST(SpriteTableTest, SpritesStartFromTheirBaseAndNameThePaletteAndIcons) {
  SpriteTable t;
  std::string error;
  ASSERT_TRUE(t.parse(R"({"palette": {"sun": "#FFD23F", "half": [0, 0, 0, 0.5]},
    "sprites": {
      "button": {"shape": "pill", "fill": "sun", "outline": {"color": "#FFFFFF", "width": 4}},
      "play": {"base": "button", "icon": "play", "gradient": "half", "caption": "Play"},
      "lock": {"shape": "circle", "icon": "U+F023", "fill": "#1F2D4DB8"}}})",
                      "s.json", error))
      << error;
  const SpriteLook* play = t.find("play");
  ASSERT_TRUE(play);
  EXPECT_EQ(play->shape, ShapeKind::Pill);
  // D2 is the green byte of #FFD23F, so the channel is 210 / 255, about 0.824.
  EXPECT_NEAR(play->fill.g, 0xD2 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(play->gradient.a, 0.5f);
  EXPECT_FLOAT_EQ(play->outlineWidth, 4);
  // The word "play" is turned into a code point, while "lock" below gives its code point directly
  // as U+F023.
  EXPECT_EQ(play->icon, U'\uF04B');
  EXPECT_EQ(play->caption, "Play");
  EXPECT_EQ(t.find("button")->icon, 0u) << "the base keeps its own keys";
  EXPECT_EQ(t.find("lock")->icon, U'\uF023');
  // An eight-digit colour carries its alpha in the last byte: B8 is 184, and 184 / 255 is about
  // 0.72.
  EXPECT_NEAR(t.find("lock")->fill.a, 0xB8 / 255.0f, 1e-6);
  // An unknown name gives null and not a default look; the scan of the scenes further down relies
  // on that.
  EXPECT_EQ(t.find("nothing"), nullptr);
}

// Each table holds a single fault. The expected text is looked for as a substring, so a message
// may go on after it. For the two sprites that are each other's base only the phrase is pinned,
// not which of them is named.
TEST(SpriteTableTest, ABadDescriptionNamesTheFileTheSpriteAndTheKey) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"sprites": {"a": {"fill": "nocolour"}}})",
       "s.json: sprite \"a\": \"fill\": expected a palette name"},
      {R"({"sprites": {"a": {"shape": "star"}}})", "s.json: sprite \"a\": \"shape\": expected \"rect\""},
      {R"({"sprites": {"a": {"icon": "no_such_icon"}}})",
       "s.json: sprite \"a\": \"icon\": expected a Font Awesome"},
      {R"({"sprites": {"a": {"colour": "#FFFFFF"}}})", "s.json: sprite \"a\": unknown key \"colour\""},
      {R"({"sprites": {"a": {"base": "b"}, "b": {"base": "a"}}})", "leads back to itself"},
      {R"({"sprites": {"a": {"base": "gone"}}})", "s.json: sprite \"a\": \"base\": no sprite \"gone\""},
      {R"([1, 2])", "s.json: not a JSON object"},
  };
  for (const Case& c : cases) {
    // A new table and an empty error string for each case keep the leftovers of one from
    // satisfying the next.
    SpriteTable t;
    std::string error;
    EXPECT_FALSE(t.parse(c.text, "s.json", error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << "\n" << error;
  }
}

// Every sprite a scene file names (and every frame of its sprite animations) is in the table.
TEST(SpriteTableTest, TheGamesTableHasEverySpriteTheScenesName) {
  // The game's own assets are read, so a scene that starts to name a new sprite fails here until
  // sprites.json has it too.
  const std::filesystem::path assets = MILKRUN_ASSETS_DIR;
  SpriteTable t;
  std::string error;
  ASSERT_TRUE(t.load((assets / "ui" / "sprites.json").string(), error)) << error;
  // The scenes are searched as raw text and not parsed, so the pattern relies on exactly one space
  // after the colon. The "re" delimiter is needed because the pattern contains )" itself, which
  // would end a plain raw string.
  const std::regex named(R"re("(sprite|defaultClip)": "([^"]*)")re");
  // Catches a quoted frame name such as "wheel_3" under whatever key it stands.
  const std::regex frame(R"re("(wheel_\d+)")re");
  // A set, so a sprite named many times in one scene is listed once for that scene, in sorted
  // order.
  std::set<std::string> missing;
  for (const auto& f : std::filesystem::directory_iterator(assets / "scenes")) {
    std::ifstream in(f.path());
    std::stringstream text;
    text << in.rdbuf();
    // This has to be a named string: the regex iterators and their matches point into it, and a
    // temporary would be gone while they are still in use.
    const std::string s = text.str();
    // A defaultClip match is stepped over and so is an empty sprite name; the other sprite names
    // are looked up.
    for (auto it = std::sregex_iterator(s.begin(), s.end(), named); it != std::sregex_iterator(); ++it)
      if ((*it)[1] == "sprite" && !(*it)[2].str().empty() && !t.find((*it)[2]))
        missing.insert(f.path().filename().string() + ": " + (*it)[2].str());
    for (auto it = std::sregex_iterator(s.begin(), s.end(), frame); it != std::sregex_iterator(); ++it)
      if (!t.find((*it)[1])) missing.insert(f.path().filename().string() + ": " + (*it)[1].str());
  }
  // gtest evaluates what is streamed only when the expectation fails, so the list is put together
  // just then, with all the missing names at once.
  EXPECT_TRUE(missing.empty()) << [&] {
    std::string all;
    for (const auto& m : missing) all += m + "\n";
    return all;
  }();
}

// Whole code point strings are compared, so both the number of replacements and their places
// count. The truck is four bytes of UTF-8 and must come back as the single code point U+1F69A.
TEST(TextTest, Utf8IsReadCharacterByCharacterAndMalformedBytesBecomeOneReplacementEach) {
  struct Case {
    const char* text;
    std::u32string codes;
  };
  // "a\xFF" and "b" are separate literals because a hex escape runs on over following hex digits,
  // and b is one. C0 AF gives two replacements and ED A0 80 three, one for each byte, while the
  // lone C3 at the end gives one.
  const Case cases[] = {
      {"Zoë", U"Zo\u00EB"},
      {"🚚 go", U"\U0001F69A go"},
      {"a\xFF"
       "b",
       U"a\uFFFDb"},
      {"\xC3", U"\uFFFD"},                      // cut short
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // an overlong slash
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.text), c.codes) << c.text;
}

// Loads the default fonts anew for each test. A failed ASSERT in SetUp keeps the test body from
// running, so the tests use the atlas without checking it.
struct Fonts : ::testing::Test {
  TextAtlas atlas;
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(
        atlas.load(TextAtlas::defaultRegular(), TextAtlas::defaultBold(), TextAtlas::defaultIcons(), error))
        << error;
  }
};

// Only the regular font's path is bad and the other two are the defaults, so the message has to
// pick out the file that failed.
TEST_F(Fonts, AMissingFontIsOneClearError) {
  TextAtlas none;
  std::string error;
  EXPECT_FALSE(none.load("/no/such/font.ttf", TextAtlas::defaultBold(), TextAtlas::defaultIcons(), error));
  EXPECT_NE(error.find("font /no/such/font.ttf cannot be read"), std::string::npos) << error;
}

// One style object is changed step by step, so each layout depends on the settings left by the
// lines above it.
TEST_F(Fonts, TextWrapsAtSpacesInsideItsRectAndAligns) {
  TextStyle style;
  style.size = 40;
  style.align = HAlign::Left;
  const Box box{0, 0, 300, 400};
  TextLines one = layoutText(atlas, "Deliver the milk to the farm gate", style, box);
  EXPECT_GE(one.lines, 2);
  // A quad may reach up to two units past the right edge of the box.
  for (const PlacedGlyph& g : one.glyphs) EXPECT_LE(g.quad.x1, box.x1 + 2) << "wrapped inside the width";
  EXPECT_EQ(layoutText(atlas, "one\ntwo", style, box).lines, 2) << "an explicit line break";
  EXPECT_EQ(layoutText(atlas, "Supercalifragilisticexpialidocious", style, {0, 0, 120, 400}).lines > 1, true)
      << "a word longer than the rect is broken";
  style.wrap = false;
  // The sentence that took at least two lines above stays on one and may run past the box.
  EXPECT_EQ(layoutText(atlas, "Deliver the milk to the farm gate", style, box).lines, 1);

  style.wrap = true;
  // Each alignment is measured at the side it pins: x0 for left, the middle for centre, x1 for
  // right. In a box from 0 to 300 these are 0, 150 and 300.
  const float left = layoutText(atlas, "OK", style, box).bounds.x0;
  style.align = HAlign::Centre;
  const Box centred = layoutText(atlas, "OK", style, box).bounds;
  style.align = HAlign::Right;
  const float right = layoutText(atlas, "OK", style, box).bounds.x1;
  EXPECT_NEAR(left, 0, 0.01);
  EXPECT_NEAR((centred.x0 + centred.x1) / 2, 150, 0.5);
  EXPECT_NEAR(right, 300, 0.01);
}

TEST_F(Fonts, ACharacterNoFontHasIsABoxAndTheRestOfTheNameStays) {
  TextStyle style;
  // Seven characters give five placed glyphs, four present and one not, so the two spaces place
  // none.
  TextLines l = layoutText(atlas, "Zoë 漢 x", style, {0, 0, 600, 100});
  int boxes = 0, letters = 0;
  for (const PlacedGlyph& g : l.glyphs) (g.glyph->present ? letters : boxes)++;
  EXPECT_EQ(boxes, 1) << "the Chinese character";
  EXPECT_EQ(letters, 4) << "Z, o, ë and x";
  // The regular face is asked for the lock, so the lookup has to go beyond the text font to find
  // it.
  const Glyph& lock = atlas.glyph(FontFace::Regular, 0xF023);
  EXPECT_TRUE(lock.present) << "Font Awesome's lock comes from the icon font";
}

// ---- the draw list of a scene ----

constexpr const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Odd", "components": [{"type": "AnchoredRect", "fields": {"anchoredPosition": [-300, 0], "size": [100, 100]}},
                                   {"type": "Image", "fields": {"sprite": "no_such_sprite"}}]},
    {"name": "Label", "components": [{"type": "AnchoredRect", "fields": {"anchoredPosition": [0, 200], "size": [200, 50]}},
      {"type": "TextLabel", "fields": {"text": "A text far too long for its little rectangle, it goes on and on", "wrap": false}}]},
    {"name": "Bar", "components": [{"type": "AnchoredRect", "fields": {"anchoredPosition": [0, -200], "size": [400, 40]}},
                                   {"type": "Image", "fields": {"sprite": "pill", "fillAmount": 0.25}}]},
    {"name": "Switch", "components": [{"type": "AnchoredRect", "fields": {"anchoredPosition": [300, 0], "size": [120, 60]}},
                                      {"type": "Toggle", "fields": {"isOn": false}}]},
    {"name": "Name", "components": [{"type": "AnchoredRect", "fields": {"anchoredPosition": [0, 100], "size": [300, 60]}},
                                    {"type": "TextInput"}]},
    {"name": "Plan", "components": [{"type": "AnchoredRect", "fields": {"anchoredPosition": [-400, 200], "size": [200, 100]}},
                                    {"type": "ShapeList", "fields": {"clipInset": 4}}]}]}]})";

// Builds kScene into a test app's world and draws it with a builder that knows one sprite, "pill".
// The builder is declared after err and so destroyed before it; that order matters because later
// builds still write their reports there.
struct DrawListTest : ::testing::Test {
  test::TestApp t{[](TypeRegistry& r) { registerUiTypes(r); }};
  TextAtlas atlas;
  std::ostringstream err;
  std::unique_ptr<ScreenBuilder> builder;
  DrawList list;

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(
        atlas.load(TextAtlas::defaultRegular(), TextAtlas::defaultBold(), TextAtlas::defaultIcons(), error));
    SpriteTable sprites;
    ASSERT_TRUE(
        sprites.parse(R"({"sprites": {"pill": {"shape": "pill", "fill": "#3DBE6B"}}})", "s.json", error));
    builder = std::make_unique<ScreenBuilder>(std::move(sprites), atlas, err);
    auto scene = prepareSceneText(kScene, "screen.json", t.types, error);
    ASSERT_TRUE(scene) << error;
    scene->build(t.world());
    t.frames(1);
  }
  // Inactive objects are included because the bar test looks its object up again after switching
  // it off. The name must be one from kScene, since the result is dereferenced at once.
  GameObject& find(const char* name) { return *t.world().findIncludingInactive(name); }
  // The quads whose first vertex falls inside the object's rect on screen.
  std::vector<const ScreenVertex*> quadsOn(const char* name) {
    // Every call rebuilds the list, and the returned pointers aim into its vertices, so they hold
    // only until the next build.
    builder->build(t.world(), 1280, 720, list);
    const UiLayout& l = builder->layout();
    std::vector<const ScreenVertex*> out;
    const UiNode* n = l.find(find(name));
    // An object without a layout node counts as drawing nothing.
    if (!n) return out;
    Box b = l.screenBox(*n);
    // A quad carries a margin for its edge, so its first vertex can lie just outside the rect; the
    // 8 pixels take that in.
    b = {b.x0 - 8, b.y0 - 8, b.x1 + 8, b.y1 + 8};
    // Six vertices, two triangles, make one quad, so steps of six visit the first vertex of each.
    for (std::size_t i = 0; i < list.vertices().size(); i += 6) {
      const ScreenVertex& v = list.vertices()[i];
      if (b.contains({v.x, v.y})) out.push_back(&v);
    }
    return out;
  }
};

TEST_F(DrawListTest, AnUnknownSpriteIsAPlaceholderReportedOnceWithItsPath) {
  const auto quads = quadsOn("Odd");
  ASSERT_FALSE(quads.empty());
  EXPECT_FLOAT_EQ(quads[0]->fill[0], 1);
  EXPECT_FLOAT_EQ(quads[0]->fill[1], 0) << "magenta";
  EXPECT_FLOAT_EQ(quads[0]->fill[2], 1);
  quadsOn("Odd");
  const std::string said = err.str();
  EXPECT_NE(said.find("\"Canvas/Odd\" shows the sprite \"no_such_sprite\""), std::string::npos) << said;
  // The first and the last occurrence coincide only if the two builds above wrote the name once
  // between them.
  EXPECT_EQ(said.find("no_such_sprite"), said.rfind("no_such_sprite")) << "once, not every frame";
}

TEST_F(DrawListTest, TextLongerThanItsRectIsClippedToTheRect) {
  builder->build(t.world(), 1280, 720, list);
  const UiLayout& l = builder->layout();
  const Box rect = l.screenBox(*l.find(find("Label")));
  int glyphs = 0;
  for (const ScreenVertex& v : list.vertices()) {
    // Glyphs are matched to the label by height alone, because its text runs far out sideways. The
    // rect spans 135 to 185 down the screen, so the band is 95 to 225 and ends above the Name
    // field, which starts at 230.
    if (v.kind != static_cast<float>(QuadKind::Glyph) || v.y < rect.y0 - 40 || v.y > rect.y1 + 40) continue;
    ++glyphs;
    // The quads may stick out of the rect; it is the clip carried by each vertex that has to stay
    // inside.
    EXPECT_GE(v.clip[0], rect.x0 - 0.01f);
    EXPECT_LE(v.clip[2], rect.x1 + 0.01f);
  }
  EXPECT_GT(glyphs, 6 * 20) << "the whole text is laid out, and cut where its rect ends";
}

TEST_F(DrawListTest, FillAmountCutsTheSpriteAndWhatIsNotShownDrawsNothing) {
  auto bar = quadsOn("Bar");
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_FLOAT_EQ(bar[0]->cut[1], 0.25f) << "filled a quarter, from the left";
  // Each way of hiding is undone before the next is tried, so each empty result has one cause.
  // Going inactive comes last and is left in place.
  setDrawn(find("Bar"), false);
  EXPECT_TRUE(quadsOn("Bar").empty()) << "not drawn";
  setDrawn(find("Bar"), true);
  collapse(find("Bar"));
  EXPECT_TRUE(quadsOn("Bar").empty()) << "collapsed";
  restore(find("Bar"));
  find("Bar").setActive(false);
  EXPECT_TRUE(quadsOn("Bar").empty()) << "inactive";
}

TEST_F(DrawListTest, AShapeListDrawsItsTurnedRectanglesFromTheMiddleCutAtItsRectLessTheInset) {
  auto& plan = *find("Plan").getComponent<ShapeList>();
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};
  // A shape is its offset from the middle with y up, its size, its angle in degrees and its
  // colour. Green spans 75 to 115 across and -60 to -20 in height, while the plan ends at 100 and
  // -50, so it straddles the corner.
  plan.shapes = {{{20, 10}, {10, 80}, 90, red},     // turned a quarter: 80 wide, 10 high
                 {{500, 0}, {10, 10}, 0, blue},     // far outside: not drawn
                 {{95, -40}, {40, 40}, 0, green}};  // over the bottom right corner: cut
  builder->build(t.world(), 1280, 720, list);
  // The plan's rect on screen: its middle at (240, 160), 200 x 100, y down.
  std::vector<const ScreenVertex*> red_, blue_, green_;
  for (std::size_t i = 0; i < list.vertices().size(); i += 6) {
    // The other five vertices of the quad follow this one, so the pointer also serves as an array,
    // as red_[0][k] below.
    const ScreenVertex* q = &list.vertices()[i];
    const Color c{q->fill[0], q->fill[1], q->fill[2], q->fill[3]};
    if (c == red) red_.push_back(q);
    if (c == blue) blue_.push_back(q);
    if (c == green) green_.push_back(q);
  }
  ASSERT_EQ(red_.size(), 1u);
  EXPECT_TRUE(blue_.empty());
  ASSERT_EQ(green_.size(), 1u);
  float x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (int k = 0; k < 6; ++k) {
    x0 = std::min(x0, red_[0][k].x), x1 = std::max(x1, red_[0][k].x);
    y0 = std::min(y0, red_[0][k].y), y1 = std::max(y1, red_[0][k].y);
  }
  // Centred 20 right of and 10 above the middle; the quad has a few pixels of edge round it.
  EXPECT_NEAR((x0 + x1) / 2, 260, 0.01);
  EXPECT_NEAR((y0 + y1) / 2, 150, 0.01);
  // The sides of 80 and 10 differ by 70, and a margin equal on all sides cancels out. Left
  // unturned, the difference would be about -70.
  EXPECT_GT(x1 - x0, y1 - y0 + 60) << "turned a quarter: wide, not tall";
  for (const auto* q : {red_[0], green_[0]}) {
    // The plan covers 140 to 340 across and 110 to 210 down; 4 less on each side gives this clip.
    // Red lies wholly inside and carries the same one.
    EXPECT_FLOAT_EQ(q->clip[0], 144);
    EXPECT_FLOAT_EQ(q->clip[1], 114);
    EXPECT_FLOAT_EQ(q->clip[2], 336);
    EXPECT_FLOAT_EQ(q->clip[3], 206);
  }
}

TEST_F(DrawListTest, ControlsShowTheirStateAToggleItsKnobAndAFocusedFieldItsCaret) {
  // Goes through quadsOn, so each call rebuilds the list and sees the toggle as it is at that
  // moment.
  const auto knobX = [&] {
    float x = 0;
    for (const ScreenVertex* v : quadsOn("Switch"))
      if (v->radius < 0) x = std::max(x, v->x);  // the knob is the circle drawn last
    return x;
  };
  const float off = knobX();
  find("Switch").getComponent<Toggle>()->setIsOnWithoutNotify(true);
  EXPECT_GT(knobX(), off + 20) << "the knob moves to the right when on";

  // The count without focus is the baseline for both checks below: focus may add exactly one quad,
  // the caret.
  const std::size_t before = quadsOn("Name").size();
  ASSERT_TRUE(UiInput::of(*t.app).press(find("Name")).done());
  EXPECT_EQ(quadsOn("Name").size(), before + 1) << "the caret of the focused field";
  ASSERT_TRUE(UiInput::of(*t.app).typeText("Ann").done());
  EXPECT_GE(quadsOn("Name").size(), before + 4) << "three letters and the caret";
}

}  // namespace
}  // namespace mr::screen
