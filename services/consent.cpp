/*
 * Shows the consent panel until an answer is stored, then leaves only the ad manager to start.
 * Accept() and Decline() both end in answer(), which stores the choice, hides the panel, informs
 * the manager and releases the waiting callbacks.
 */
#include "services/consent.h"

#include <string>

#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "services/mob_ads_network.h"

namespace mr {

namespace {
// The ad manager reads the answer under its own copy of this key, so the two strings must stay
// equal.
constexpr const char* kConsentSet = "ConsentSet";
}  // namespace

void ConcentAndPolicy::start() {
  // The key's presence decides, not its value: a stored 0 counts as answered too.
  if (app().store().hasKey(kConsentSet)) {
    startAds();
    setShown(consentPanel, "consentPanel", false);
  } else {
    setShown(consentPanel, "consentPanel", true);
  }
}

bool ConcentAndPolicy::awaitsAnswer() const {
  // Without a panel no answer could be given, so callers are not told to wait.
  return object().activeInHierarchy() && consentPanel.get() && !app().store().hasKey(kConsentSet);
}

void ConcentAndPolicy::whenAnswered(std::function<void()> then) {
  // Only queues the callback, so callers check awaitsAnswer() first.
  whenAnswered_.push_back(std::move(then));
}

void ConcentAndPolicy::Accept() {
  answer(1);
}

void ConcentAndPolicy::Decline() {
  answer(0);
}

void ConcentAndPolicy::ShowPrivacy() {
  setShown(privacyPanel, "privacyPanel", true);
}

void ConcentAndPolicy::PrivacyOkay() {
  setShown(privacyPanel, "privacyPanel", false);
}

void ConcentAndPolicy::answer(int consent) {
  // Stored first, because the manager reads the answer back from the store.
  app().store().setInt(kConsentSet, consent);
  setShown(consentPanel, "consentPanel", false);
  // The menu may have started the adverts already: the answer counts from now on.
  if (MobAdsNetwork* ads = MobAdsNetwork::instance().get()) ads->consentAnswered();
  // Has no effect when start-up is already requested or done.
  startAds();
  std::vector<std::function<void()>> waiting;
  // Emptying the member first lets a callback call whenAnswered() without changing the list being
  // walked.
  waiting.swap(whenAnswered_);
  for (auto& then : waiting) then();
}

void ConcentAndPolicy::startAds() {
  if (MobAdsNetwork* ads = MobAdsNetwork::instance().get())
    ads->InitializeAds();
  else
    app().log().warning("ConcentAndPolicy on \"" + object().name() + "\": there is no ad manager to start");
}

void ConcentAndPolicy::setShown(const ObjectRef& panel, const char* field, bool shown) {
  if (GameObject* o = panel.get())
    o->setActive(shown);
  else
    app().log().error("ConcentAndPolicy on \"" + object().name() + "\": " + field +
                      " is not set (expected the panel object)");
}

void ConcentAndPolicy::describe(TypeBuilder<ConcentAndPolicy>& t) {
  t.field("consentPanel", &ConcentAndPolicy::consentPanel)
      .field("privacyPanel", &ConcentAndPolicy::privacyPanel)
      .method("Accept", &ConcentAndPolicy::Accept)
      .method("Decline", &ConcentAndPolicy::Decline)
      .method("ShowPrivacy", &ConcentAndPolicy::ShowPrivacy)
      .method("PrivacyOkay", &ConcentAndPolicy::PrivacyOkay);
}

void registerConsentTypes(TypeRegistry& registry) {
  registry.add<ConcentAndPolicy>("ConcentAndPolicy");
}

}  // namespace mr
