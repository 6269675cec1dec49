// Scene preparation: the mesher's walk, and children moved in the order of their names.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/anim/renderer.h"
#include "platform/physics/physics.h"
#include "scenery/scene_utilities.h"
#include "scenery/scenery_types.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// Builds small hierarchies in a fresh app, runs the mesher or SortMyWayOrn on them and checks what
// is left: the components on the objects, the order of children, the public counters and the log.
// The mesher does its work in the first frame after it is added, or at once when FindTransform is
// called directly. The sorter works in stages: its count is ready after one frame, its name arrays
// by 1 s, and the children move at 5 s. For that reason the tests set fromThis before the sorter's
// object becomes active.
constexpr double kDt = 1.0 / 64;

std::vector<std::string> childNames(const GameObject& o) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < o.childCount(); ++i) out.push_back(o.child(i)->name());
  return out;
}

struct SceneUtilitiesTest : ::testing::Test {
  test::TestApp t{[](TypeRegistry& r) { registerSceneryTypes(r); }};
  // Rounds to whole frames: 5.1 s becomes 326 frames, or 5.09375 s, which is still past the move
  // at 5 s.
  void run(double seconds) { t.frames(static_cast<int>(std::lround(seconds / kDt)), kDt); }
  // Compares the whole text and ignores the level, so a search for "2" does not count a line
  // reading "12".
  std::size_t infoLines(std::string_view text) const {
    return static_cast<std::size_t>(std::count_if(t.app->log().lines().begin(), t.app->log().lines().end(),
                                                  [&](const LogLine& l) { return l.text == text; }));
  }
};

// ---------------------------------------------------------------- mesher

TEST_F(SceneUtilitiesTest, MesherPreparesEveryObjectOfTheHierarchyAndLogsTheCount) {
  // 12 objects: a root, three groups, eight leaves (one of them inactive).
  GameObject& root = t.world().create("Scenery");
  // Filled in creation order, which the indexes below rely on: 0 is the root, 1 Group0 with leaves
  // 2 to 4, 5 Group1 with leaves 6 to 8, 9 Group2 with leaves 10 and 11.
  std::vector<GameObject*> all{&root};
  for (int g = 0; g < 3; ++g) {
    GameObject& group = t.world().create("Group" + std::to_string(g), &root);
    all.push_back(&group);
    // Three, three and two leaves make eight. Leaf12 is the inactive one, so a count of 12 shows
    // that the walk does not skip inactive objects.
    for (int l = 0; l < (g == 2 ? 2 : 3); ++l) {
      GameObject& leaf =
          t.world().create("Leaf" + std::to_string(g) + std::to_string(l), &group, !(g == 1 && l == 2));
      leaf.addComponent<MeshRenderer>();
      all.push_back(&leaf);
    }
  }
  ASSERT_EQ(all.size(), 12u);
  GameObject& boxed = *all[2];  // drawn, with a collider of its own and an animator
  boxed.addComponent<BoxCollider>();
  boxed.addComponent<Animator>();
  all[6]->addComponent<Animation>();  // a legacy animation on a drawn object
  all[0]->addComponent<Animator>();   // the root is not drawn
  // The tool stands outside the walked hierarchy and so adds nothing to the count.
  GameObject& tool = t.world().create("Tools");
  tool.addComponent<mesher>().XXX = root.ref();
  t.app->frame(kDt);
  EXPECT_EQ(tool.getComponent<mesher>()->count_objects, 12);
  EXPECT_EQ(infoLines("12"), 1u);
  for (GameObject* o : all) {
    SCOPED_TRACE(o->name());
    const bool drawn = o->getComponent<MeshRenderer>() != nullptr;
    // Seven of the eight drawn leaves gain a MeshCollider, the inactive one included. Leaf00
    // already has a BoxCollider and gets no second collider.
    EXPECT_EQ(o->getComponent<MeshCollider>() != nullptr, drawn && o != &boxed);
    EXPECT_EQ(o->getComponent<Animator>(), nullptr);
    EXPECT_EQ(o->getComponent<Animation>(), nullptr);
  }
  EXPECT_NE(boxed.getComponent<BoxCollider>(), nullptr);
}

// A match ends the whole walk, not just its own branch: Scenery and A are counted, the match
// itself is not, and its child and its later sibling After stay untouched.
TEST_F(SceneUtilitiesTest, MesherWalkStopsAtTheObjectBearingTheSearchName) {
  GameObject& root = t.world().create("Scenery");
  GameObject& a = t.world().create("A", &root);
  GameObject& stop = t.world().create("ARasdasdasdROW__", &root);
  GameObject& under = t.world().create("Under", &stop);
  GameObject& after = t.world().create("After", &root);
  for (GameObject* o : {&root, &a, &stop, &under, &after}) o->addComponent<MeshRenderer>();
  auto& m = t.world().create("Tools").addComponent<mesher>();
  m.XXX = root.ref();
  t.app->frame(kDt);
  EXPECT_EQ(m.count_objects, 2);
  EXPECT_EQ(infoLines("2"), 1u);
  EXPECT_NE(root.getComponent<MeshCollider>(), nullptr);
  EXPECT_NE(a.getComponent<MeshCollider>(), nullptr);
  for (GameObject* o : {&stop, &under, &after})
    EXPECT_EQ(o->getComponent<MeshCollider>(), nullptr) << o->name();
}

