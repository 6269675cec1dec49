// Scene files: what a good file builds, and the one clear message a bad file gets.
#include "platform/scene_io/scene_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/run_binary.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// speedAtAwake and targetAtAwake are left out of describe(), so a scene file cannot set them.
// awake() copies into them what it finds, which shows whether the fields were filled before the
// hook ran; a speed still at -1 means it did not run.
struct Door : Component {
  float speed = 1;
  int stage = 0;
  std::string label;
  bool locked = false;
  Vec3 offset;
  Color tint;
  ObjectRef target;
  std::vector<ObjectRef> stops;
  Ref<Door> twin;
  float speedAtAwake = -1;
  ObjectRef targetAtAwake;
  void awake() override {
    speedAtAwake = speed;
    targetAtAwake = target;
  }
  // These names are the keys allowed under "fields" in a scene file; one that is not listed, such
  // as "sped", is refused as an unknown field.
  static void describe(TypeBuilder<Door>& t) {
    t.field("speed", &Door::speed)
        .field("stage", &Door::stage)
        .field("label", &Door::label)
        .field("locked", &Door::locked)
        .field("offset", &Door::offset)
        .field("tint", &Door::tint)
        .field("target", &Door::target)
        .field("stops", &Door::stops)
        .field("twin", &Door::twin);
  }
};

struct Plain : Component {};

// The text given here is what "type" in a file is matched against, so a component that is not
// added cannot be used there.
void registerTypes(TypeRegistry& r) {
  r.add<Door>("Door");
  r.add<Plain>("Plain");
}

struct SceneFileTest : ::testing::Test {
  test::TestApp t{registerTypes};
  // Reads from memory; "level.json" is only the name that error messages start with. The result is
  // null and error is filled when the text is refused, otherwise the caller puts the scene into
  // the world with build().
  std::unique_ptr<PreparedScene> prepare(const std::string& text, std::string& error) {
    return prepareSceneText(text, "level.json", t.types, error);
  }
};

TEST_F(SceneFileTest, BuildsTheTreeWithFieldsSetBeforeAnyHookRuns) {
  // Gate refers to Yard, Yard/Post and Other, which all come later in the text, so its references
  // cannot be resolved while Gate itself is being read.
  const char* text = R"({"objects": [
    {"name": "Gate", "tag": "Finish", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
     "components": [{"type": "Door", "fields": {
        "speed": 2.5, "stage": 3, "label": "north", "locked": true, "offset": [0, 1, 0],
        "tint": [1, 0, 0], "target": {"ref": "Yard/Post"}, "stops": [{"ref": "Yard"}, {"ref": "Yard/Post"}],
        "twin": {"ref": "Other"}}}],
     "children": [{"name": "Hinge", "active": false, "components": [{"type": "Plain"}]}]},
    {"name": "Yard", "children": [{"name": "Post"}]},
    {"name": "Other", "components": [{"type": "Door", "enabled": false}]}
  ]})";
  std::string error;
  auto scene = prepare(text, error);
  ASSERT_TRUE(scene) << error;
  scene->build(t.world());
  GameObject* gate = t.world().find("Gate");
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->tag(), "Finish");
  EXPECT_EQ(gate->localPosition(), (Vec3{1, 2, 3}));
  EXPECT_NEAR(gate->localEulerAngles().y, 90, 1e-3);
  Door* d = gate->getComponent<Door>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->speedAtAwake, 2.5f);                                // fields were there when it woke
  EXPECT_EQ(d->targetAtAwake.get(), t.world().find("Yard/Post"));  // a forward reference, resolved
  EXPECT_EQ(d->stage, 3);
  EXPECT_EQ(d->label, "north");
  EXPECT_TRUE(d->locked);
  // The file gives three numbers for the tint, and the alpha is filled in as 1.
  EXPECT_EQ(d->tint, (Color{1, 0, 0, 1}));
  ASSERT_EQ(d->stops.size(), 2u);
  EXPECT_EQ(d->stops[0].get(), t.world().find("Yard"));
  Door* other = t.world().find("Other")->getComponent<Door>();
  EXPECT_EQ(d->twin.get(), other);
  EXPECT_FALSE(other->enabled());
  GameObject* hinge = gate->findChild("Hinge");
  ASSERT_NE(hinge, nullptr);
  EXPECT_FALSE(hinge->activeSelf());
  // Hinge is nested and inactive: its parent's findChild() reaches it, but a search of the world
  // by its bare name does not.
  EXPECT_EQ(t.world().find("Hinge"), nullptr);
}

