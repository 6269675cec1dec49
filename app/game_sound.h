#pragma once
// The game's sound through the sound device, for the window: the clips of assets/audio made and
// the app's audio played through the device from here on. Without a device the game plays on
// silently (one log line). Call it before the first scene loads, so the first music is heard.
#include "platform/engine/app.h"

namespace mr::game {

// True when the sound device is open. Its lines (the device missing, a malformed clip) go to
// `log`, or to the app's log when that is empty.
bool startSound(App& app, Log* log = nullptr);

}  // namespace mr::game
