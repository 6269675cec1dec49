#include "missions/missions_types.h"

#include "missions/game_win.h"
#include "missions/hazards.h"

namespace mr {

void registerMissionsTypes(TypeRegistry& registry) {
  registerGameWinTypes(registry);
  registerHazardTypes(registry);
}

}  // namespace mr
