#include "scenery/scenery_types.h"

#include "scenery/frame_effects.h"
#include "scenery/intro_rig.h"
#include "scenery/scene_utilities.h"
#include "scenery/tween_loops.h"

namespace mr {

void registerSceneryTypes(TypeRegistry& registry) {
  registerTweenLoopTypes(registry);
  registerIntroRigTypes(registry);
  registerFrameEffectTypes(registry);
  registerSceneUtilityTypes(registry);
}

}  // namespace mr
