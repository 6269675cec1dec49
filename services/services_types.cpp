#include "services/services_types.h"

#include "services/analytics_events.h"

namespace mr {

void registerServiceTypes(TypeRegistry& registry) { registerAnalyticsEventTypes(registry); }

}  // namespace mr
