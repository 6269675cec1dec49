// Every level of the gameplay scene starts with the objects its rules look up, its own vehicle and
// a clock set from the level table.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/level_table.h"
#include "missions/level_view.h"
#include "platform/anim/camera.h"
#include "platform/log/log.h"
#include "platform/store/store.h"
#include "platform/ui/graphics.h"
#include "tests/missions/gameplay_fixture.h"

namespace mr::test {
namespace {

TEST(LevelContent, EveryLevelStartsWithTheObjectsItsTableNames) {
  for (int n = 1; n <= levels::kCount; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    GameplayScene scene(n);
    for (const LogLine& line : scene.app().log().lines())
      EXPECT_FALSE(line.level == LogLevel::Error && line.text.find("level " + std::to_string(n) + ":") == 0)
          << line.text;
    const float clock = scene.gm().f_Munites * 60 + scene.gm().f_Seconds;
    EXPECT_NEAR(clock, levels::limitSeconds(n), 1.0f);
    ASSERT_NE(scene.world().find("Level" + std::to_string(n)), nullptr);
    EXPECT_NE(scene.world().find(levels::level(n)->vehicle), nullptr) << levels::level(n)->vehicle;
    // Before the OK the panel shows the level's sentence once: one text under its title, not two
    // over each other.
    GameplayScene armed(n, false);
    GameObject* panel = armed.controller().panel.get();
    ASSERT_NE(panel, nullptr);
    std::vector<std::string> shown;
    for (std::size_t k = 0; k < panel->childCount(); ++k) {
      const GameObject* child = panel->child(k);
      const TextLabel* text = child ? child->getComponent<TextLabel>() : nullptr;
      if (child->activeSelf() && text && !text->text.empty()) shown.push_back(text->text);
    }
    EXPECT_EQ(shown,
              std::vector<std::string>{"Level " + std::to_string(n) + ": " + levels::level(n)->instruction});
  }
}

// A level starts with no other level's mission content in play: only its own level object is on
// (the staged levels switch an earlier level's object on themselves, stage by stage).
TEST(LevelContent, NoOtherLevelsContentIsInPlayWhenALevelStarts) {
  for (int n = 1; n <= levels::kCount; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    GameplayScene scene(n);
    scene.frames(1);
    scene.controller().okbtn();
    scene.frames(2);
    for (int other = 1; other <= levels::kCount; ++other) {
      GameObject* content = scene.world().findIncludingInactive("Level" + std::to_string(other));
      ASSERT_NE(content, nullptr) << other;
      EXPECT_EQ(content->activeInHierarchy(), other == n) << "Level" << other;
    }
  }
}

// Under the instruction panel the screen shows the level's own start: the camera in front is the
// panel's, standing by the level's vehicle where it starts, not at the dairy of level 1; with the
// OK it gives way to the play cameras.
TEST(LevelContent, TheInstructionPanelShowsTheLevelsOwnStart) {
  auto frontCamera = [](World& w) {
    const Camera* front = nullptr;
    std::vector<GameObject*> todo = w.roots();
    while (!todo.empty()) {
      GameObject* o = todo.back();
      todo.pop_back();
      if (const Camera* c = o->getComponent<Camera>(); c && c->isOn() && (!front || c->depth > front->depth))
        front = c;
      for (const ObjectRef& child : o->children())
        if (GameObject* k = child.get()) todo.push_back(k);
    }
    return front;
  };
  for (int n = 1; n <= levels::kCount; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    GameplayScene s(n, false);
    s.frames(2);
    const Camera* front = frontCamera(s.world());
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->object().name(), "PanelCamera");
    const GameObject* vehicle = levelVehicle(s.world(), n);
    ASSERT_NE(vehicle, nullptr);
    const Vec3 d = front->object().position() - vehicle->position();
    EXPECT_LT(length(d), 20) << "the panel's camera stands " << length(d) << " m from the level's vehicle";
    // and it looks at it
    const Vec3 f = front->object().forward();
    EXPECT_LT(dot(f, d), 0) << "it looks away from the vehicle";
    s.controller().okbtn();
    s.frames(2);
    const Camera* playing = frontCamera(s.world());
    ASSERT_NE(playing, nullptr);
    EXPECT_NE(playing->object().name(), "PanelCamera");
  }
}

TEST(LevelContent, AMissingObjectIsOneErrorNamingLevelAndObject) {
  GameplayScene scene(1, false);
  // The goal volume goes missing before the level starts.
  scene.world().destroy(scene.object("wining"));
  scene.frames(1);
  scene.controller().okbtn();
  scene.frames(1);
  int lines = 0;
  for (const LogLine& line : scene.app().log().lines())
    if (line.level == LogLevel::Error && line.text.find("level 1:") == 0) {
      ++lines;
      EXPECT_NE(line.text.find("\"wining\""), std::string::npos) << line.text;
    }
  EXPECT_EQ(lines, 1);
  // The level still runs.
  EXPECT_TRUE(scene.gm().b_IsTimeEnable);
}

TEST(LevelTable, LimitsStartPosesAndTimes) {
  EXPECT_EQ(levels::level(0), nullptr);
  EXPECT_EQ(levels::level(levels::kCount + 1), nullptr);
  EXPECT_FLOAT_EQ(levels::limitSeconds(5), 55);
  EXPECT_FLOAT_EQ(levels::limitSeconds(9), 125);
  ASSERT_NE(levels::level(9)->start, nullptr);
  ASSERT_NE(levels::level(6)->start, nullptr);
  EXPECT_EQ(levels::level(9)->start->position, levels::level(6)->start->position);
  EXPECT_EQ(levels::level(9)->start->rotation, levels::level(6)->start->rotation);
  EXPECT_EQ(levels::level(1)->start, nullptr);
  for (int n = 1; n <= levels::kCount; ++n) EXPECT_NE(std::string(levels::level(n)->instruction), "");
  EXPECT_EQ(levels::formatTime(65.34f), "1:05.3");
  EXPECT_EQ(levels::formatTime(0), "0:00.0");
  EXPECT_EQ(levels::bestTimeKey(12), "BEST_TIME_12");
}

}  // namespace
}  // namespace mr::test

