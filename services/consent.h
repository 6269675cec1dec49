#pragma once
// The consent screen: asks the player once whether adverts may be personalised, stores the answer
// under "ConsentSet" (1 yes, 0 no) and then starts the ad manager, so that the answer reaches the
// advertising service before it starts. Once answered, the screen only starts the ad manager.
#include <functional>
#include <vector>

#include "platform/engine/component.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;

class ConcentAndPolicy : public Component {
 public:
  ObjectRef consentPanel;  // the question, with its accept and decline buttons
  ObjectRef privacyPanel;  // the privacy text

  void start() override;

  // The consent sheet is up, or will be once this screen starts: no answer is stored yet. Other
  // first-launch panels wait for it rather than stand on top of it.
  bool awaitsAnswer() const;
  // Runs `then` once the player has answered (after the answer is stored and the sheet is down).
  void whenAnswered(std::function<void()> then);

  void Accept();
  void Decline();
  void ShowPrivacy();
  void PrivacyOkay();

  static void describe(TypeBuilder<ConcentAndPolicy>& t);

 private:
  void answer(int consent);
  void setShown(const ObjectRef& panel, const char* field, bool shown);
  void startAds();
  std::vector<std::function<void()>> whenAnswered_;
};

void registerConsentTypes(TypeRegistry& registry);

}  // namespace mr
