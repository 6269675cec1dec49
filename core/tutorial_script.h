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

// The tutorial panel's pages, one child per vehicle, named "HowTo " + the vehicle object the level
// is played with ("HowTo PlayerCar", "HowTo Ship"): shown, the page of the current level's vehicle
// and no other (the car's when the level is not in the table).
class TutorialPages : public Component {
 public:
  void onEnable() override;
  static void describe(TypeBuilder<TutorialPages>& t);
};

void registerTutorialTypes(TypeRegistry& registry);

}  // namespace mr
