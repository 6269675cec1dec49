#pragma once
// The main menu: the entry animation, the menu music, the advertising start-up and the banner a
// second later, the privacy panel of the very first launch (the game held at time scale 0 until
// it is accepted), and the menu's buttons: play, rate, more games, privacy policy, settings, the
// quit dialog and the four-card vehicle carousel.
//
// Beside it: MainMenu1 (a button target that loads a scene by name or quits), MenuCamera (its
// camera is switched off in the garage scene) and UI_SlideIn (a panel that glides in from one edge
// of the screen whenever it is activated).
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/field_traits.h"
#include "platform/math/math.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;
class AnchoredRect;

class MainMenu : public Component {
 public:
  // The menu that started last; the sound manager's settings OK shows its menuPanel again.
  static Ref<MainMenu>& instance();

  std::vector<ObjectRef> menuPanel;  // the button groups, hidden while a panel covers the menu
  ObjectRef PolicyPanel;             // the privacy-policy panel (accept, visit the page)
  int truck_num = 1;                 // the vehicle card the carousel shows, 1 to 4
  // The carousel with its arrows and its back button. It waits out of view below the menu, where
  // the scene puts it, and rises into the place of the four buttons that "Choose vehicle" sends
  // away; its back button (closeVehicles) lowers it and brings the buttons back.
  ObjectRef vehiclePanel;

  // The three links of the build: the store page of this app (its package identifier follows as
  // the value of "id"), the publisher's page and the privacy policy.
  std::string storeDetailsLink = "https://play.google.com/store/apps/details?id=";
  std::string publisherPageLink = "https://play.google.com/store/apps/developer?id=Milkrun+Games";
  std::string privacyPolicyLink = "https://milkrun-games.github.io/privacy-policy.html";

  void start() override;
  void onDestroy() override;

  void PlayBtnUp();
  void RateBtnUp();
  void FunBtnUp();
  void policy();
  void accept();
  void visitweb();
  void setting();
  void Exit();
  void quit_Yes();
  void quit_No();
  void rightArrow();
  void leftArrow();
  void car1();
  void car2();
  void car3();
  void car4();
  void backBUtton();
  void closeVehicles();
  void leaderboard();
  void buttonClick();
  void CustumDisplayBanner();

  static void describe(TypeBuilder<MainMenu>& t);

 private:
  void showMenuPanel(bool shown);
  void closePolicyPanel();
  void chooseVehicle(int number);
  void moveCarousel(float dx);
  void showVehicles(bool shown);
  bool holdsTimeScale_ = false;  // the first-run privacy panel holds the game at time scale 0
  bool vehiclesShown_ = false;
  float vehiclesAwayY_ = 0;  // the carousel's local y out of view, as the scene placed it
};

// A plain button target of the front-end scenes.
class MainMenu1 : public Component {
 public:
  ObjectRef Loading;  // shown while the scene loads

  // Loads the scene of that name from the scene table (a plain load).
  void LoadLevel(std::string name);
  void Exit();
  static void describe(TypeBuilder<MainMenu1>& t);
};

// On a menu camera: switched off where the active scene is a garage.
class MenuCamera : public Component {
 public:
  void start() override;
};

enum class SlideType { FromBottom = 0, FromTop = 1, FromLeft = 2, FromRight = 3 };
template <>
struct EnumRange<SlideType> : EnumSpan<0, 3> {};

// Slides its panel in from one edge of the screen each time the panel is activated. The blend
// closes the same fraction of the gap every frame, so its speed follows the frame rate.
class UI_SlideIn : public Component {
 public:
  SlideType slideType = SlideType::FromBottom;
  float smooth = 0.1f;  // the per-frame blend factor, 0 to 1

  void awake() override;
  void onEnable() override;
  void update() override;

  // Puts the panel one screen away again and lets it slide back in.
  void OpenWindow();
  // Sends a vertically sliding panel up out of view (its resting place becomes 1.25 screens up).
  void CloseWindow();

  static void describe(TypeBuilder<UI_SlideIn>& t);

 private:
  bool vertical() const { return slideType == SlideType::FromBottom || slideType == SlideType::FromTop; }
  Ref<AnchoredRect> rectObject;
  Vec2 anchoredPosition;  // the resting place
  Vec2 startingPosition;  // where the panel is now
};

void registerMainMenuTypes(TypeRegistry& registry);

}  // namespace mr