namespace mr::test {
namespace {

std::string labelText(GameplayScene& s, const std::string& path) {
  GameObject* o = s.world().findIncludingInactive("LevelCompleteDialog");
  GameObject* label = o ? o->findChild(path) : nullptr;
  if (!label) return "<none>";
  auto* text = label->getComponent<TextLabel>();
  return text ? text->text : "<no label>";
}

TEST(BestTimes, AWinStoresTheTimeUsedAndShowsANewBestOnlyWhenItBeatsTheStoredOne) {
  GameplayScene s(3);
  s.seconds(12);
  s.controller().ShowLevelCompleteDialog();
  EXPECT_NEAR(s.app().store().getFloat("BEST_TIME_3"), 12.0f, 0.05f);
  EXPECT_EQ(labelText(s, "RunTime"), "Time 0:12.0");
  EXPECT_TRUE(s.object("NewBest").activeSelf());

  // A slower run keeps the stored best and shows no badge.
  GameplayScene slower(3);
  slower.app().store().setFloat("BEST_TIME_3", 5.0f);
  slower.seconds(8);
  slower.controller().ShowLevelCompleteDialog();
  EXPECT_FLOAT_EQ(slower.app().store().getFloat("BEST_TIME_3"), 5.0f);
  EXPECT_FALSE(slower.object("NewBest").activeSelf());
  EXPECT_EQ(labelText(slower, "RunTime"), "Time 0:08.0");
}

}  // namespace
}  // namespace mr::test

// ---------------------------------------------------------------- play areas
//
// A level's play area is the corridor along the course its win walkthrough drives (the vehicle's
// start, then every autopilot point; levels ridden on buttons follow their course's points to the
// goal). No other level's collider or drawn prop stands in it, except where a staged level switches
// that level on there, or where two levels share a delivery place whose content is off in the other.

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/game_config.h"
#include "missions/level_view.h"
#include "platform/anim/renderer.h"
#include "platform/physics/physics.h"
#include "platform/physics/vehicle.h"

