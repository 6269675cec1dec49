// Object lifecycle, the frame order, handles and find.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/registry.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

// Where probes write. It is null outside a test, and a probe then notes nothing.
std::vector<std::string>* gJournal = nullptr;
std::string gNextLabel = "p";  // the label a new probe takes, so that its awake is already labelled

// Writes every hook it receives to the journal as "label:hook", so that a test can compare the
// whole order across objects at once.
struct Probe : Component {
  std::string label = gNextLabel;
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  void note(const char* what) {
    if (gJournal) gJournal->push_back(label + ":" + what);
  }
  void Ping() { note("ping"); }
  static void describe(TypeBuilder<Probe>& t) {
    t.field("label", &Probe::label).method("Ping", &Probe::Ping);
  }
};

// The journal is declared after the app and so is destroyed before it. TearDown clears the global
// pointer first, so that probes still alive when the app goes do not write into a dead vector.
struct EngineTest : ::testing::Test {
  test::TestApp t{[](TypeRegistry& r) { r.add<Probe>("Probe"); }};
  std::vector<std::string> journal;
  void SetUp() override { gJournal = &journal; }
  void TearDown() override { gJournal = nullptr; }
  Probe& probe(GameObject& o, std::string label) {
    // Has to be set before the component is added: on an active object awake runs inside
    // addComponent, too early for a label assigned to the returned probe.
    gNextLabel = std::move(label);
    return o.addComponent<Probe>();
  }
};

TEST_F(EngineTest, HooksRunInFrameOrder) {
  GameObject& o = t.world().create("A");
  probe(o, "a");  // attached to an active object: awake and enable at once
  EXPECT_EQ(journal, (std::vector<std::string>{"a:awake", "a:enable"}));
  // The first frame gives start and then update, the second only update.
  t.frames(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:awake", "a:enable", "a:start", "a:update", "a:update"}));
  journal.clear();
  o.setActive(false);
  t.frames(1);
  o.setActive(true);
  t.frames(1);
  // The frame spent inactive adds nothing, and coming back brings enable but no second awake or
  // start.
  EXPECT_EQ(journal, (std::vector<std::string>{"a:disable", "a:enable", "a:update"}));
}

// The child is switched on itself but sits under an inactive parent, so it counts as inactive and
// gets no hooks. Activating the parent is enough to wake it, and all four hooks then arrive in
// order by the end of the next frame.
TEST_F(EngineTest, InactiveObjectAwakesOnlyWhenFirstActivated) {
  GameObject& parent = t.world().create("Parent", nullptr, false);
  GameObject& child = t.world().create("Child", &parent);
  probe(child, "c");
  t.frames(3);
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  parent.setActive(true);
  t.frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"c:awake", "c:enable", "c:start", "c:update"}));
}

TEST_F(EngineTest, DisabledComponentSkipsUpdatesButKeepsItsStart) {
  GameObject& o = t.world().create("A");
  Probe& p = probe(o, "a");
  // Disabled before its first frame, so start has not run yet. It stays owed through the two idle
  // frames and comes right before the first update once the component is enabled again.
  p.setEnabled(false);
  t.frames(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:awake", "a:enable", "a:disable"}));
  journal.clear();
  p.setEnabled(true);
  t.frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"a:enable", "a:start", "a:update"}));
}