TEST_F(SceneFileTest, BadFilesAreRefusedWithFilePlaceAndWhatWasExpected) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Syntax errors are placed by line and column, both counted from 1: the second comma of the
  // first text is its 28th character. Errors of content are placed by a path whose list indices
  // count from 0. Near the end, 1e39 fits a double but not a float, whose largest value is about
  // 3.4e38, and 4294967298 is 2^32 + 2, which would turn into 2 if cut down to 32 bits.
  const Case cases[] = {
      {R"({"objects": [ {"name": "A",, } ]})", "level.json: at line 1, column 28: not valid JSON"},
      {"{\"objects\": [\n  {\"name\": \"A\"}\n  {\"name\": \"B\"}]}", "level.json: at line 3, column 3"},
      {R"({"things": []})", "level.json: at /things: unknown key"},
      {R"({"objects": {}})", "level.json: at /objects: expected an array of objects"},
      {R"({"objects": [{"tag": "x"}]})", "level.json: at /objects/0: missing \"name\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Rocket"}]}]})",
       "level.json: at /objects/0/components/0/type: unknown component type \"Rocket\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Door", "fields": {"sped": 1}}]}]})",
       "level.json: at /objects/0/components/0/fields/sped: unknown field of Door"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Door", "fields": {"speed": "fast"}}]}]})",
       "at /objects/0/components/0/fields/speed: expected a number, got a text"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Door", "fields": {"offset": [1, 2]}}]}]})",
       "fields/offset: expected [x, y, z], got a list of 2"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Door", "fields": {"stage": 1.5}}]}]})",
       "fields/stage: expected a whole number"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Door", "fields": {"target": {"ref": "Nowhere"}}}]}]})",
       "fields/target: dangling reference: no object \"Nowhere\" in this file"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Door", "fields": {"speed": {"ref": "A"}}}]}]})",
       "fields/speed: this field takes no reference"},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "position": [0, "up", 0]}]}]})",
       "level.json: at /objects/0/children/0/position: expected [x, y, z]"},
      {R"({"objects": [{"name": "A", "colour": "red"}]})", "level.json: at /objects/0/colour: unknown key"},
      // Numbers that JSON holds but the fields do not.
      {R"({"objects": [{"name": "A", "components": [{"type": "Door", "fields": {"speed": 1e39}}]}]})",
       "fields/speed: number 1e+39 is beyond the range of a 32-bit float"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Door", "fields": {"stage": 4294967298}}]}]})",
       "fields/stage: number 4294967298 is out of range (-2147483648 to 2147483647)"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Door", "fields": {"offset": [0, -1e39, 0]}}]}]})",
       "fields/offset: element 1: number -1e+39 is beyond"},
      {R"({"objects": [{"name": "A", "position": [0, 1e39, 0]}]})",
       "level.json: at /objects/0/position: expected [x, y, z]: number 1e+39 is beyond"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(prepare(c.text, error)) << c.text;
    // Looks for a fragment, because some rows leave out the start or the end of the message.
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nwanted: " << c.message;
  }
}

TEST_F(SceneFileTest, ReferenceToAnObjectWithoutTheComponentIsReportedWhenBuilt) {
  std::string error;
  auto scene = prepare(
      R"({"objects": [{"name": "A", "components": [{"type": "Door", "fields": {"twin": {"ref": "B"}}}]},
                                       {"name": "B"}]})",
      error);
  // Preparing succeeds because B exists. That it carries no Door comes out only in build(), which
  // logs the error, goes on and leaves twin empty.
  ASSERT_TRUE(scene) << error;
  scene->build(t.world());
  EXPECT_TRUE(
      t.logged(LogLevel::Error,
               "level.json: /objects/0/components/0/fields/twin: object \"B\" carries no such component"));
  EXPECT_FALSE(t.world().find("A")->getComponent<Door>()->twin);
}

