/*
 * Fills the given type registry with the analytics event, ad network and consent types, one group
 * after another.
 */
#include "services/services_types.h"

#include "services/analytics_events.h"
#include "services/consent.h"
#include "services/mob_ads_network.h"

namespace mr {

void registerServiceTypes(TypeRegistry& registry) {
  registerAnalyticsEventTypes(registry);
  registerMobAdsNetworkTypes(registry);
  registerConsentTypes(registry);
}

}  // namespace mr