// Destroying the parent takes the child and its component along. The frame in which they go still
// runs in full, which is why b:update comes before b:disable and b:destroy.
TEST_F(EngineTest, DestroyedObjectGoesAtEndOfFrameAndHandlesReadEmpty) {
  GameObject& o = t.world().create("A");
  GameObject& child = t.world().create("B", &o);
  Probe& p = probe(child, "b");
  ObjectRef ref = o.ref();
  ObjectRef childRef = child.ref();
  Ref<Probe> pref(&p);
  t.frames(1);
  journal.clear();
  t.world().destroy(o);
  EXPECT_TRUE(ref);  // still there until the frame ends
  t.frames(1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(pref);
  EXPECT_EQ(journal, (std::vector<std::string>{"b:update", "b:disable", "b:destroy"}));
  // Going through an empty handle throws instead of reading a destroyed object, so game code that
  // forgets to check gets an exception the engine can log.
  EXPECT_THROW((void)ref->name(), MissingObject);
  // A new object may take the slot; the old handle must not see it.
  GameObject& fresh = t.world().create("C");
  EXPECT_FALSE(ref);
  EXPECT_NE(fresh.ref(), ref);
}

// Counts in after the updates that got past the empty handle, which stays at 0 as long as the
// access throws.
struct UsesMissing : Component {
  ObjectRef target;
  int after = 0;
  void update() override {
    target->setActive(false);  // target is empty: throws, the frame goes on
    ++after;
  }
};

TEST_F(EngineTest, MissingObjectInGameCodeIsLoggedNotFatal) {
  GameObject& o = t.world().create("Holder");
  auto& u = o.addComponent<UsesMissing>();
  probe(t.world().create("Other"), "o");
  t.frames(2);
  EXPECT_EQ(u.after, 0);
  EXPECT_TRUE(t.logged(LogLevel::Error, "missing object"));
  // Both frames reached the other object, although the holder's update failed in each of them.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "o:update"), 2);
}

// Walks one scene through changes of activity, name, tag and life, asking again after each, so
// that a lookup still answering from an older state is caught.
TEST_F(EngineTest, FindSeesActiveObjectsInSceneOrder) {
  GameObject& first = t.world().create("Twin");
  GameObject& second = t.world().create("Twin");
  GameObject& box = t.world().create("Box");
  GameObject& inner = t.world().create("Twin", &box);
  second.setTag("Player");
  EXPECT_EQ(t.world().find("Twin"), &first);
  first.setActive(false);
  EXPECT_EQ(t.world().find("Twin"), &second);
  EXPECT_EQ(t.world().find("Box/Twin"), &inner);
  // A leading slash limits the search to root objects: the first twin is inactive and the third
  // sits in Box, which leaves the second.
  EXPECT_EQ(t.world().find("/Twin"), &second);
  EXPECT_EQ(t.world().findIncludingInactive("Twin"), &first);
  EXPECT_EQ(t.world().findWithTag("Player"), &second);
  box.setActive(false);
  EXPECT_EQ(t.world().find("Box/Twin"), nullptr);
  second.setName("Renamed");
  // All three twins are out by now: one is inactive, one is renamed, and one is under the inactive
  // Box.
  EXPECT_EQ(t.world().find("Twin"), nullptr);
  EXPECT_EQ(t.world().find("Renamed"), &second);
  second.setTag("Untagged");
  EXPECT_EQ(t.world().findWithTag("Player"), nullptr);
  t.world().destroy(second);
  t.frames(1);
  EXPECT_EQ(t.world().find("Renamed"), nullptr);
}

// Removes 199 of 200 objects sharing one name at a single frame end and keeps the one created
// last, so the lookup has to get past every removed one to reach it.
TEST_F(EngineTest, FindStaysCorrectThroughManyDestroys) {
  std::vector<ObjectRef> refs;
  for (int i = 0; i < 200; ++i) refs.push_back(t.world().create("Same").ref());
  for (int i = 0; i < 199; ++i) t.world().destroy(refs[static_cast<std::size_t>(i)]);
  t.frames(1);
  EXPECT_EQ(t.world().find("Same"), refs.back().get());
  EXPECT_EQ(t.world().objectCount(), 1u);
}

// A reference to an object inside the copied tree moves to its counterpart, so the copied root
// points at the copied Arm. A reference leading out of the tree, as from Arm to Outside, keeps its
// target.
TEST_F(EngineTest, InstantiateCopiesFieldsAndPointsInnerReferencesAtTheCopy) {
  struct Linker : Component {
    ObjectRef other;
    float speed = 0;
    static void describe(TypeBuilder<Linker>& b) {
      b.field("other", &Linker::other).field("speed", &Linker::speed);
    }
  };
  // Linker exists only in this test, so it needs an app of its own whose registry knows the type
  // and its fields.
  test::TestApp local{[](TypeRegistry& r) { r.add<Linker>("Linker"); }};
  GameObject& root = local.world().create("Tmpl");
  GameObject& arm = local.world().create("Arm", &root);
  GameObject& outside = local.world().create("Outside");
  auto& l1 = root.addComponent<Linker>();
  l1.other = arm.ref();
  l1.speed = 3;
  auto& l2 = arm.addComponent<Linker>();
  l2.other = outside.ref();
  root.setLocalPosition({1, 2, 3});
  GameObject& copy = local.world().instantiate(root);
  auto* c1 = copy.getComponent<Linker>();
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1->speed, 3);
  EXPECT_EQ(c1->other.get(), copy.findChild("Arm"));
  EXPECT_EQ(copy.findChild("Arm")->getComponent<Linker>()->other.get(), &outside);
  EXPECT_EQ(copy.position(), (Vec3{1, 2, 3}));
}