namespace mr::test {
namespace {

constexpr float kCorridor = 6;  // metres either side of the course: a road and its verges

struct Shared {
  int level;         // played here
  const char* path;  // another level's object, "LevelM/..."
  const char* why;
};
// Staged levels switch earlier levels' objects on mid-level: 7 switches on level 2, 8 levels 3 and 4.
bool switchedOnBy(int level, int other) {
  return (level == 7 && other == 2) || (level == 8 && (other == 3 || other == 4));
}
constexpr Shared kShared[] = {
    {3, "Level8/Collider4", "the east bridge's delivery place: level 3's goal, level 8's second stop"},
    {7, "Level8/Collider8", "the north bank's shop: level 7's first stop, level 8's last"},
    {8, "Level7/Collider4", "the north bank's shop: level 7's first stop, level 8's last"},
};
// Levels ridden on their own buttons: the course points from the start to the goal.
const std::vector<std::string> kButtonCourse11 = {"WP0", "WP1", "WP2"};

GameObject* under(GameObject& root, const std::string& name) {
  if (root.name() == name) return &root;
  for (const ObjectRef& c : root.children())
    if (GameObject* child = c.get())
      if (GameObject* found = under(*child, name)) return found;
  return nullptr;
}

std::vector<Vec2> course(GameplayScene& s, int n) {
  std::vector<Vec2> out;
  GameObject* vehicle = levelVehicle(s.world(), n);
  out.push_back({vehicle->position().x, vehicle->position().z});
  GameObject& content = *s.world().findIncludingInactive("Level" + std::to_string(n));
  auto named = [&](const std::string& name) {
    GameObject* o = under(content, name);
    if (!o) o = s.world().findIncludingInactive(name);
    if (!o) throw std::runtime_error("level " + std::to_string(n) + ": no object \"" + name + "\"");
    out.push_back({o->position().x, o->position().z});
  };
  char file[32];
  std::snprintf(file, sizeof file, "level-%02d-win.json", n);
  std::ifstream in(game::assetsFolder() / "scripts" / "levels" / file);
  const auto script = nlohmann::json::parse(in);
  bool drove = false;
  for (const auto& step : script["steps"]) {
    if (!step.contains("autopilot")) continue;
    drove = true;
    for (const auto& p : step["autopilot"]["to"]) {
      if (p.is_string())
        named(p.get<std::string>());
      else
        out.push_back({p[0].get<float>(), p[2].get<float>()});
    }
  }
  if (!drove) {
    if (n == 11)
      for (const std::string& wp : kButtonCourse11) named(wp);
    named(levels::stageGoal(n, 1));
  }
  return out;
}

float fromCourse(const std::vector<Vec2>& c, Vec2 p) {
  float best = 1e9f;
  for (std::size_t i = 0; i + 1 < c.size(); ++i) {
    const Vec2 a = c[i], b = c[i + 1];
    const float dx = b.x - a.x, dz = b.y - a.y, len = dx * dx + dz * dz;
    float t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dz) / len : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dz));
  }
  return best;
}

// Whether `o` collides or is drawn once its level's object is on.
bool inPlay(const GameObject& o) {
  for (const Collider* c : o.getComponents<Collider>())
    if (c->enabled()) return true;
  for (const Renderer* r : o.getComponents<Renderer>())
    if (r->drawn()) return true;
  return false;
}

// The level object itself is off while another level is played; below it, what is off stays off
// until its level's rules switch it on.
void collect(GameObject& o, const std::string& path, std::vector<std::pair<std::string, GameObject*>>& out,
             bool root = true) {
  if (!root && !o.activeSelf()) return;
  if (inPlay(o)) out.emplace_back(path, &o);
  for (const ObjectRef& c : o.children())
    if (GameObject* child = c.get()) collect(*child, path + "/" + child->name(), out, false);
}

TEST(PlayAreas, NoLevelsContentStandsOnAnotherLevelsCourse) {
  for (int n = 1; n <= levels::kCount; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    GameplayScene s(n);
    s.frames(1);
    const std::vector<Vec2> c = course(s, n);
    ASSERT_GE(c.size(), 2u);
    for (int other = 1; other <= levels::kCount; ++other) {
      if (other == n || switchedOnBy(n, other)) continue;
      GameObject& content = *s.world().findIncludingInactive("Level" + std::to_string(other));
      std::vector<std::pair<std::string, GameObject*>> things;
      collect(content, content.name(), things);
      for (const auto& [path, o] : things) {
        const float d = fromCourse(c, {o->position().x, o->position().z});
        if (d >= kCorridor) continue;
        const Shared* shared = nullptr;
        for (const Shared& sh : kShared)
          if (sh.level == n && path == sh.path) shared = &sh;
        if (!shared) {
          ADD_FAILURE() << path << " stands " << d << " m from level " << n << "'s course";
          continue;
        }
        // A shared place: the other level's object is neither drawn nor colliding here.
        EXPECT_FALSE(o->activeInHierarchy()) << path << " (" << shared->why << ") is in play in level " << n;
      }
    }
  }
}

