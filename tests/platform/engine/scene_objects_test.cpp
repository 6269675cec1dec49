// Reaching a required component: the object's own component comes back; a missing one throws
// MissingObject with a message that says where the object came from and what it lacks, in the
// words the caller chose (scene authors and fault scripts read these texts).
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/scene_objects.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

struct Lamp : Component {};
struct Bell : Component {};

struct SceneObjectsTest : ::testing::Test {
  test::TestApp t{[](TypeRegistry& r) {
    r.add<Lamp>("Lamp");
    r.add<Bell>("Bell");
  }};
};

TEST_F(SceneObjectsTest, RequireComponentReturnsTheObjectsOwnComponent) {
  GameObject& o = t.world().create("Post");
  Lamp& lamp = o.addComponent<Lamp>();
  EXPECT_EQ(&requireComponent<Lamp>(o, "lamp"), &lamp);
  EXPECT_EQ(&requireComponent<Lamp>(o, "lamp", {.field = "Street.post", .bracketed = true}), &lamp);
}

TEST_F(SceneObjectsTest, AMissingComponentIsNamedWithWhereTheObjectCameFrom) {
  GameObject& o = t.world().create("Post");
  o.addComponent<Lamp>();
  struct Case {
    ComponentOf of;
    const char* message;
  };
  const Case cases[] = {
      {{}, "\"Post\" has no bell"},
      {{.field = "Street.post"}, "Street.post \"Post\" has no bell"},
      {{.field = "Street.posts[2]", .bracketed = true}, "Street.posts[2] (\"Post\") has no bell"},
      {{.field = "STREET:", .verb = "carries no"}, "STREET: \"Post\" carries no bell"},
      {{.verb = "carries no"}, "\"Post\" carries no bell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      requireComponent<Bell>(o, "bell", c.of);
      ADD_FAILURE() << "no MissingObject thrown";
    } catch (const MissingObject& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST_F(SceneObjectsTest, AListIndexPastItsEndIsNamedWithTheListsLength) {
  EXPECT_NO_THROW(requireIndex(3, 2, "Street", "posts"));
  for (long long index : {3LL, -1LL}) {
    try {
      requireIndex(3, index, "Street", "posts");
      ADD_FAILURE() << "no MissingObject thrown for " << index;
    } catch (const MissingObject& e) {
      EXPECT_EQ(std::string(e.what()),
                "Street.posts has no element " + std::to_string(index) + " (it has 3)");
    }
  }
}

}  // namespace
}  // namespace mr