// A call by name reports failure through its result and an error in the log that names the class
// and the method, both for an argument of the wrong kind and for an unknown name. It does not
// throw.
TEST_F(EngineTest, MethodsByNameCheckTheirArguments) {
  struct Takes : Component {
    int got = 0;
    std::string text;
    void SetLevel(int n) { got = n; }
    void Say(std::string s) { text = std::move(s); }
    static void describe(TypeBuilder<Takes>& b) {
      b.method("SetLevel", &Takes::SetLevel).method("Say", &Takes::Say);
    }
  };
  test::TestApp local{[](TypeRegistry& r) { r.add<Takes>("Takes"); }};
  auto& c = local.world().create("T").addComponent<Takes>();
  EXPECT_TRUE(c.call("SetLevel", Value(7)));
  EXPECT_EQ(c.got, 7);
  EXPECT_FALSE(c.call("SetLevel", Value("seven")));
  EXPECT_TRUE(local.logged(LogLevel::Error, "Takes.SetLevel: expected a whole number"));
  EXPECT_TRUE(c.call("Say", Value("hi")));
  EXPECT_EQ(c.text, "hi");
  EXPECT_FALSE(c.call("Shout"));
  EXPECT_TRUE(local.logged(LogLevel::Error, "Takes has no method \"Shout\""));
}

TEST_F(EngineTest, SharedStateBelongsToTheApp) {
  struct Shared {
    int level = 1;
  };
  t.app->shared<Shared>().level = 7;
  // The newest app is the current one: here that is still the fixture's, and after the next line
  // it is the second.
  EXPECT_EQ(App::current().shared<Shared>().level, 7);
  test::TestApp second;
  EXPECT_EQ(App::current().shared<Shared>().level, 1);  // a new app starts from initial values
}

}  // namespace
}  // namespace mr

namespace mr {
namespace {

// A facility that, going away, looks for another one (as the player input unhooks itself from the
// UI input): it finds it still there or finds nothing, in either order of creation.
struct FirstFacility : Facility {};
// Does its lookup in its destructor, while the app is taking its facilities down. The answer goes
// out through a pointer, since the object itself is gone by the time the test can look.
struct LooksOnTheWayOut : Facility {
  App* app = nullptr;
  bool* sawFirst = nullptr;
  ~LooksOnTheWayOut() override { *sawFirst = app->facility<FirstFacility>() != nullptr; }
};

TEST(AppFacilities, AFacilityGoingAwayNeverFindsADestroyedOne) {
  for (bool lookerFirst : {false, true}) {
    // Lives outside the inner block because the looker writes to it when the app is destroyed at
    // the end of that block. The registry is declared before the app there, so it outlives it.
    bool sawFirst = false;
    {
      TypeRegistry types;
      App app(types, AppConfig{});
      // The pointers are filled in before the move, as the unique_ptr is empty once the app has
      // taken it.
      auto looker = std::make_unique<LooksOnTheWayOut>();
      looker->app = &app;
      looker->sawFirst = &sawFirst;
      if (lookerFirst) app.addFacility(std::move(looker));
      app.addFacility(std::make_unique<FirstFacility>());
      if (!lookerFirst) app.addFacility(std::move(looker));
    }
    // Made after the first, it goes before it and still sees it; made before, it goes after and
    // sees nothing (AddressSanitizer would catch a read of the destroyed one).
    EXPECT_EQ(sawFirst, !lookerFirst);
  }
}

}  // namespace
}  // namespace mr
