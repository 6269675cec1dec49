// Destroying one component: it goes at the end of the frame with its hooks, calls and handles,
// and the object and its other components stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_app.h"

namespace mr {
namespace {

struct Noted : Component {
  std::vector<std::string>* journal = nullptr;
  std::string label;
  void update() override { note("update"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  void Ping() { note("ping"); }
  void note(const char* what) {
    if (journal) journal->push_back(label + ":" + what);
  }
  static void describe(TypeBuilder<Noted>& t) { t.method("Ping", &Noted::Ping); }
};

struct ComponentDestroyTest : ::testing::Test {
  test::TestApp t{[](TypeRegistry& r) { r.add<Noted>("Noted"); }};
  std::vector<std::string> journal;
  Noted& noted(GameObject& o, std::string label) {
    Noted& n = o.addComponent<Noted>();
    n.journal = &journal;
    n.label = std::move(label);
    return n;
  }
};

TEST_F(ComponentDestroyTest, GoesAtEndOfFrameAndLeavesTheRest) {
  GameObject& o = t.world().create("A");
  Noted& a = noted(o, "a");
  noted(o, "b");
  Ref<Noted> ref(&a);
  a.callLater("Ping", 0.5);
  t.frames(1);
  journal.clear();
  t.world().destroy(a);
  t.world().destroy(a);  // twice is once
  EXPECT_TRUE(ref);      // still there until the frame ends
  t.frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:update", "b:update", "a:disable", "a:destroy"}));
  EXPECT_FALSE(ref);
  EXPECT_TRUE(o.ref());
  ASSERT_EQ(o.components().size(), 1u);
  EXPECT_EQ(o.getComponent<Noted>()->label, "b");
  journal.clear();
  t.seconds(1);  // its delayed call died with it; the other one goes on
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:ping"), 0);
  EXPECT_GT(std::count(journal.begin(), journal.end(), "b:update"), 0);
}

TEST_F(ComponentDestroyTest, OnInactiveObjectNeverAwokenHasNoHooks) {
  GameObject& o = t.world().create("A", nullptr, false);
  Noted& a = noted(o, "a");
  t.world().destroy(a);
  t.frames(1);
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(o.components().empty());
  o.setActive(true);
  t.frames(1);
  EXPECT_TRUE(journal.empty());
}

TEST_F(ComponentDestroyTest, WithItsObjectInTheSameFrame) {
  GameObject& o = t.world().create("A");
  ObjectRef ref = o.ref();
  Noted& a = noted(o, "a");
  t.frames(1);
  journal.clear();
  t.world().destroy(a);
  t.world().destroy(o);
  t.frames(1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:destroy"), 1);
  EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace mr
