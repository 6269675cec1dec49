/*
 * Gathers the folder's component registrations behind one call, handing the same registry to each
 * group in turn; a new group must be added here.
 */
#include "vehicles/vehicles_types.h"

#include "vehicles/bike_ai.h"
#include "vehicles/bike_controls.h"
#include "vehicles/cameras.h"
#include "vehicles/rider_controls.h"
#include "vehicles/ship_controls.h"

namespace mr {

void registerVehiclesTypes(TypeRegistry& registry) {
  registerCameraTypes(registry);
  registerBikeControlTypes(registry);
  registerShipControlTypes(registry);
  registerRiderControlTypes(registry);
  registerBikeAiTypes(registry);
}

}  // namespace mr
