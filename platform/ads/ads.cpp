/*
 * Turns advert positions and sizes into text and gives each app a single advertising service.
 * AdService::of() creates the simulated one on first use, so install() has to run before that or
 * it is refused.
 */
#include "platform/ads/ads.h"

#include "platform/ads/simulated_ads.h"

namespace mr {

const char* adPositionName(AdPosition position) {
  switch (position) {
    case AdPosition::Top:
      return "top";
    case AdPosition::Bottom:
      return "bottom";
    case AdPosition::TopLeft:
      return "top_left";
    case AdPosition::TopRight:
      return "top_right";
    case AdPosition::BottomLeft:
      return "bottom_left";
    case AdPosition::BottomRight:
      return "bottom_right";
    case AdPosition::Center:
      return "center";
  }
  return "?";
}

std::string AdSize::name() const {
  // fullWidth wins over the numbers, which smartBanner() leaves at 0; banner() gives "320x50".
  if (fullWidth) return "smart";
  return std::to_string(width) + "x" + std::to_string(height);
}

AdService& AdService::of(App& app) {
  if (AdService* s = app.facility<AdService>()) return *s;
  return app.addFacility<AdService>(std::make_unique<SimulatedAdService>(app));
}

bool AdService::install(App& app, std::unique_ptr<AdService> service) {
  if (!service) return false;
  // Ownership has already passed to this call, so a refused service is destroyed on return.
  if (app.facility<AdService>()) {
    app.log().error("ads: the app already has an advertising service; the one installed later is not used");
    return false;
  }
  app.addFacility<AdService>(std::move(service));
  return true;
}

}  // namespace mr
