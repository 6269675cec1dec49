#pragma once
// The first-run tutorial: on the very first start a tutorial panel stands in for the game and a
// skip button appears after four seconds; on later starts the game shows at once. The mark is
// stored as soon as the tutorial starts, so quitting during it does not bring it back.
#include "platform/engine/component.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;

class TutorialScript : public Component {
 public:
  static Ref<TutorialScript>& instance();

  ObjectRef TutorialPanel;
  ObjectRef SkipButton;
  ObjectRef Gameplay;
  ObjectRef GameplayAllData;
  ObjectRef Player;

  void start() override;
  void TutorialBegins();
  void skipButtonfunction();
  void buttonClick();
  Sequence SkipButtonDelay();
  static void describe(TypeBuilder<TutorialScript>& t);

 private:
  void showGame(bool shown);
};

void registerTutorialTypes(TypeRegistry& registry);

}  // namespace mr
