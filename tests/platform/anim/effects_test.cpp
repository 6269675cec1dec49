// Materials, renderers, cameras, animator flags and particle systems.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/anim_types.h"
#include "platform/anim/animator.h"
#include "platform/anim/camera.h"
#include "platform/anim/particles.h"
#include "platform/anim/renderer.h"
#include "platform/scene_io/scene_file.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// Components that draw or set off effects are loaded from scene text or added by hand, and their
// state is then read through the same calls a game would use. Nothing is drawn: the tests look at
// materials, at the order of cameras, at flags and at whether particles play. Whether a component
// counts as on depends on its own flag and on its object and the parents above it, which several
// tests switch in turn. Text with a wrong value must be refused with a message that tells what was
// expected.
struct EffectsTest : ::testing::Test {
  test::TestApp t{registerAnimTypes};
  // Builds the objects into the fixture's world, so tests look them up by name afterwards. It
  // returns nothing because ASSERT_TRUE needs a void function.
  void load(std::string_view text) {
    std::string error;
    auto scene = prepareSceneText(text, "fx.json", t.types, error);
    ASSERT_TRUE(scene) << error;
    scene->build(t.world());
  }
};

TEST_F(EffectsTest, RendererReadsItsShapeAndMaterialsFromTheScene) {
  // Materials come in a short and a long form: a bare name, or a list of name, colour, main
  // texture, its offset and then offsets for other textures by property name. Later parts of the
  // list may be left out.
  load(R"({"objects": [
    {"name": "Crate", "components": [{"type": "MeshRenderer", "fields": {"shape": "cylinder",
        "materials": ["Wood", ["Paint", [1, 0, 0]], ["Belt", [1, 1, 1, 0.5], "belt", [0, 0.25], [["_BumpMap", [1, 2]]]]]}}]},
    {"name": "Rider", "components": [{"type": "SkinnedMeshRenderer", "enabled": false, "fields": {"mesh": "rider"}}]}]})");
  MeshRenderer& crate = *t.world().find("Crate")->getComponent<MeshRenderer>();
  EXPECT_EQ(crate.shape, PrimitiveShape::Cylinder);
  ASSERT_EQ(crate.materialCount(), 3u);
  std::vector<Material> m = crate.materials();
  EXPECT_EQ(m[0].name, "Wood");
  EXPECT_EQ(m[0].color, Color{});
  // A colour of three numbers gets an alpha of 1.
  EXPECT_EQ(m[1].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(m[2].mainTexture, "belt");
  // "_MainTex" leads to the main texture's own offset, while other names are looked up in the list
  // of further ones.
  EXPECT_EQ(m[2].textureOffset("_MainTex"), (Vec2{0, 0.25f}));
  EXPECT_EQ(m[2].textureOffset("_BumpMap"), (Vec2{1, 2}));
  SkinnedMeshRenderer& rider = *t.world().find("Rider")->getComponent<SkinnedMeshRenderer>();
  EXPECT_FALSE(rider.drawn());  // placed not drawn
  // Asking for "Renderer" finds the skinned one too, so code can look for a renderer without
  // knowing its kind.
  EXPECT_EQ(t.world().find("Rider")->getComponent("Renderer"), &rider);

  Material back;
  std::string error;
  // Written out and read again, the fullest of the three materials must come back equal, offsets
  // included.
  ASSERT_TRUE(FieldTraits<Material>::fromValue(FieldTraits<Material>::toValue(m[2]), back, error)) << error;
  EXPECT_EQ(back, m[2]);

  // A two-number colour, a texture name that is a number and a material that is neither name nor
  // list are errors that stop the scene from loading.
  const std::pair<const char*, const char*> bad[] = {
      // A shape is a name (one no primitive has is kept, see below).
      {R"({"type": "MeshRenderer", "fields": {"shape": 3}})",
       "expected \"box\", \"sphere\", \"cylinder\", \"capsule\" or \"plane\", got "},
      {R"({"type": "MeshRenderer", "fields": {"materials": [["Paint", [1, 0]]]}})",
       "material \"Paint\": colour"},
      {R"({"type": "MeshRenderer", "fields": {"materials": [["Paint", [1, 0, 0], 3]]}})",
       "main texture's name"},
      {R"({"type": "MeshRenderer", "fields": {"materials": [7]}})", "expected a material"},
  };
  for (const auto& [component, message] : bad) {
    error.clear();
    std::string text = std::string(R"({"objects": [{"name": "A", "components": [)") + component + "]}]}";
    EXPECT_FALSE(prepareSceneText(text, "fx.json", t.types, error));
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

TEST_F(EffectsTest, AShapeNoPrimitiveHasIsKeptWithAWarningAtItsPlace) {
  load(R"({"objects": [
    {"name": "Crate", "components": [{"type": "MeshRenderer", "fields": {"shape": "cylinder"}}]},
    {"name": "Odd", "components": [{"type": "MeshRenderer", "fields": {"shape": "pyramid"}}]}]})");
  const MeshRenderer& odd = *t.world().find("Odd")->getComponent<MeshRenderer>();
  EXPECT_EQ(odd.unknownShape, "pyramid");
  EXPECT_EQ(t.world().find("Crate")->getComponent<MeshRenderer>()->unknownShape, "");
  std::vector<std::string> warnings;
  for (const LogLine& l : t.world().log().lines())
    if (l.level == LogLevel::Warning) warnings.push_back(l.text);
  // Exactly one, so the known shape in the same scene gave no warning.
  ASSERT_EQ(warnings.size(), 1u);
  // The path counts from 0, so /objects/1 is "Odd", the second object.
  EXPECT_NE(warnings[0].find("fx.json: /objects/1/components/0/fields/shape: unknown shape \"pyramid\""),
            std::string::npos)
      << warnings[0];
  // Read back, the field gives the name as the scene had it; a known name set later clears it.
  std::string error;
  // Goes through the type's field description, by name and with plain values, so that its getter
  // and setter are tested and not just the member.
  const FieldInfo* shape = t.types.find("MeshRenderer")->field("shape");
  MeshRenderer& writable = *t.world().find("Odd")->getComponent<MeshRenderer>();
  EXPECT_EQ(shape->get(&writable), Value("pyramid"));
  ASSERT_TRUE(shape->set(&writable, Value("sphere"), error)) << error;
  EXPECT_EQ(writable.shape, PrimitiveShape::Sphere);
  EXPECT_EQ(writable.unknownShape, "");
  EXPECT_FALSE(shape->set(&writable, Value(3), error)) << "a shape is a name";
}

