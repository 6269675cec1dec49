/*
 * Builds a two-object scene, a ground box and one vehicle cut out of gameplay.json, and loads it
 * into the world of a TestApp. The constructor finds the object by path, filters it through
 * vehicleOnly, overrides its pose and hands the result to the scene loader as text. The parsed
 * gameplay scene is shared by every SceneVehicle in the process and only read; the filtering works
 * on copies.
 */
#include "tests/vehicles/scene_vehicle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/game_config.h"
#include "platform/engine/registry.h"
#include "platform/physics/physics.h"
#include "platform/scene_io/scene_file.h"

namespace mr::test {

namespace {

using json = nlohmann::json;

// Parsed on the first call and kept until the process ends. If opening or parsing throws, the
// static stays uninitialised and the next call tries again.
const json& gameplayScene() {
  static const json scene = [] {
    std::ifstream in(game::sceneFolder() / "gameplay.json");
    if (!in) throw std::runtime_error("cannot read gameplay.json");
    return json::parse(in);
  }();
  return scene;
}

// Takes one path segment per call: "Level12/ShipCourse/Ship" finds Level12, then searches its
// children for "ShipCourse/Ship". The first match that has children decides, with no return to a
// later sibling of the same name. The result refers into `objects`, which must outlive it.
const json& objectAt(const json& objects, const std::string& path) {
  const std::size_t slash = path.find('/');
  const std::string head = path.substr(0, slash);
  for (const json& o : objects)
    if (o.value("name", "") == head) {
      if (slash == std::string::npos) return o;
      if (o.contains("children")) return objectAt(o.at("children"), path.substr(slash + 1));
    }
  throw std::runtime_error("the gameplay scene has no object \"" + path + "\"");
}

// The object with only the components the registry knows, without fields that refer elsewhere,
// and without children that are bodies of their own.
json vehicleOnly(const json& o, const TypeRegistry& types) {
  json out = o;
  out["components"] = json::array();
  for (const json& c : o.value("components", json::array())) {
    const TypeInfo* type = types.find(c.value("type", ""));
    if (!type) continue;
    json kept = c;
    if (c.contains("fields")) {
      kept["fields"] = json::object();
      for (auto it = c["fields"].begin(); it != c["fields"].end(); ++it) {
        // A field is kept only if the registry knows it and it is no reference, since its target
        // may not exist in this small scene.
        const FieldInfo* f = type->field(it.key());
        if (f && !f->isReference) kept["fields"][it.key()] = it.value();
      }
    }
    out["components"].push_back(kept);
  }
  out["children"] = json::array();
  for (const json& ch : o.value("children", json::array())) {
    bool body = false;
    // Looks at the child's unfiltered components; bodies further down are caught when the
    // recursion reaches their parent.
    for (const json& c : ch.value("components", json::array()))
      body = body || c.value("type", "") == "RigidBody";
    if (!body) out["children"].push_back(vehicleOnly(ch, types));
  }
  return out;
}

}  // namespace

SceneVehicle::SceneVehicle(const std::string& path, Vec3 at, float heading, float groundSize)
    : t(registerPhysicsTypes) {
  json vehicle = vehicleOnly(objectAt(gameplayScene()["objects"], path), t.types);
  vehicle["position"] = {at.x, at.y, at.z};
  vehicle["rotation"] = {0, heading, 0};
  // The box is 1 thick and centred at y -0.5, so its top lies at -0.5 + 0.5 = 0.
  const json ground = {
      {"name", "Ground"},
      {"position", {0, -0.5, 0}},
      {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {groundSize, 1, groundSize}}}}}}}};
  const json scene = {{"objects", {ground, vehicle}}};
  std::string error;
  auto prepared = prepareSceneText(scene.dump(), "gameplay.json (" + path + ")", t.types, error);
  if (!prepared) throw std::runtime_error(error);
  t.app->time().setPhysicsStepLength(kPhysicsStep);
  prepared->build(t.world());
  // Searched by the object's own name, because its parents were not copied and it now sits at the
  // root.
  GameObject* o = t.world().find(vehicle["name"].get<std::string>());
  if (!o) throw std::runtime_error("\"" + path + "\" did not load");
  vehicle_ = o->ref();
}

}  // namespace mr::test
