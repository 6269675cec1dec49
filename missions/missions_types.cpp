/*
 * Fills the given registry with the mission components by calling one register function per area,
 * so a new component is added in its own area's function.
 */
#include "missions/missions_types.h"

#include "missions/chase.h"
#include "missions/course.h"
#include "missions/game_win.h"
#include "missions/hazards.h"
#include "missions/level_view.h"
#include "missions/pickups.h"
#include "missions/route.h"

namespace mr {

void registerMissionsTypes(TypeRegistry& registry) {
  registerGameWinTypes(registry);
  registerHazardTypes(registry);
  registerRouteTypes(registry);
  registerChaseTypes(registry);
  registerPickupTypes(registry);
  registerLevelViewTypes(registry);
  registerCourseTypes(registry);
}

}  // namespace mr
