/*
 * Registers the gameplay core's types by handing one registry to each module's own function in
 * turn; a new core module needs its call added here.
 */
#include "core/core_types.h"

#include "core/game_controller.h"
#include "core/hud_pieces.h"
#include "core/progress.h"
#include "core/rate_us.h"
#include "core/sounds_manager.h"
#include "core/time_handler.h"
#include "core/tutorial_script.h"

namespace mr {

void registerCoreTypes(TypeRegistry& registry) {
  registerProgressTypes(registry);
  registerGameControllerTypes(registry);
  registerHudPieceTypes(registry);
  registerRateUsTypes(registry);
  registerTutorialTypes(registry);
  registerSoundsTypes(registry);
  registerTimeTypes(registry);
}

}  // namespace mr