TEST_F(SceneUtilitiesTest, FindTransformReturnsTheFirstMatchDepthFirst) {
  GameObject& root = t.world().create("Root");
  GameObject& a = t.world().create("A", &root);
  GameObject& deep = t.world().create("Target", &a);
  t.world().create("Target", &root);
  auto& m = t.world().create("Tools").addComponent<mesher>();
  EXPECT_EQ(m.FindTransform(&root, "Target"), &deep);  // A's child comes before Root's second child
  EXPECT_EQ(m.count_objects, 2);                       // Root and A were prepared on the way
  EXPECT_EQ(m.FindTransform(&root, "Nobody"), nullptr);
  // The failed search passes all four objects, and the counter runs on between calls: 2 + 4 = 6.
  EXPECT_EQ(m.count_objects, 2 + 4);
  EXPECT_EQ(m.FindTransform(nullptr, "Target"), nullptr);
}

// With no root nothing is walked, yet the count is still logged, as 0, besides the error.
TEST_F(SceneUtilitiesTest, MesherWithoutARootIsReported) {
  t.world().create("Tools").addComponent<mesher>();
  t.app->frame(kDt);
  EXPECT_TRUE(t.logged(LogLevel::Error, "mesher on \"Tools\": field \"XXX\" refers to no object"));
  EXPECT_EQ(infoLines("0"), 1u);
}

// ---------------------------------------------------------------- SortMyWayOrn

struct SortScene {
  GameObject* holder;
  GameObject* receiver;
  SortMyWayOrn* sorter;
};

// The holder is created inactive and switched on after fromThis is set, so that nothing the sorter
// does on activation can meet an empty reference. The receiver bears the name the sorter looks for
// when NameOfParent is left alone.
SortScene sortScene(World& world, const std::vector<std::string>& names) {
  GameObject& receiver = world.create("RANDOMT");
  GameObject& holder = world.create("Holder", nullptr, false);
  for (const std::string& n : names) world.create(n, &holder);
  auto& s = holder.addComponent<SortMyWayOrn>();
  s.fromThis = holder.ref();
  holder.setActive(true);
  return {&holder, &receiver, &s};
}

TEST_F(SceneUtilitiesTest, SortMovesChildrenByTheirFirstThreeCharacters) {
  SortScene s = sortScene(t.world(), {"Tree_b", "Rock", "Tree_a", "Bush"});
  t.app->frame(kDt);
  EXPECT_EQ(s.sorter->total_length, 4);
  EXPECT_EQ(infoLines("4"), 1u);
  run(1);
  EXPECT_EQ(s.sorter->array1, (std::vector<std::string>{"Tree_b", "Rock", "Tree_a", "Bush"}));
  // array2 holds the codes of the first characters and array4 those of the third, both in child
  // order: "Rock" gives 'R' and 'c'.
  EXPECT_EQ(s.sorter->array2, (std::vector<int>{'T', 'R', 'T', 'B'}));
  EXPECT_EQ(s.sorter->array4, (std::vector<int>{'e', 'c', 'e', 's'}));
  // One frame, 64 and now 250 make 315 frames, or 4.92 s. The 13 frames after that reach 5.125 s
  // and cross the 5 s mark.
  run(3.9);
  EXPECT_EQ(s.receiver->childCount(), 0u);  // not before 5 s
  run(0.2);
  // Only three characters count: Tree_b and Tree_a keep their order.
  EXPECT_EQ(childNames(*s.receiver), (std::vector<std::string>{"Bush", "Rock", "Tree_b", "Tree_a"}));
  EXPECT_EQ(s.holder->childCount(), 0u);
}

// A name moves when it has at least three characters and its first three lie in 60 to 124. "ab"
// and "Ca" are too short; "7up" fails on '7', which is 55. Those left behind keep their order in
// the holder.
TEST_F(SceneUtilitiesTest, SortNeverMovesNamesWithCharactersOutOfRangeOrTooShort) {
  SortScene s = sortScene(t.world(), {"7up", "Zed", "ab", "a-b", "Cab", "Ca", "x y", "A.b", "{ab", "|ab"});
  run(5.1);
  // '{' is 123 and in range; '|' 124 too; digits, hyphens, spaces and points are not.
  EXPECT_EQ(childNames(*s.receiver), (std::vector<std::string>{"Cab", "Zed", "{ab", "|ab"}));
  EXPECT_EQ(childNames(*s.holder), (std::vector<std::string>{"7up", "ab", "a-b", "Ca", "x y", "A.b"}));
}

TEST_F(SceneUtilitiesTest, SortAppendsAfterTheReceiversOwnChildrenAndKeepsWorldPoses) {
  SortScene s = sortScene(t.world(), {"Oak", "Elm"});
  t.world().create("Sign", s.receiver);
  // The receiver stands off the origin so that the two kinds of pose differ: had Elm kept its
  // local position, it would end at 13, 4, 5.
  s.receiver->setPosition({10, 0, 0});
  s.holder->child(1)->setPosition({3, 4, 5});
  run(5.1);
  EXPECT_EQ(childNames(*s.receiver), (std::vector<std::string>{"Sign", "Elm", "Oak"}));
  EXPECT_EQ(s.receiver->child(1)->position(), (Vec3{3, 4, 5}));
}

