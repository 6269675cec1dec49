#include "vehicles/vehicles_types.h"

#include "vehicles/cameras.h"

namespace mr {

void registerVehiclesTypes(TypeRegistry& registry) { registerCameraTypes(registry); }

}  // namespace mr
