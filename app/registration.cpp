#include "app/registration.h"

#include "core/core_types.h"

#include "platform/engine/registry.h"

namespace mr {

void registerAllTypes(TypeRegistry& registry) {
  // Runtime facilities first, then the game's folders; one line each.
  (void)registry;
  registerCoreTypes(registry);
}

}  // namespace mr
