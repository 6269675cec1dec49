#pragma once
// The game's keys and pad buttons: one table, tried in order (the first binding whose control a
// finger could reach acts). The help overlay shows it for the screen on view; the README lists it.
#include "platform/input/input.h"

namespace mr::game {

BindingTable inputBindings();

}  // namespace mr::game
