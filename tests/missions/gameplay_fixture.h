#pragma once
// The real gameplay scene in this process, for the mission tests: a level armed and started, the
// frame loop at a fixed step, contacts handed over as a physics step would, and the results the
// missions asked the gameplay controller for (the trace's "result" lines), with the scaled time of
// each request.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/engine/app.h"
#include "platform/physics/physics.h"
#include "tests/support/game_app.h"

namespace mr::test {

struct ResultRequest {
  double time;         // scaled seconds since the app started
  std::string from;    // "GameWin on \"PlayerCar\""
  std::string method;  // "ShowLevelCompleteDialog", ...
};

class GameplayScene {
 public:
  static constexpr double kFrame = 1.0 / 100.0;

  // Arms `level`; with `startLevel` the instruction panel is confirmed too (the mission object on).
  explicit GameplayScene(int level, bool startLevel = true) : app_(&game_.app()) {
    // The trace's "result" lines: which script handed the level to the controller, and when.
    app_->notices().subscribe([this](const Notice& n) {
      if (n.type != "result") return;
      std::string component, object, method;
      for (const auto& [key, value] : n.fields) {
        if (key == "component") component = value.asString();
        if (key == "object") object = value.asString();
        if (key == "method") method = value.asString();
      }
      requests.push_back({app_->time().time(), component + " on \"" + object + "\"", method});
    });
    app_->store().setInt("FIRSTTIME", 0);  // the tutorial has been seen: straight to the level
    game_.launch(2, level);
    frames(1);
    if (startLevel) {
      controller().okbtn();
      frames(1);
    }
  }

  App& app() { return *app_; }
  World& world() { return app_->world(); }
  GameManager& gm() { return GameManager::Instance(); }
  GameController& controller() { return *GameController::instance(); }
  double now() const { return app_->time().time(); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) app_->frame(kFrame);
  }
  // Runs `s` seconds of frames (game time too while the time scale is 1; a result dialog that has
  // arrived freezes the game, and then only real time passes).
  void seconds(double s) { frames(static_cast<int>(std::ceil(s / kFrame - 1e-6))); }

  // An object by name: the first active one, else the first inactive one; fails the test when the
  // scene has none.
  GameObject& object(const std::string& name) {
    GameObject* o = world().find(name);
    if (!o) o = world().findIncludingInactive(name);
    if (!o) throw std::runtime_error("the scene has no object \"" + name + "\"");
    return *o;
  }
  template <class T>
  T& component(const std::string& name) {
    T* c = object(name).getComponent<T>();
    if (!c) throw std::runtime_error("\"" + name + "\" carries no such component");
    return *c;
  }
  GameObject& car() { return object("PlayerCar"); }

  void enter(GameObject& a, GameObject& b) { Physics::of(*app_).deliverTrigger(ContactPhase::Enter, a, b); }
  void collide(GameObject& a, GameObject& b, ContactPhase phase = ContactPhase::Enter) {
    Physics::of(*app_).deliverCollision(phase, a, b);
  }
  // The player's car enters the trigger volume `name`.
  void reach(const std::string& name) { enter(car(), object(name)); }

  // The requests for `method` so far.
  std::vector<ResultRequest> requested(std::string_view method) const {
    std::vector<ResultRequest> out;
    for (const ResultRequest& r : requests)
      if (r.method == method) out.push_back(r);
    return out;
  }

  std::vector<ResultRequest> requests;

 private:
  GameApp game_;
  App* app_;
};

}  // namespace mr::test
