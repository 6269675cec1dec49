/*
 * Fills one type registry by passing it in turn to the registration function of each platform area
 * and game folder.
 */
#include "app/registration.h"

#include "core/core_types.h"
#include "frontend/frontend_types.h"
#include "missions/missions_types.h"
#include "scenery/scenery_types.h"
#include "services/services_types.h"
#include "vehicles/vehicles_types.h"

#include "platform/anim/anim_types.h"
#include "platform/audio/audio_types.h"
#include "platform/engine/registry.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui_types.h"

namespace mr {

void registerAllTypes(TypeRegistry& registry) {
  // Runtime facilities first, then the game's folders; one line each.
  (void)registry;
  // The calls share the registry passed in; a new folder needs its include above and its own call
  // here.
  registerPhysicsTypes(registry);
  registerAnimTypes(registry);
  registerAudioTypes(registry);
  registerUiTypes(registry);
  registerServiceTypes(registry);
  registerCoreTypes(registry);
  registerMissionsTypes(registry);
  registerSceneryTypes(registry);
  registerVehiclesTypes(registry);
  registerFrontendTypes(registry);
}

}  // namespace mr
