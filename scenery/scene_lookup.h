#pragma once
// Small lookups the scenery components share: scene objects found by name at the moment of use,
// the level being played, and errors that a component reports once instead of every frame.
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace mr::scenery {

// The level being played (1-based).
int currentLevel();

// Writes "<Type> on "<object>": <text>" to the log, once until `reported` is cleared again.
void reportOnce(const Component& c, bool& reported, std::string_view text);
// The same, every time.
void report(const Component& c, std::string_view text);

// The first active object of that name; a missing one is reported once (until it turns up again),
// saying what it was wanted for.
GameObject* findNamed(const Component& c, std::string_view name, bool& reported, std::string_view purpose);

// The object behind a reference field, or null with an error naming the field.
GameObject* requireField(const Component& c, const ObjectRef& ref, std::string_view field);

}  // namespace mr::scenery
