/*
 * Pins down angle and pose conventions, first on bare quaternions and vectors, then on objects in
 * a TestApp world. Vectors are compared axis by axis within a small tolerance. Each transform test
 * is one running sequence: a later check starts from the pose the earlier steps left, so adding or
 * reordering a move changes the numbers after it.
 */
#include "platform/math/math.h"

#include <gtest/gtest.h>

#include "tests/support/test_app.h"

namespace mr {
namespace {

void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, EulerAnglesComeBackInZeroTo360) {
  struct Case {
    Vec3 in, out;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{0, -90, 0}, {0, 270, 0}},
      {{1.12f, 142, -0.1f}, {1.12f, 142, 359.9f}},
      {{-4.5f, -90, 0}, {355.5f, 270, 0}},
      {{30, 45, 60}, {30, 45, 60}},
      {{0, 720 + 10, 0}, {0, 10, 0}},
      {{-4.615f, -25.408f, 1.641f}, {355.385f, 334.592f, 1.641f}},
  };
  for (const Case& c : cases) {
    Vec3 e = Quat::euler(c.in).toEuler();
    expectNear(e, c.out, 2e-3f);
    // The tolerance alone would let -0.001 pass for 0, so the half-open range is checked on its
    // own.
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
    }
  }
}

TEST(MathTest, EulerOrderIsZThenXThenY) {
  // Yaw 90 then pitch: the forward axis turns to +x, then pitches down.
  Vec3 f = Quat::euler({0, 90, 0}) * Vec3::forward();
  expectNear(f, {1, 0, 0});
  Vec3 g = Quat::euler({90, 0, 0}) * Vec3::forward();
  expectNear(g, {0, -1, 0});
  // Roll takes right to +y, which yaw leaves alone; yaw first would give (0, 0, -1), and roll
  // would keep it there.
  Vec3 r = Quat::euler({0, 90, 90}) * Vec3::right();  // roll first, then yaw
  expectNear(r, {0, 1, 0});
}

TEST(MathTest, AnglesWrapAndDiffer) {
  EXPECT_FLOAT_EQ(wrapDegrees(-1080), 0);
  EXPECT_FLOAT_EQ(wrapDegrees(-90), 270);
  EXPECT_FLOAT_EQ(wrapDegrees(360), 0);
  // The signed shorter way from the first angle to the second: 10 - 350 = -340, plus a full turn
  // is 20.
  EXPECT_FLOAT_EQ(deltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(deltaAngle(10, 350), -20);
  EXPECT_NEAR(angleBetween(Quat::euler({0, 10, 0}), Quat::euler({0, 40, 0})), 30, 1e-3);
}

TEST(TransformTest, WorldAndLocalFollowTheParent) {
  test::TestApp t;
  GameObject& parent = t.world().create("P");
  parent.setLocalPosition({10, 0, 0});
  parent.setLocalEulerAngles({0, 90, 0});
  parent.setLocalScale({2, 2, 2});
  GameObject& child = t.world().create("C", &parent);
  child.setLocalPosition({0, 0, 1});
  // Scale, then rotate, then move: (0, 0, 1) becomes (0, 0, 2), then (2, 0, 0), then (12, 0, 0).
  expectNear(child.position(), {12, 0, 0});
  expectNear(child.eulerAngles(), {0, 90, 0});
  child.setPosition({10, 4, 0});
  expectNear(child.localPosition(), {0, 2, 0});
  // Re-parenting keeps the world pose.
  child.setParent(nullptr);
  expectNear(child.position(), {10, 4, 0});
  expectNear(child.localScale(), {2, 2, 2});
  child.setParent(&parent);
  expectNear(child.localPosition(), {0, 2, 0});
  expectNear(child.localScale(), {1, 1, 1});
  // A collapsed parent (scale 0) must not produce NaNs when a child is placed.
  parent.setLocalScale({0, 0, 0});
  child.setPosition({1, 1, 1});
  EXPECT_FALSE(std::isnan(child.localPosition().x));
}

TEST(TransformTest, TranslateRotateAndLookAt) {
  test::TestApp t;
  GameObject& o = t.world().create("O");
  o.setLocalEulerAngles({0, 90, 0});
  o.translate({0, 0, 2});  // along its own forward, now +x
  expectNear(o.position(), {2, 0, 0});
  o.translate({0, 0, 2}, Space::World);
  expectNear(o.position(), {2, 0, 2});
  o.rotate({0, 90, 0});
  expectNear(o.eulerAngles(), {0, 180, 0});
  o.lookAt({2, 0, 10});
  expectNear(o.forward(), {0, 0, 1});
  std::uint64_t v = o.transformVersion();
  // Scale alone must raise the version too, though position and rotation stay put.
  o.setLocalScale({1, 2, 1});
  EXPECT_GT(o.transformVersion(), v);
}

}  // namespace
}  // namespace mr
