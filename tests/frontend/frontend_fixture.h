#pragma once
// The game's own scenes in this process, for the front-end tests: an app with every component
// class and the scene table, launched at a scene of choice with keys stored beforehand, run at a
// fixed frame step, with what it noticed (analytics, advert calls, sounds, links, scene loads)
// kept in order with the scaled time of each.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_manager.h"
#include "platform/engine/app.h"
#include "platform/ui/ui_input.h"
#include "tests/support/game_app.h"

namespace mr::test {

struct Noticed {
  double time;  // scaled seconds since the app started
  Notice notice;
  const Value* field(std::string_view key) const {
    for (const auto& [k, v] : notice.fields)
      if (k == key) return &v;
    return nullptr;
  }
  std::string text(std::string_view key) const {
    const Value* v = field(key);
    return v && v->isString() ? v->asString() : std::string();
  }
};

class FrontendGame {
 public:
  static constexpr double kFrame = 1.0 / 30.0;

  struct Options {
    std::map<std::string, int> prefs;  // ints stored before launch
    int level = 1;                     // GameManager.i_CurrentLevel before launch
    Reachability network = Reachability::Local;
    std::unique_ptr<Store> store;  // an in-memory one when empty
  };

  explicit FrontendGame(std::string_view scene, Options options)
      : game_([&](AppConfig& config) {
          config.device.network = options.network;
          config.store = std::move(options.store);
        }),
        app_(&game_.app()) {
    app_->notices().subscribe([this](const Notice& n) { noticed.push_back({app_->time().time(), n}); });
    for (const auto& [key, value] : options.prefs) app_->store().setInt(key, value);
    game_.launch(scene, options.level);
  }
  explicit FrontendGame(std::string_view scene) : FrontendGame(scene, Options{}) {}

  App& app() { return *app_; }
  World& world() { return app_->world(); }
  GameManager& gm() { return GameManager::Instance(); }
  double now() const { return app_->time().time(); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) app_->frame(kFrame);
  }
  void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }

  // Active or not.
  GameObject& object(const std::string& name) {
    GameObject* o = world().find(name);
    if (!o) o = world().findIncludingInactive(name);
    if (!o) throw std::runtime_error("no object \"" + name + "\"");
    return *o;
  }
  bool active(const std::string& name) { return world().find(name) != nullptr; }
  template <class T>
  T& component(const std::string& name) {
    T* c = object(name).getComponent<T>();
    if (!c) throw std::runtime_error("\"" + name + "\" carries no such component");
    return *c;
  }
  template <class T>
  T& only() {
    T* c = world().findObjectOfType<T>();
    if (!c) throw std::runtime_error("no such component in the scene");
    return *c;
  }

  // A player's press; the reason when it was refused, empty when done.
  std::string press(const std::string& name) { return UiInput::of(*app_).press(object(name)).refused; }

  std::vector<Noticed> of(std::string_view type) const {
    std::vector<Noticed> out;
    for (const Noticed& n : noticed)
      if (n.notice.type == type) out.push_back(n);
    return out;
  }
  // Noticed lines of `type` whose field `key` is the text `value`.
  std::vector<Noticed> of(std::string_view type, std::string_view key, std::string_view value) const {
    std::vector<Noticed> out;
    for (const Noticed& n : noticed)
      if (n.notice.type == type && n.text(key) == value) out.push_back(n);
    return out;
  }
  // Sounds started on the audio source object `source`.
  int plays(std::string_view source) const {
    int count = 0;
    for (const Noticed& n : noticed)
      count += n.notice.type == "audio" && n.text("object") == source && n.text("action") == "play";
    return count;
  }
  // Analytics events: name and the one parameter as "key=value".
  std::vector<std::string> reports() const {
    std::vector<std::string> out;
    for (const Noticed& n : of("analytics")) {
      std::string line = n.text("event");
      if (const Value* p = n.field("params"))
        for (const auto& [k, v] : p->asMap()) line += " " + k + "=" + (v.isString() ? v.asString() : "?");
      out.push_back(line);
    }
    return out;
  }
  bool logged(LogLevel level, std::string_view text) const { return app_->log().contains(level, text); }
  bool errorFree() const {
    for (const LogLine& l : app_->log().lines())
      if (l.level == LogLevel::Error) return false;
    return true;
  }
  std::string errors() const {
    std::string out;
    for (const LogLine& l : app_->log().lines())
      if (l.level == LogLevel::Error) out += l.text + "\n";
    return out;
  }

  std::vector<Noticed> noticed;

 private:
  GameApp game_;
  App* app_;
};

}  // namespace mr::test