// A farm's paddock lies on the side its road does not run: no fence post stands on a road or a
// track (the posts drawn across a lane looked like a barrier the van then drove through).
TEST(PlayAreas, NoFenceStandsOnARoad) {
  GameplayScene s(1);
  s.frames(1);
  GameObject& roads = *s.world().find("World/Roads");
  GameObject& countryside = *s.world().find("World/Countryside");
  std::vector<std::pair<std::string, GameObject*>> posts;
  std::function<void(GameObject&, const std::string&, bool)> walk =
      [&](GameObject& o, const std::string& path, bool inFence) {
        if (inFence && o.name().rfind("Post", 0) == 0) posts.emplace_back(path, &o);
        for (const ObjectRef& c : o.children())
          if (GameObject* child = c.get())
            walk(*child, path + "/" + child->name(), inFence || child->name().rfind("Fence", 0) == 0);
      };
  walk(countryside, "Countryside", false);
  ASSERT_GT(posts.size(), 40u);
  for (const ObjectRef& r : roads.children()) {
    GameObject* road = r.get();
    if (!road) continue;
    const Vec3 size = road->lossyScale(), f = road->forward(), side = road->right();
    for (const auto& [path, post] : posts) {
      const Vec3 d = post->position() - road->position();
      const float along = d.x * f.x + d.z * f.z, across = d.x * side.x + d.z * side.z;
      EXPECT_FALSE(std::abs(along) < size.z / 2 && std::abs(across) < size.x / 2)
          << path << " stands on " << road->name();
    }
  }
}

// The computer's rounds keep to their own level's part of the world: no leg of another level's
// round (its enemies', its traffic's) runs along a level's course, and a level's own traffic, which
// does not run from the player, keeps off the course the player drives (level 5's barrel truck
// once drove across the mill hill's road where level 3 starts).
TEST(PlayAreas, NoComputerRoundRunsOnAnotherLevelsCourse) {
  struct Round {
    int level;
    std::string name;
    std::vector<Vec2> points;
    bool traffic;
  };
  std::vector<Round> rounds;
  {
    GameplayScene s(1);
    for (int m = 1; m <= levels::kCount; ++m) {
      std::vector<GameObject*> todo{s.world().findIncludingInactive("Level" + std::to_string(m))};
      while (!todo.empty()) {
        GameObject* o = todo.back();
        todo.pop_back();
        for (const ObjectRef& c : o->children())
          if (GameObject* child = c.get()) todo.push_back(child);
        const auto* ai = o->getComponent<AiDriver>();
        if (!ai) continue;
        Round r{m, o->name(), {}, ai->fleeRadius <= 0};
        for (const ObjectRef& w : ai->waypoints)
          if (const GameObject* p = w.get(); p && !p->getComponent<RigidBody>())
            r.points.push_back({p->position().x, p->position().z});
        if (r.points.size() == ai->waypoints.size() && r.points.size() >= 2) rounds.push_back(r);
      }
    }
  }
  ASSERT_GE(rounds.size(), 20u);
  for (int n = 1; n <= levels::kCount; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    GameplayScene s(n);
    s.frames(1);
    const std::vector<Vec2> c = course(s, n);
    for (const Round& r : rounds) {
      if ((r.level == n && !r.traffic) || switchedOnBy(n, r.level)) continue;
      float nearest = 1e9f;
      Vec2 where{};
      for (std::size_t i = 0; i < r.points.size(); ++i) {
        const Vec2 a = r.points[i], b = r.points[(i + 1) % r.points.size()];
        const int steps = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y)));
        for (int k = 0; k <= steps; ++k) {
          const float t = static_cast<float>(k) / steps;
          const Vec2 p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
          if (const float d = fromCourse(c, p); d < nearest) nearest = d, where = p;
        }
      }
      EXPECT_GE(nearest, kCorridor) << "level " << r.level << "'s " << r.name << " drives " << nearest
                                    << " m from level " << n << "'s course at (" << where.x << ", " << where.y
                                    << ")";
    }
  }
}

}  // namespace
}  // namespace mr::test
