/*
 * Registers the front end's component types by passing the one registry to each screen group's own
 * function in turn.
 */
#include "frontend/frontend_types.h"

#include "frontend/leaderboard.h"
#include "frontend/level_selection.h"
#include "frontend/main_menu.h"
#include "frontend/selection_scene.h"

namespace mr {

void registerFrontendTypes(TypeRegistry& registry) {
  registerMainMenuTypes(registry);
  registerLevelSelectionTypes(registry);
  registerSelectionSceneTypes(registry);
  registerLeaderboardTypes(registry);
}

}  // namespace mr