TEST_F(SceneFileTest, SourceReadsOnlyInsideItsFolder) {
  // The folder does not exist, so the first two refusals depend on the path alone; a failed read
  // would give the other message, as the third case does.
  SceneFileSource source("/nonexistent-folder", t.types);
  std::string error;
  EXPECT_FALSE(source.prepare({0, "Up", "../secrets.json"}, error));
  EXPECT_NE(error.find("outside the scene folder"), std::string::npos) << error;
  EXPECT_FALSE(source.prepare({0, "Abs", "/etc/passwd"}, error));
  EXPECT_NE(error.find("outside the scene folder"), std::string::npos) << error;
  EXPECT_FALSE(source.prepare({0, "Missing", "missing.json"}, error));
  EXPECT_NE(error.find("/nonexistent-folder/missing.json: cannot read the scene file"), std::string::npos)
      << error;
}

// Hostile and damaged files: every one is an error naming the file and the place, never a crash.
TEST_F(SceneFileTest, HostileFilesAreErrorsWithThePlace) {
  // The first 256 brackets are accepted and the next one, at column 257, is refused. Without a
  // limit, a parser that calls itself for each level could run out of stack here.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  std::string children;
  // Each round opens two levels, an object and its array. With the outermost object as level 1,
  // the array of the 128th round is level 257, so the limit is met while levels are still being
  // opened.
  for (int i = 0; i < 200; ++i) children += R"({"name": "n", "children": [)";
  children += std::string(200, ']');
  for (int i = 0; i < 200; ++i) children.insert(children.size() - static_cast<std::size_t>(i), "}");
  struct Case {
    std::string text;
    std::string message;
  };
  // 1e400 and -1e999 are beyond even a double, so they fail while the text is read and get a line
  // and column instead of a path. 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit
  // number, and is reported at its field.
  const Case cases[] = {
      {"[1e400]", "level.json: at line 1, column 2: a number out of range"},
      {"{\"objects\": [\n  {\"name\": \"A\", \"position\": [0, -1e999, 0]}]}",
       "level.json: at line 2, column 33: a number out of range: -1e999"},
      {deep, "level.json: at line 1, column 257: nested deeper than 256 levels"},
      {R"({"objects": )" + children + "}", "nested deeper than 256 levels"},
      {"{\"objects\": [{\"name\": \"\xff\xfe\"}]}", "level.json: at line 1, column 24: not valid JSON"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Door", "fields": {"stage": 18446744073709551615}}]}]})",
       "at /objects/0/components/0/fields/stage: a whole number out of range"},
  };
  for (const Case& c : cases) {
    std::string error;
    // Cut to 80 characters to keep the 200000 brackets out of the failure output.
    EXPECT_FALSE(prepare(c.text, error)) << c.text.substr(0, 80);
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nwanted: " << c.message;
  }
}

TEST_F(SceneFileTest, SourceRefusesWhatIsNotARegularFileOfAtMost64MB) {
  test::ScratchDir dir;
  const auto folder = dir.path();
  // Opening a pipe for reading normally waits for a writer, and none comes here, so the kind of
  // file has to be checked before such an open or the test would hang.
  ASSERT_EQ(mkfifo((folder / "fifo.json").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder / "zero.json");
  std::filesystem::create_directory(folder / "folder.json");
  { std::ofstream(folder / "huge.json") << ""; }
  // One megabyte over the limit. The block above has already closed the stream, so the file exists
  // and is empty when it is stretched.
  std::filesystem::resize_file(folder / "huge.json", 65u * 1024u * 1024u);  // sparse: no disk used
  SceneFileSource source(folder, t.types);
  const std::pair<const char*, const char*> cases[] = {{"fifo.json", "not a regular file"},
                                                       {"zero.json", "not a regular file"},
                                                       {"folder.json", "not a regular file"},
                                                       {"huge.json", "larger than 64 MB"}};
  for (const auto& [file, message] : cases) {
    std::string error;
    EXPECT_FALSE(source.prepare({0, "S", file}, error)) << file;
    // The message names the full path, folder included, followed by the reason for the refusal.
    EXPECT_NE(error.find((folder / file).string() + ": cannot read the scene file: " + message),
              std::string::npos)
        << error;
  }
}

}  // namespace
}  // namespace mr