// Moving a child to the parent it already has puts it at the end. "7th" cannot move, so it comes
// first and the sorted ones line up behind it.
TEST_F(SceneUtilitiesTest, SortIntoItsOwnObjectReordersInPlace) {
  SortScene s = sortScene(t.world(), {"Pine", "7th", "Ash", "Fir"});
  s.sorter->NameOfParent = "Holder";
  run(5.1);
  EXPECT_EQ(childNames(*s.holder), (std::vector<std::string>{"7th", "Ash", "Fir", "Pine"}));
}

TEST_F(SceneUtilitiesTest, SortOfManyChildrenIsAStableSortOfTheirNamePrefixes) {
  // A fixed seed gives the same 200 names on every run.
  std::mt19937 gen(7);
  // '<' is 60 and '|' is 124, the two ends of the range; '0', '-' and the space fall below it.
  const std::string letters = "ABCabc_<|0- ";
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) {
    std::string n;
    const int len = 2 + static_cast<int>(gen() % 4);
    for (int k = 0; k < len; ++k) n += letters[gen() % letters.size()];
    // A two-letter name gets '#', which is 35, as its third character, so it stays behind despite
    // its length.
    names.push_back(n + "#" + std::to_string(i));  // the suffix tells equal prefixes apart
  }
  SortScene s = sortScene(t.world(), names);
  run(5.1);
  auto movable = [](const std::string& n) {
    return n.size() >= 3 && std::all_of(n.begin(), n.begin() + 3, [](char c) { return c >= 60 && c <= 124; });
  };
  std::vector<std::string> moved, stayed;
  for (const std::string& n : names) (movable(n) ? moved : stayed).push_back(n);
  std::stable_sort(moved.begin(), moved.end(),
                   [](const std::string& a, const std::string& b) { return a.compare(0, 3, b, 0, 3) < 0; });
  // Guards the comparison: with few names on either side it would prove little.
  ASSERT_GT(moved.size(), 20u);
  ASSERT_GT(stayed.size(), 20u);
  EXPECT_EQ(childNames(*s.receiver), moved);
  EXPECT_EQ(childNames(*s.holder), stayed);
}

TEST_F(SceneUtilitiesTest, SortWithoutItsReceiverMovesNothingAndSaysSo) {
  SortScene s = sortScene(t.world(), {"Oak", "Elm"});
  s.receiver->setActive(false);  // found by name only while active
  run(5.1);
  EXPECT_EQ(childNames(*s.holder), (std::vector<std::string>{"Oak", "Elm"}));
  EXPECT_TRUE(t.logged(LogLevel::Error, "no active object named \"RANDOMT\""));
}

TEST_F(SceneUtilitiesTest, SortReadsAnotherObjectsChildrenAndSkipsOnesDestroyedMeanwhile) {
  GameObject& receiver = t.world().create("RANDOMT");
  GameObject& source = t.world().create("Source");
  for (const char* n : {"Mud", "Bog", "Fen"}) t.world().create(n, &source);
  GameObject& holder = t.world().create("Holder", nullptr, false);
  // The number of children to take comes from the holder, not from the source: two slots cover Mud
  // and Bog, and Fen is left out.
  for (int i = 0; i < 2; ++i) t.world().create("Slot" + std::to_string(i), &holder);  // two positions
  auto& sorter = holder.addComponent<SortMyWayOrn>();
  sorter.fromThis = source.ref();
  holder.setActive(true);
  run(1);
  t.world().destroy(*source.child(0));  // Mud goes before the move
  // Mud's place is not filled by the next child, so Bog moves alone.
  run(4.1);
  EXPECT_EQ(childNames(receiver), (std::vector<std::string>{"Bog"}));
  EXPECT_EQ(childNames(source), (std::vector<std::string>{"Fen"}));  // beyond the holder's count
}

TEST_F(SceneUtilitiesTest, SortFromAnObjectWithTooFewChildrenSortsWhatThereIs) {
  GameObject& receiver = t.world().create("RANDOMT");
  GameObject& source = t.world().create("Source");
  t.world().create("Yew", &source);
  GameObject& holder = t.world().create("Holder", nullptr, false);
  // Three slots ask for three children where the source has one; the shortage is logged and Yew
  // still moves.
  for (int i = 0; i < 3; ++i) t.world().create("Slot" + std::to_string(i), &holder);
  auto& sorter = holder.addComponent<SortMyWayOrn>();
  sorter.fromThis = source.ref();
  holder.setActive(true);
  run(5.1);
  EXPECT_EQ(childNames(receiver), (std::vector<std::string>{"Yew"}));
  EXPECT_TRUE(t.logged(LogLevel::Error, "has 1 children, fewer than the 3 to sort"));
}

}  // namespace
}  // namespace mr