TEST_F(EffectsTest, EachRendererOwnsItsMaterialsAndReplacedSlotsLeaveTheOthers) {
  GameObject& a = t.world().create("A");
  GameObject& b = t.world().create("B");
  MeshRenderer& ra = a.addComponent<MeshRenderer>();
  MeshRenderer& rb = b.addComponent<MeshRenderer>();
  // Put into three slots on two renderers. Each slot holds its own copy, so a change to one cannot
  // show in another.
  Material shared{"Road", {0.5f, 0.5f, 0.5f, 1}, "asphalt", {}, {}};
  ra.setMaterials({shared, shared});
  rb.setMaterial(shared);
  // material() is the first slot and can be changed in place.
  ra.material().setTextureOffset("_MainTex", {0, -1.5f});
  EXPECT_EQ(rb.material().mainTextureOffset, Vec2{});  // b's copy did not move

  // The list is a copy, so the change to slot 1 takes effect only when it is set again. Slot 0
  // goes back with the offset it had, as the checks below show.
  std::vector<Material> list = ra.materials();
  list[1] = Material{"Red", {1, 0, 0, 1}, "", {}, {}};
  ra.setMaterials(list);
  EXPECT_EQ(ra.materialAt(0)->name, "Road");
  EXPECT_EQ(ra.materialAt(0)->mainTextureOffset, (Vec2{0, -1.5f}));
  EXPECT_EQ(ra.materialAt(1)->name, "Red");
  // An index past the last slot gives null instead of creating a material.
  EXPECT_EQ(ra.materialAt(2), nullptr);

  MeshRenderer& bare = t.world().create("Bare").addComponent<MeshRenderer>();
  EXPECT_EQ(bare.material().color, Color{});  // one plain material on first use
  EXPECT_EQ(bare.materialCount(), 1u);
}

