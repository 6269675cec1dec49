#pragma once
// The window's keys, mouse, text and game controllers handed to the player input. SDL stays
// inside: keys are named by their label ("Up", "W", "Space", "Return"), pad buttons "Pad A",
// "Pad Start", "Pad Up"..., the sticks "Pad Left Stick X" / "Y" and the triggers "Pad Right
// Trigger" / "Pad Left Trigger". Pads come and go while the game runs (hot-plug); one that goes
// away lets go of what it held and pauses the level, as losing the window's focus does.
#include <functional>
#include <memory>
#include <string>

#include "platform/window/window.h"

namespace mr {

class PlayerInput;

class SdlInput : public WindowEventHandler {
 public:
  // `target` gives the player input of the app that is running (null: events are dropped).
  explicit SdlInput(std::function<PlayerInput*()> target);
  ~SdlInput() override;
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  bool handleEvent(const SDL_Event& event) override;
  // A short rumble on every pad that can (the device's vibration).
  void rumble();
  int padCount() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace mr
