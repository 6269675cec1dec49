// Finding by name and tag after many objects sharing a tag were destroyed: the index drops long
// lists' dead entries in batches, and an object added meanwhile must not look at the dead ones.
// (The address-sanitizer build catches a read of a destroyed object here.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_app.h"

namespace mr {
namespace {

TEST(NameIndexTest, ObjectsAddedAfterTheTailOfALongTagListWasDestroyedAreFoundInOrder) {
  test::TestApp t;
  std::vector<GameObject*> crowd;
  for (int i = 0; i < 40; ++i) {
    GameObject& o = t.world().create("Crowd" + std::to_string(i));
    o.setTag("Extra");
    crowd.push_back(&o);
  }
  // The last quarter goes: too few to compact the list, so its tail is dead entries.
  for (std::size_t i = 30; i < crowd.size(); ++i) t.world().destroyNow(*crowd[i]);
  crowd.resize(30);
  GameObject& late = t.world().create("Late");
  late.setTag("Extra");
  GameObject& later = t.world().create("Later");
  later.setTag("Extra");
  crowd.push_back(&late);
  crowd.push_back(&later);
  EXPECT_EQ(t.world().findAllWithTag("Extra"), crowd);
  EXPECT_EQ(t.world().find("Late"), &late);
}

}  // namespace
}  // namespace mr