TEST_F(EffectsTest, CamerasAreOnWithTheirObjectAndDrawByDepth) {
  load(R"({"objects": [
    {"name": "DRVMainCamera", "components": [{"type": "Camera", "fields": {"depth": 0, "fieldOfView": 50}}]},
    {"name": "ui2dCamera", "components": [{"type": "Camera", "fields": {"depth": 5, "orthographic": true}}]},
    {"name": "Cuts", "children": [
      {"name": "CameraLevel1", "components": [{"type": "Camera", "fields": {"depth": -2}}]},
      {"name": "CameraLevel2", "active": false, "components": [{"type": "Camera", "fields": {"depth": 1}}]}]}]})");
  // Asks anew at each call, so the same check can be made before and after switching things off.
  auto names = [&] {
    std::vector<std::string> out;
    for (Camera* c : camerasOn(t.world())) out.push_back(c->object().name());
    return out;
  };
  // Sorted by depth, lowest first: -2, 0, 5. This is not the order in the scene, and CameraLevel2
  // is left out because its object is inactive.
  EXPECT_EQ(names(), (std::vector<std::string>{"CameraLevel1", "DRVMainCamera", "ui2dCamera"}));
  // Active itself now, but its parent goes off in the next step, which takes both cut cameras out.
  // The ui camera goes by its component alone, with its object still active.
  t.world().findIncludingInactive("CameraLevel2")->setActive(true);
  t.world().find("Cuts")->setActive(false);
  t.world().find("ui2dCamera")->getComponent<Camera>()->setEnabled(false);
  EXPECT_EQ(names(), (std::vector<std::string>{"DRVMainCamera"}));
  EXPECT_FLOAT_EQ(t.world().find("DRVMainCamera")->getComponent<Camera>()->fieldOfView, 50);
}

TEST_F(EffectsTest, AnimatorKeepsItsBoolParametersAndRefusesUnknownOnes) {
  load(
      R"({"objects": [{"name": "Farmer", "components": [{"type": "Animator", "fields": {"bools": [["Runing", true]]}}]}]})");
  Animator& anim = *t.world().find("Farmer")->getComponent<Animator>();
  EXPECT_TRUE(anim.getBool("Runing"));
  anim.setBool("Runing", false);
  EXPECT_FALSE(anim.getBool("Runing"));
  // The scene declares "Runing", and names must match exactly. Setting an unknown one logs an
  // error and does not add it.
  anim.setBool("Running", true);
  EXPECT_FALSE(anim.hasBool("Running"));
  EXPECT_TRUE(t.logged(LogLevel::Error, "Animator on \"Farmer\": no bool parameter \"Running\""));
}

TEST_F(EffectsTest, ParticlesPlayWithTheirObjectAndAOneShotEndsAfterItsDuration) {
  // Both objects start inactive, so the flags of the second can be set before activation reads
  // them. The first keeps its defaults and plays as soon as it is active.
  GameObject& barrel = t.world().create("particels", nullptr, false);
  ParticleSystem& smoke = barrel.addComponent<ParticleSystem>();
  GameObject& burst = t.world().create("partic", nullptr, false);
  ParticleSystem& sparks = burst.addComponent<ParticleSystem>();
  sparks.playOnAwake = false;
  sparks.loop = false;
  sparks.duration = 1;
  burst.setActive(true);

  EXPECT_FALSE(smoke.isPlaying());
  barrel.setActive(true);
  EXPECT_TRUE(smoke.isPlaying());
  barrel.setActive(false);
  EXPECT_FALSE(smoke.isPlaying());

  EXPECT_FALSE(sparks.isPlaying());
  // Started by method name, since playOnAwake is off and activation left it still.
  sparks.call("Play");
  t.app->time().setTimeScale(0.5f);
  t.seconds(1.5);  // 0.75 scaled seconds
  EXPECT_TRUE(sparks.isPlaying());
  // 2.1 s have now passed at half speed, which makes 1.05 scaled seconds, just over the duration
  // of 1. Without a loop the system stops by itself.
  t.seconds(0.6);
  EXPECT_FALSE(sparks.isPlaying());
}

}  // namespace
}  // namespace mr
