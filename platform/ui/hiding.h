#pragma once
// The three ways the game hides things:
// - collapse / restore: local scale (0, 0, 0) / (1, 1, 1); the object stays active, its scripts
//   keep running, and a collapsed control cannot be pressed;
// - not drawn: setDrawn(object, false) switches off what the object itself draws (renderers, UI
//   images and labels, sprites, text meshes; not its children's), while it stays active;
// - deactivation: GameObject::setActive(false).
// A disabled button is a fourth, narrower one: setButtonEnabled(object, false) leaves the button
// drawn but deaf to presses.
#include "platform/engine/object.h"

namespace mr {

void collapse(GameObject& object);
void restore(GameObject& object);
// Its own local scale is zero on x or y (nothing of it shows on screen).
bool isCollapsed(const GameObject& object);

// Every drawable component of the object; an object with nothing to draw is a logged error.
void setDrawn(GameObject& object, bool drawn);
// Something on the object is drawn.
bool isDrawn(const GameObject& object);

// Every control of the object (sprite buttons, buttons, toggles, sliders, text inputs, pointer
// events; game components that take the finger are left alone); an object without any is a
// logged error.
void setButtonEnabled(GameObject& object, bool enabled);

}  // namespace mr
