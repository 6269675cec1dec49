/*
 * Looks up a level's lock flag in the app's store and hands sound cues to the current sound
 * manager.
 */
#include "frontend/screen_helpers.h"

#include "core/progress.h"
#include "platform/engine/app.h"

namespace mr::frontend {

bool levelLocked(App& app, int level) {
  return app.store().getFlag(AppConstants::levelLockKey(level));
}

void playCue(SoundsLocation cue) {
  if (SoundsManager* s = SoundsManager::instance().get()) s->Play_Sound(cue);
}

}  // namespace mr::frontend
