// Where the save's toast sits over a level: between the controls in the screen's bottom corners, so
// that for its five seconds it covers no control of play, whatever the vehicle and the screen's
// shape.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/game_config.h"
#include "app/input_bindings.h"
#include "app/registration.h"
#include "core/game_manager.h"
#include "platform/device/device.h"
#include "platform/engine/registry.h"
#include "platform/engine/world.h"
#include "platform/input/input.h"
#include "platform/ui/controls.h"
#include "platform/ui/notice_toast.h"
#include "platform/ui/ui_input.h"

namespace mr::test {
namespace {

// Each case starts its own App, raises the toast once in play, then compares its box with every
// reachable control's box at each screen size.
TEST(NoticePlace, TheToastOverALevelCoversNoControlOfPlayAtAnyScreenShape) {
  const struct {
    int level;
    bool wheel;  // the car's steering wheel in place of its buttons
  } levels[] = {{1, false}, {1, true}, {11, false}, {12, false}, {13, false}};
  const struct { int width, height; } screens[] = {{1280, 720}, {1024, 768}, {2560, 1080}};
  const std::string notice = "progress could not be saved: the save is in use by another copy of the game";
  for (const auto& l : levels) {
    TypeRegistry types;
    registerAllTypes(types);
    App app(types, game::appConfig(types));
    // These stored values keep the first launch's privacy and consent panels and the first start's
    // tutorial from standing over the level.
    app.store().setInt("FIRSTTIMEOPENING", 0);
    app.store().setInt("ConsentSet", 1);
    app.store().setInt("FIRSTTIME", 0);
    GameManager::Instance().i_CurrentLevel = l.level;
    PlayerInput& input = PlayerInput::install(app, game::inputBindings());
    NoticeToast& toast = NoticeToast::install(app);
    ASSERT_TRUE(app.launch(2));
    auto tap = [&](const char* key) {
      input.inputDown(key);
      input.inputUp(key);
      app.frame(1.0 / 60);
    };
    app.frame(1.0 / 60);
    tap("Return");  // the instruction panel's OK
    // A level starts on the steering buttons, so a single press brings the wheel.
    if (l.wheel) tap("M");
    for (int i = 0; i < 10; ++i) app.frame(1.0 / 60);
    app.notices().emit("notice", {{"text", notice}});
    ASSERT_EQ(toast.shown(), notice);

    UiInput& ui = UiInput::of(app);
    for (const auto& s : screens) {
      SCOPED_TRACE("level " + std::to_string(l.level) + (l.wheel ? " (wheel)" : "") + " at " +
                   std::to_string(s.width) + "x" + std::to_string(s.height));
      // The layout is fetched after the resize, and no frame runs in this loop, so the toast is
      // measured at one moment of its showing for every shape.
      app.device().setScreenSize(s.width, s.height);
      const UiLayout& layout = ui.layout();
      const Box r = toast.rect(layout);
      // The vertical axis flips between canvas and screen: the canvas edge y1 becomes the screen
      // box's y0, so the corners are passed as (x0, y1) and (x1, y0).
      const Vec2 a = layout.canvasToScreen({r.x0, r.y1}), b = layout.canvasToScreen({r.x1, r.y0});
      const Box onScreen{a.x, a.y, b.x, b.y};
      // An empty box would intersect nothing, and every check below would pass without testing
      // anything.
      ASSERT_FALSE(onScreen.empty());
      int controls = 0;
      for (const UiNode& node : layout.nodes()) {
        // An empty reason from whyNotReachable means a press can reach the node.
        if (!UiLayout::isTarget(node) || !ui.whyNotReachable(*node.object).empty()) continue;
        bool control = false;
        // A target counts as a control only if an enabled component of it handles the pointer.
        for (const auto& c : node.object->components())
          control = control || (c->enabled() && dynamic_cast<const PointerHandler*>(c.get()));
        if (!control) continue;
        ++controls;
        EXPECT_TRUE(layout.screenBox(node).intersect(onScreen).empty())
            << "the toast covers \"" << node.object->name() << "\"";
      }
      // At least five controls must have been compared, so a HUD that failed to appear cannot
      // pass.
      EXPECT_GT(controls, 4) << "the level's controls are on the screen";
    }
  }
}

}  // namespace
}  // namespace mr::test
