/*
 * Counts completed levels and, on the third, shows the rating popup in place of the win panel. The
 * panel is collapsed while the popup is up, and both answers restore it. Following the link stores
 * a mark that stops later prompts; declining clears the count, so counting begins again.
 */
#include "core/rate_us.h"

#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/ui/hiding.h"

namespace mr {

namespace {
struct RateUsCounter {
  int count = 0;
};
constexpr const char* kRateUsDone = "RateUsDone";
}  // namespace

Ref<RateUs>& RateUs::instance() {
  return appInstance<RateUs>();
}
int& RateUs::RateUsCount() {
  return App::current().shared<RateUsCounter>().count;
}

void RateUs::start() {
  instance() = Ref<RateUs>(this);
}

void RateUs::CheckForRateUs() {
  instance() = Ref<RateUs>(this);
  if (app().store().getInt(kRateUsDone) != 0) return;
  // Counts 1 and 2 return here; 3 goes on to the popup and is then reset to 0.
  if (++RateUsCount() < 3) return;
  collapse(*LevelWin);
  RateUsPopup->setActive(true);
  RateUsCount() = 0;
}

void RateUs::GoToStoreLink() {
  restore(*LevelWin);
  app().device().openUrl(RateUsLink);
  app().store().setInt(kRateUsDone, 1);
  RateUsPopup->setActive(false);
}

void RateUs::NotNow() {
  restore(*LevelWin);
  RateUsCount() = 0;
  app().store().setInt(kRateUsDone, 0);
  RateUsPopup->setActive(false);
}

void RateUs::describe(TypeBuilder<RateUs>& t) {
  t.field("RateUsPopup", &RateUs::RateUsPopup)
      .field("RateUsLink", &RateUs::RateUsLink)
      .field("LevelWin", &RateUs::LevelWin)
      .method("CheckForRateUs", &RateUs::CheckForRateUs)
      .method("GoToStoreLink", &RateUs::GoToStoreLink)
      .method("NotNow", &RateUs::NotNow);
}

void registerRateUsTypes(TypeRegistry& registry) {
  registry.add<RateUs>("RateUs");
}

}  // namespace mr
