#pragma once
// Small pieces the front-end screens share: the level lock test, the sound cues, and the scene
// objects they name or list.
#include <string>
#include <vector>

#include "core/sounds_manager.h"
#include "platform/engine/object.h"

namespace mr {

class App;
class World;

namespace frontend {

// Level n is locked only when its stored flag holds exactly 1; an absent key reads as playable.
bool levelLocked(App& app, int level);

// Plays a cue when there is a sound manager; without one the screen stays silent.
void playCue(SoundsLocation cue);

// The active object of that name, or a MissingObject naming the screen that wanted it.
GameObject& named(World& world, const std::string& name, const char* owner);

// Entry `index` of a list set in the scene, or a MissingObject naming the list and its length.
GameObject& listEntry(const std::vector<ObjectRef>& list, std::size_t index, const char* owner,
                      const char* field);

// Shows or hides by activation; an empty reference is a MissingObject naming the field.
void setShown(const ObjectRef& object, bool shown, const char* owner, const char* field);

}  // namespace frontend
}  // namespace mr
