/*
 * Turns SDL events into named inputs, mouse positions and typed text for whichever PlayerInput
 * `target` returns, asked again at each event. Pads being plugged in or pulled out are dealt with
 * first, with or without a player, so the map of open pads stays current; other events are refused
 * with false when there is no player. Held keys are remembered by scancode, and a release is
 * passed on under the name its press used. Losing the window focus forgets those keys and releases
 * everything held.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>

#include <map>
#include <vector>

#include "platform/input/input.h"

namespace mr {

namespace {

// SDL takes motor strengths from 0 to 0xFFFF, so the low-frequency motor runs at about 31% and the
// high-frequency one at about 62%, for 180 ms.
constexpr Uint16 kRumbleLow = 0x5000;
constexpr Uint16 kRumbleHigh = 0xA000;
constexpr Uint32 kRumbleMs = 180;

// Null for a button without a name here; handleEvent then passes nothing on but still counts the
// event as handled.
const char* buttonName(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return "Pad A";
    case SDL_CONTROLLER_BUTTON_B:
      return "Pad B";
    case SDL_CONTROLLER_BUTTON_X:
      return "Pad X";
    case SDL_CONTROLLER_BUTTON_Y:
      return "Pad Y";
    case SDL_CONTROLLER_BUTTON_BACK:
      return "Pad Back";
    case SDL_CONTROLLER_BUTTON_START:
      return "Pad Start";
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return "Pad Guide";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return "Pad Left Shoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return "Pad Right Shoulder";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return "Pad Left Stick Press";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return "Pad Right Stick Press";
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return "Pad Up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return "Pad Down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return "Pad Left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return "Pad Right";
    default:
      return nullptr;
  }
}

const char* axisName(Uint8 a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return "Pad Left Stick X";
    case SDL_CONTROLLER_AXIS_LEFTY:
      return "Pad Left Stick Y";
    case SDL_CONTROLLER_AXIS_RIGHTX:
      return "Pad Right Stick X";
    case SDL_CONTROLLER_AXIS_RIGHTY:
      return "Pad Right Stick Y";
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      return "Pad Left Trigger";
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      return "Pad Right Trigger";
    default:
      return nullptr;
  }
}

}  // namespace

struct SdlInput::Impl {
  std::function<PlayerInput*()> target;
  bool subsystem = false;
  std::map<SDL_JoystickID, SDL_GameController*> pads;
  std::map<SDL_Scancode, std::string> keys;  // the name each held key went down with

  // Mouse positions are in window points; the UI is laid out in drawable pixels.
  Vec2 pixels(Uint32 windowId, int x, int y) const {
    SDL_Window* w = SDL_GetWindowFromID(windowId);
    if (!w) return {static_cast<float>(x), static_cast<float>(y)};
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    // A zero size gives a scale of 1 in that direction. For a window 800 points wide with 1600
    // drawable pixels, sx is 2 and x = 100 becomes 200.
    const float sx = ww > 0 && dw > 0 ? static_cast<float>(dw) / ww : 1.0f;
    const float sy = wh > 0 && dh > 0 ? static_cast<float>(dh) / wh : 1.0f;
    return {x * sx, y * sy};
  }
};

SdlInput::SdlInput(std::function<PlayerInput*()> target) : impl_(std::make_unique<Impl>()) {
  impl_->target = std::move(target);
  // Without a pad subsystem the keys and the mouse still work.
  impl_->subsystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) == 0;
  // Pads already plugged in arrive as "added" events on the first pump.
}

SdlInput::~SdlInput() {
  // Pads are closed while the subsystem is still up, and it is quit only if its start succeeded,
  // since SDL counts starts and quits in pairs.
  for (auto& [id, pad] : impl_->pads) SDL_GameControllerClose(pad);
  if (impl_->subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

int SdlInput::padCount() const {
  return static_cast<int>(impl_->pads.size());
}

void SdlInput::rumble() {
  for (auto& [id, pad] : impl_->pads) SDL_GameControllerRumble(pad, kRumbleLow, kRumbleHigh, kRumbleMs);
}

bool SdlInput::handleEvent(const SDL_Event& e) {
  PlayerInput* in = impl_->target ? impl_->target() : nullptr;
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
      // An added event carries a device index but a removed one the instance id, so the pad is
      // stored under its instance id for the removal to find it.
      if (pad) impl_->pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = impl_->pads.find(e.cdevice.which);
      if (it == impl_->pads.end()) return true;
      SDL_GameControllerClose(it->second);
      impl_->pads.erase(it);
      // Input names do not say which pad they came from, so this also lets go of what another
      // connected pad holds.
      if (in) in->releaseAll("Pad ", true);
      return true;
    }
    default:
      break;
  }
  if (!in) return false;
  switch (e.type) {
    case SDL_KEYDOWN: {
      if (e.key.repeat) return true;
      std::string name = SDL_GetKeyName(e.key.keysym.sym);
      if (name.empty()) return true;  // a key without a name: nobody binds it
      if (name == "Tab" && (e.key.keysym.mod & KMOD_SHIFT)) name = "Shift+Tab";
      // Shift may come up before Tab, so the name is fixed at the press: Tab pressed with Shift is
      // released as "Shift+Tab" even if the modifier is gone by then.
      impl_->keys[e.key.keysym.scancode] = name;
      in->inputDown(name);
      return true;
    }
    case SDL_KEYUP: {
      auto it = impl_->keys.find(e.key.keysym.scancode);
      // No record of the press, as after a focus loss cleared the map: there is nothing to
      // release.
      if (it == impl_->keys.end()) return true;
      // Copied, because erasing the entry destroys the string.
      const std::string name = it->second;
      impl_->keys.erase(it);
      in->inputUp(name);
      return true;
    }
    case SDL_TEXTINPUT:
      in->text(e.text.text);
      return true;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT)
        in->mouseDown(impl_->pixels(e.button.windowID, e.button.x, e.button.y));
      return true;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT)
        in->mouseUp(impl_->pixels(e.button.windowID, e.button.x, e.button.y));
      return true;
    case SDL_MOUSEMOTION:
      in->mouseMove(impl_->pixels(e.motion.windowID, e.motion.x, e.motion.y));
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        impl_->keys.clear();
        in->releaseAll({}, true);
        return true;
      }
      return false;
    case SDL_CONTROLLERBUTTONDOWN:
      if (const char* n = buttonName(e.cbutton.button)) in->inputDown(n);
      return true;
    case SDL_CONTROLLERBUTTONUP:
      if (const char* n = buttonName(e.cbutton.button)) in->inputUp(n);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      // The negative range reaches one further than the positive, so each side has its own
      // divisor: -32768 gives exactly -1 and 32767 exactly 1.
      if (const char* n = axisName(e.caxis.axis))
        in->axis(n, e.caxis.value < 0 ? e.caxis.value / 32768.0f : e.caxis.value / 32767.0f);
      return true;
    default:
      return false;
  }
}

}  // namespace mr
