#pragma once
// What the player input draws over the screens: the focus ring around the control that Enter
// presses (while the keys or the pad are in use), and the help with the keys and pad buttons of
// what is on the screen now. The help covers the screen: a tap anywhere closes it.
#include "platform/ui/ui_input.h"

namespace mr {

class PlayerInput;

class InputOverlay : public ScreenOverlay {
 public:
  explicit InputOverlay(PlayerInput& input) : input_(input) {}
  void panels(const UiLayout& layout, std::vector<OverlayPanel>& out) const override;
  std::string covers(Vec2 screenPoint, const UiLayout& layout) const override;
  void click(Vec2 screenPoint, const UiLayout& layout) override;

 private:
  PlayerInput& input_;
};

}  // namespace mr
