#include "core/core_types.h"

#include "core/progress.h"

namespace mr {

void registerCoreTypes(TypeRegistry& registry) { registerProgressTypes(registry); }

}  // namespace mr
