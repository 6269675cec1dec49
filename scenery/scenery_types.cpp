/*
 * Registers the scenery's component classes by passing one registry to each group's own function,
 * so a new group needs its call here.
 */
#include "scenery/scenery_types.h"

#include "scenery/frame_effects.h"
#include "scenery/intro_rig.h"
#include "scenery/scene_utilities.h"
#include "scenery/tween_loops.h"
#include "scenery/vehicle_look.h"

namespace mr {

void registerSceneryTypes(TypeRegistry& registry) {
  registerTweenLoopTypes(registry);
  registerIntroRigTypes(registry);
  registerFrameEffectTypes(registry);
  registerSceneUtilityTypes(registry);
  registerVehicleLookTypes(registry);
}

}  // namespace mr
