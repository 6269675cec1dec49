#pragma once
// Small pieces the front-end screens share: the level lock test and the sound cues.
#include "core/sounds_manager.h"

namespace mr {

class App;

namespace frontend {

// Level n is locked only when its stored flag holds exactly 1; an absent key reads as playable.
bool levelLocked(App& app, int level);

// Plays a cue when there is a sound manager; without one the screen stays silent.
void playCue(SoundsLocation cue);

}  // namespace frontend
}  // namespace mr
