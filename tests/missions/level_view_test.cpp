// The minimap points the way (the vehicle's icon and heading, the stage's goal icon), and the cameras
// of the cut-scenes and the result dialogs look at the level where it is played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "missions/level_view.h"
#include "platform/anim/camera.h"
#include "platform/anim/renderer.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "tests/missions/gameplay_fixture.h"

namespace mr::test {
namespace {

Vec2 iconAt(GameplayScene& s, const std::string& name) {
  return s.component<AnchoredRect>(name).anchoredPosition;
}

// The angle in degrees between a map vector (y north) and a world one (x, z).
float angleBetween(Vec2 map, float dx, float dz) {
  const float a = std::atan2(map.y, map.x), b = std::atan2(dz, dx);
  float d = std::abs(a - b) * 180.0f / 3.14159265f;
  return d > 180 ? 360 - d : d;
}

TEST(Minimap, TheVehiclesIconMovesWithItAndTheGoalsIconLiesTheWayToTheGoal) {
  GameplayScene s(1);
  s.frames(2);
  GameObject& goal = s.object("wining");
  ASSERT_TRUE(s.object("MapIcon1").activeSelf());
  auto goalFromIcons = [&] {
    const Vec2 me = iconAt(s, "MapPlayer"), target = iconAt(s, "MapIcon1");
    return Vec2{target.x - me.x, target.y - me.y};
  };
  Vec3 car = s.car().position();
  EXPECT_LT(angleBetween(goalFromIcons(), goal.position().x - car.x, goal.position().z - car.z), 2.0f);

  // Forty metres west and the vehicle's icon goes left, the goal's stays.
  const Vec2 before = iconAt(s, "MapPlayer"), target = iconAt(s, "MapIcon1");
  s.car().setPosition({car.x - 40, car.y, car.z});
  s.frames(1);
  EXPECT_LT(iconAt(s, "MapPlayer").x, before.x - 5);
  EXPECT_NEAR(iconAt(s, "MapPlayer").y, before.y, 0.5f);
  EXPECT_EQ(iconAt(s, "MapIcon1"), target);
  car = s.car().position();
  EXPECT_LT(angleBetween(goalFromIcons(), goal.position().x - car.x, goal.position().z - car.z), 2.0f);

  // Facing east, the heading mark stands to the right of the vehicle's icon; facing south, below.
  s.car().setEulerAngles({0, 90, 0});
  s.frames(1);
  EXPECT_GT(iconAt(s, "MapHeading").x, iconAt(s, "MapPlayer").x + 10);
  s.car().setEulerAngles({0, 180, 0});
  s.frames(1);
  EXPECT_LT(iconAt(s, "MapHeading").y, iconAt(s, "MapPlayer").y - 10);

  // Far off the frame, the vehicle's icon stays on the map (which follows it there).
  s.car().setPosition({car.x + 5000, car.y, car.z});
  s.frames(1);
  const auto& map = s.component<AnchoredRect>("map");
  EXPECT_LE(std::abs(iconAt(s, "MapPlayer").x), map.size.x / 2);
}

TEST(Minimap, EachStageOfAStagedLevelPointsAtItsOwnStop) {
  GameplayScene s(8);
  s.frames(2);
  const char* stops[] = {"Collider1", "Collider4", "Collider8"};
  GameObject& level = s.object("Level8");
  for (int stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stops[stage - 1]);
    s.gm().count = stage;  // set up: the stage the deliveries have reached
    s.frames(1);
    GameObject* stop = level.findChild(stops[stage - 1]);
    ASSERT_NE(stop, nullptr);
    const Vec3 car = s.car().position();
    const Vec2 me = iconAt(s, "MapPlayer"), target = iconAt(s, "MapIcon8");
    EXPECT_LT(angleBetween({target.x - me.x, target.y - me.y}, stop->position().x - car.x,
                           stop->position().z - car.z),
              2.0f);
  }
}

TEST(Minimap, TheBonusLevelsShowTheirGoalTooAndTheVehicleTheyAreDrivenIn) {
  const char* icons[] = {"map_player_bike", "map_player_ship", "map_player_cycle", "map_player",
                         "map_player"};
  for (int n = 11; n <= 15; ++n) {
    SCOPED_TRACE(n);
    GameplayScene s(n);
    s.frames(2);
    EXPECT_TRUE(s.object("MapIcon" + std::to_string(n)).activeInHierarchy());
    EXPECT_NE(levelGoal(s.world(), n, 1), nullptr);
    EXPECT_EQ(s.component<Sprite>("MapPlayer").sprite, icons[n - 11]);
  }
}

TEST(MapPlan, TheMapShowsRoadsTracksWaterQuaysSandAndBuildingsAndLeavesTheRestOut) {
  const struct {
    const char* material;
    std::optional<MapLayer> layer;
  } cases[] = {{"Road", MapLayer::Road},        {"Dirt", MapLayer::Track},    {"Water", MapLayer::Water},
               {"Quay", MapLayer::Paved},       {"Sand", MapLayer::Sand},     {"Wall", MapLayer::Building},
               {"WallRed", MapLayer::Building}, {"Barn", MapLayer::Building}, {"Grass", std::nullopt},
               {"RoadLine", std::nullopt},      {"Fence", std::nullopt},      {"Kerb", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(mapLayerOf(c.material), c.layer) << c.material;
}

// A box of the ground with one material.
GameObject& piece(World& world, GameObject* parent, const std::string& name, const std::string& material,
                  PrimitiveShape shape = PrimitiveShape::Box) {
  GameObject& o = world.create(name, parent);
  auto& mesh = o.addComponent<MeshRenderer>();
  mesh.shape = shape;
  Material m;
  m.name = material;
  mesh.setMaterial(m);
  return o;
}

TEST(MapPlan, EachBoxOfAMappedMaterialIsOnePieceSeenFromAboveInItsLayersOrder) {
  GameplayScene s(1);
  World& world = s.world();
  GameObject& ground = world.create("TestGround");
  ground.setLocalPosition({100, 0, 50});
  ground.setLocalEulerAngles({0, 90, 0});  // a group turned to face east
  GameObject& road = piece(world, &ground, "Lane", "Road");
  road.setLocalPosition({0, 0.03f, 10});  // 10 m ahead of the group: 10 m east of it
  road.setLocalScale({8, 0.04f, 60});
  GameObject& ramp = piece(world, &ground, "Ramp", "Road");
  ramp.setLocalPosition({-20, 5, 0});
  ramp.setLocalEulerAngles({30, 0, 0});  // pitched: shorter seen from above
  ramp.setLocalScale({9, 1, 40});
  piece(world, &ground, "Pond", "Water").setLocalScale({20, 0.05f, 10});
  piece(world, &ground, "Meadow", "Grass").setLocalScale({50, 1, 50});
  piece(world, &ground, "Tree", "Road", PrimitiveShape::Sphere);
  GameObject& off = piece(world, &ground, "Closed", "Road");
  off.setActive(false);
  s.frames(1);

  const std::vector<MapPiece> pieces = mapPieces(ground);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].layer, MapLayer::Water);  // under the roads, though later in the scene
  EXPECT_EQ(pieces[1].layer, MapLayer::Road);
  EXPECT_EQ(pieces[2].layer, MapLayer::Road);
  const MapPiece& lane = pieces[1];
  EXPECT_NEAR(lane.centre.x, 110, 1e-3);
  EXPECT_NEAR(lane.centre.y, 50, 1e-3);
  EXPECT_NEAR(lane.size.x, 8, 1e-3);   // across
  EXPECT_NEAR(lane.size.y, 60, 1e-3);  // along, which runs east
  // Its own x (across) points south on the ground: -90 degrees from east.
  EXPECT_NEAR(std::remainder(lane.angle + 90, 360.0f), 0, 1e-2);
  const MapPiece& slope = pieces[2];
  EXPECT_NEAR(slope.size.y, 40 * std::cos(30 * 3.14159265f / 180), 1e-2);
  EXPECT_NEAR(slope.centre.y, 50 + 20, 1e-3);  // 20 m to the group's left: north
}

// Whether a map point lies on a shape of the plan drawn in the given colour.
bool onShape(const ShapeList& plan, Vec2 p, const ListedShape& like) {
  for (const ListedShape& s : plan.shapes) {
    if (!(s.color == like.color)) continue;
    const float a = -s.angle * 3.14159265f / 180, dx = p.x - s.centre.x, dy = p.y - s.centre.y;
    const float u = dx * std::cos(a) - dy * std::sin(a), v = dx * std::sin(a) + dy * std::cos(a);
    if (std::abs(u) <= s.size.x / 2 && std::abs(v) <= s.size.y / 2) return true;
  }
  return false;
}

TEST(MapPlan, TheVehiclesIconSitsOnItsRoadAndTheGoalsOnItsOwnAsTheWorldsRoadsAreDrawn) {
  GameplayScene s(1);
  s.frames(2);
  const auto& plan = s.component<ShapeList>("MapPlan");
  const auto& map = s.component<Minimap>("map");
  const std::vector<MapPiece> pieces = mapPieces(s.object("World"));
  // The roads of the world are all there, drawn last, so nothing covers them; each road and track
  // with a dark edge under it.
  const auto roads =
      std::count_if(pieces.begin(), pieces.end(), [](auto& p) { return p.layer == MapLayer::Road; });
  const auto tracks =
      std::count_if(pieces.begin(), pieces.end(), [](auto& p) { return p.layer == MapLayer::Track; });
  EXPECT_GT(roads, 20);
  EXPECT_GT(tracks, 5);
  ASSERT_EQ(plan.shapes.size(), pieces.size() + static_cast<std::size_t>(roads + tracks));
  const ListedShape& road = plan.shapes.back();
  ASSERT_EQ(pieces.back().layer, MapLayer::Road);
  // A road piece is drawn where the icons place the same world point.
  const MapPiece& last = pieces.back();
  const Vec2 drawn = map.toMap({last.centre.x, 0, last.centre.y});
  EXPECT_NEAR(road.centre.x, drawn.x, 1e-3);
  EXPECT_NEAR(road.centre.y, drawn.y, 1e-3);

  EXPECT_TRUE(onShape(plan, iconAt(s, "MapPlayer"), road)) << "the start on Main Street";
  EXPECT_TRUE(onShape(plan, iconAt(s, "MapIcon1"), road)) << "the farm gate on the West Lane";
  // Off the roads (the middle of the block between Main Street and the West Lane): grass.
  EXPECT_FALSE(onShape(plan, map.toMap({-131, 0, 50}), road));
}

TEST(MapPlan, DrivenOffItsFrameTheMapFollowsTheVehicleAndComesBackWithIt) {
  GameplayScene s(1);
  s.frames(2);
  const auto& plan = s.component<ShapeList>("MapPlan");
  const auto& map = s.component<Minimap>("map");
  const auto& rect = s.component<AnchoredRect>("map");
  const Vec2 half{rect.size.x / 2 - map.border, rect.size.y / 2 - map.border};
  const Vec3 start = s.car().position();
  const Vec2 meAtStart = iconAt(s, "MapPlayer"), goalAtStart = iconAt(s, "MapIcon1");
  const ListedShape road = plan.shapes.back();
  // The nearest road of the world that the stage's frame leaves out.
  const std::vector<MapPiece> pieces = mapPieces(s.object("World"));
  const MapPiece* away = nullptr;
  float nearest = 1e9f;
  for (const MapPiece& p : pieces) {
    const Vec2 at = map.onPlan(p.centre.x, p.centre.y);
    if (p.layer != MapLayer::Road || (std::abs(at.x) < half.x + 20 && std::abs(at.y) < half.y + 20)) continue;
    const float d = std::hypot(p.centre.x - start.x, p.centre.y - start.z);
    if (d < nearest) nearest = d, away = &p;
  }
  ASSERT_NE(away, nullptr);

  // Set up: the van on that road.
  s.car().setPosition({away->centre.x, start.y, away->centre.y});
  s.frames(1);
  const Vec2 me = iconAt(s, "MapPlayer");
  // Inside the frame, clear of its edge, where the plan draws the same point, on its road.
  EXPECT_LE(std::abs(me.x), half.x - map.followMargin + 1e-3f);
  EXPECT_LE(std::abs(me.y), half.y - map.followMargin + 1e-3f);
  const Vec2 drawnAt = map.onPlan(away->centre.x, away->centre.y);
  EXPECT_NEAR(me.x, drawnAt.x, 1e-3);
  EXPECT_NEAR(me.y, drawnAt.y, 1e-3);
  EXPECT_TRUE(onShape(plan, me, road));
  // Every road laid again on the moved frame, the last one where the icons put its middle.
  ASSERT_EQ(plan.shapes.back().color, road.color);
  const Vec2 last = map.toMap({pieces.back().centre.x, 0, pieces.back().centre.y});
  const Vec2 lastDrawn = map.onPlan(pieces.back().centre.x, pieces.back().centre.y);
  EXPECT_NEAR(plan.shapes.back().centre.x, lastDrawn.x, 1e-3);
  EXPECT_NEAR(plan.shapes.back().centre.y, lastDrawn.y, 1e-3);
  EXPECT_TRUE(last == lastDrawn || std::abs(last.x) >= half.x - 1e-3f || std::abs(last.y) >= half.y - 1e-3f);
  // The goal's icon went the other way from the van's drive (or waits on the edge).
  const Vec2 goal = iconAt(s, "MapIcon1");
  const float drivenX = away->centre.x - start.x, drivenZ = away->centre.y - start.z;
  EXPECT_LT((goal.x - goalAtStart.x) * drivenX + (goal.y - goalAtStart.y) * drivenZ, 0);
  EXPECT_LE(std::abs(goal.x), half.x + 1e-3f);
  EXPECT_LE(std::abs(goal.y), half.y + 1e-3f);

  // Back at the start, the stage's own frame again.
  s.car().setPosition(start);
  s.frames(1);
  EXPECT_EQ(iconAt(s, "MapIcon1"), goalAtStart);
  EXPECT_NEAR(iconAt(s, "MapPlayer").x, meAtStart.x, 1e-3);
  EXPECT_NEAR(iconAt(s, "MapPlayer").y, meAtStart.y, 1e-3);
  EXPECT_EQ(plan.shapes.back(), road);
}

// The angle in degrees, seen from above, by which `point` stands right of the middle of `camera`'s view.
float rightOfMiddle(GameObject& camera, const Vec3& point) {
  const Vec3 f = camera.forward();
  const float toX = point.x - camera.position().x, toZ = point.z - camera.position().z;
  // Clockwise from the view's heading to the point's, as a player turning right sees it.
  float d = (std::atan2(toX, toZ) - std::atan2(f.x, f.z)) * 180.0f / 3.14159265f;
  while (d > 180) d -= 360;
  while (d < -180) d += 360;
  return d;
}

// How squarely `camera` looks at `point` (1: straight at it).
float facing(GameObject& camera, const Vec3& point) {
  Vec3 to{point.x - camera.position().x, point.y - camera.position().y, point.z - camera.position().z};
  const float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
  const Vec3 f = camera.forward();
  return (f.x * to.x + f.y * to.y + f.z * to.z) / length;
}

TEST(LevelCameras, TheCutSceneLooksAtTheVehicleAndTheWonLevelsDialogAtItsGoal) {
  GameplayScene s(1);
  s.frames(2);
  GameObject& result = s.object("ResultCamera");
  EXPECT_FALSE(result.getComponent<Camera>()->isOn());  // not while the level is played
  s.controller().ShowAnimation();
  s.frames(1);
  GameObject& cut = s.object("CameraLevel1");
  ASSERT_TRUE(cut.activeInHierarchy());
  EXPECT_GT(facing(cut, s.car().position()), 0.99f);
  EXPECT_LT(std::hypot(cut.position().x - s.car().position().x, cut.position().z - s.car().position().z),
            20.0f);

  s.controller().ShowLevelCompleteDialog();
  s.seconds(1.2);  // the dialog slides in
  ASSERT_TRUE(result.getComponent<Camera>()->isOn());
  // The goal stands right of the dialog, in view.
  const Vec3 goal = s.object("wining").position();
  EXPECT_NEAR(rightOfMiddle(result, goal), 38, 2);
  EXPECT_GT(facing(result, goal), 0.7f);
  EXPECT_LT(std::hypot(result.position().x - goal.x, result.position().z - goal.z), 25.0f);
}

TEST(LevelCameras, ALostLevelsDialogLooksAtWhereTheVehicleStopped) {
  GameplayScene s(5);
  s.frames(2);
  s.controller().ShowGameOverDialog();
  s.seconds(1.2);
  GameObject& result = s.object("ResultCamera");
  ASSERT_TRUE(result.getComponent<Camera>()->isOn());
  EXPECT_NEAR(rightOfMiddle(result, s.car().position()), 38, 2);
  EXPECT_GT(facing(result, s.car().position()), 0.7f);
}

}  // namespace
}  // namespace mr::test
