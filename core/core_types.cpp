#include "core/core_types.h"

#include "core/game_controller.h"
#include "core/progress.h"

namespace mr {

void registerCoreTypes(TypeRegistry& registry) {
  registerProgressTypes(registry);
  registerGameControllerTypes(registry);
}

}  // namespace mr
