#include "core/core_types.h"

#include "core/game_controller.h"
#include "core/progress.h"
#include "core/rate_us.h"

namespace mr {

void registerCoreTypes(TypeRegistry& registry) {
  registerProgressTypes(registry);
  registerGameControllerTypes(registry);
  registerRateUsTypes(registry);
}

}  // namespace mr
