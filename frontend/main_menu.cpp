#include "frontend/main_menu.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "core/game_manager.h"
#include "core/sounds_manager.h"
#include "frontend/screen_helpers.h"
#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_objects.h"
#include "platform/tween/tween.h"
#include "platform/ui/controls.h"
#include "services/analytics_events.h"
#include "services/consent.h"
#include "services/mob_ads_network.h"

namespace mr {

namespace {

constexpr const char* kFirstTimeOpening = "FIRSTTIMEOPENING";

// One row of the menu's animation tables: one axis of one named object, in local space.
struct MenuMove {
  const char* object;
  TweenKind kind;
  Axes axis;
  float target;
  double time;
  EasingName easing;
};

constexpr MenuMove kEntry[] = {
    {"Title", TweenKind::Move, Axes::X, 0.2f, 0.75, ease::kInOutCubic},
    {"Title", TweenKind::Rotate, Axes::Y, 1080, 1.0, ease::kInOutCubic},
    {"BtnPlay", TweenKind::Move, Axes::X, 1.65f, 2.0, ease::kInOutCubic},
    {"BtnRate", TweenKind::Move, Axes::X, -4.0f, 3.0, ease::kInOutCubic},
    {"BtnPolicy", TweenKind::Move, Axes::X, -8.0f, 3.0, ease::kInOutCubic},
    {"BtnSetting", TweenKind::Move, Axes::X, -13.0f, 3.0, ease::kInOutCubic},
    {"Exit", TweenKind::Move, Axes::X, -12.0f, 3.5, ease::kInOutCubic},
};

constexpr MenuMove kQuitOpen[] = {
    {"Title", TweenKind::Move, Axes::X, 15, 0.75, ease::kInOutCubic},
    {"Exit", TweenKind::Move, Axes::X, 15, 1.0, ease::kInOutCubic},
    {"BtnRate", TweenKind::Move, Axes::X, 15, 1.0, ease::kInOutCubic},
    {"BtnPlay", TweenKind::Move, Axes::X, 15, 2.0, ease::kInOutCubic},
    {"BtnPolicy", TweenKind::Move, Axes::X, 15, 2.0, ease::kInOutCubic},
    {"BtnSetting", TweenKind::Move, Axes::X, 15, 2.0, ease::kInOutCubic},
    {"Quitpanel", TweenKind::Move, Axes::Y, 0, 3.0, ease::kInOutCubic},
};

// Closing the quit dialog plays the entry animation again, with a bouncing title and a slower spin.
constexpr MenuMove kQuitClose[] = {
    {"Quitpanel", TweenKind::Move, Axes::Y, 15, 0.5, ease::kInOutCubic},
    {"Title", TweenKind::Move, Axes::X, 0.2f, 1.0, ease::kOutBounce},
    {"Title", TweenKind::Rotate, Axes::Y, 1080, 1.5, ease::kInOutCubic},
    {"BtnPlay", TweenKind::Move, Axes::X, 1.65f, 2.0, ease::kInOutCubic},
    {"BtnRate", TweenKind::Move, Axes::X, -4.0f, 3.0, ease::kInOutCubic},
    {"BtnPolicy", TweenKind::Move, Axes::X, -8.0f, 3.0, ease::kInOutCubic},
    {"BtnSetting", TweenKind::Move, Axes::X, -13.0f, 3.0, ease::kInOutCubic},
    {"Exit", TweenKind::Move, Axes::X, -12.0f, 3.5, ease::kInOutCubic},
};

// The four buttons that "Choose vehicle" sent away come back to where the entry animation left
// them, quicker than the entry: the player is waiting for them.
constexpr MenuMove kButtonsBack[] = {
    {"BtnPlay", TweenKind::Move, Axes::X, 1.65f, 1.0, ease::kOutCubic},
    {"BtnRate", TweenKind::Move, Axes::X, -4.0f, 1.2, ease::kOutCubic},
    {"BtnPolicy", TweenKind::Move, Axes::X, -8.0f, 1.2, ease::kOutCubic},
    {"BtnSetting", TweenKind::Move, Axes::X, -13.0f, 1.2, ease::kOutCubic},
};

void play(App& app, std::span<const MenuMove> moves) {
  Tweens& tweens = Tweens::of(app);
  for (const MenuMove& m : moves)
    tweens
        .tween(app.world().find(m.object), m.kind, TweenMode::To, m.axis, Vec3{m.target, m.target, m.target})
        .time(m.time)
        .easing(m.easing)
        .local()
        .start();
}

}  // namespace

Ref<MainMenu>& MainMenu::instance() {
  return appInstance<MainMenu>();
}

void MainMenu::start() {
  instance() = Ref<MainMenu>(this);
  Device& device = app().device();
  device.setKeepScreenOn(true);

  Store& store = app().store();
  const bool firstOpening = store.getInt(kFirstTimeOpening, 1) == 1;
  if (firstOpening) {
    app().log().info("First Time Opening");
    // One question at a time: the advert consent sheet comes first (its answer is meant to reach
    // the advertising service before anything else), the privacy panel once it is answered.
    GameObject& panel = requireField(PolicyPanel, "MainMenu", "PolicyPanel");
    auto* consent = world().findObjectOfType<ConcentAndPolicy>();
    if (consent && consent->awaitsAnswer()) {
      panel.setActive(false);
      consent->whenAnswered([menu = Ref<MainMenu>(this)] {
        if (MainMenu* m = menu.get(); m && m->holdsTimeScale_)
          requireField(m->PolicyPanel, "MainMenu", "PolicyPanel").setActive(true);
      });
    } else {
      panel.setActive(true);
    }
    app().time().setTimeScale(0);
    holdsTimeScale_ = true;
    store.setInt(kFirstTimeOpening, 0);
  } else {
    app().log().info("NOT First Time Opening");
    requireField(PolicyPanel, "MainMenu", "PolicyPanel").setActive(false);
  }

  truck_num = 1;
  GameManager::Instance().current_Color = 1;
  device.setVSyncCount(0);
  device.setTargetFrameRate(30);

  vehiclesShown_ = false;
  if (const GameObject* panel = vehiclePanel.get()) vehiclesAwayY_ = panel->localPosition().y;

  play(app(), kEntry);
  // The privacy panel covers the menu: its buttons come back with accept() or visitweb(). They are
  // hidden only now, so that the entry animation has found them; it waits with them.
  if (firstOpening) showMenuPanel(false);

  frontend::playCue(SoundsLocation::MainMenu);

  // The ad manager comes with the first scene and lives across loads. A scene without one loses
  // its adverts, not the menu.
  if (MobAdsNetwork* ads = MobAdsNetwork::instance().get()) {
    if (!ads->initialized) ads->InitializeAds();
  } else {
    app().log().error("MainMenu: there is no ad manager (MobAdsNetwork) in the scene; adverts stay off");
  }
  callLater("CustumDisplayBanner", 1.0);
}

// The privacy panel's hold on the game belongs to this menu: a scene loaded past the unanswered
// panel does not start frozen.
void MainMenu::onDestroy() {
  if (holdsTimeScale_) app().time().setTimeScale(1);
  holdsTimeScale_ = false;
}

void MainMenu::showMenuPanel(bool shown) {
  for (std::size_t i = 0; i < menuPanel.size(); ++i) {
    if (GameObject* o = menuPanel[i].get())
      o->setActive(shown);
    else
      app().log().error("MainMenu.menuPanel entry " + std::to_string(i) + " is empty");
  }
}

void MainMenu::buttonClick() {
  frontend::playCue(SoundsLocation::ButtonSound);
}

void MainMenu::PlayBtnUp() {
  frontend::playCue(SoundsLocation::PlayBtnSoun);
  app().scenes().load(1);
  // The new scene replaces this one at the end of the frame, so the report still goes out.
  AnalyticsTessel::EventReport(analyticsScenes::MainMenu, analyticsGameEvents::PlayButtonClicked);
}

void MainMenu::RateBtnUp() {
  buttonClick();
  app().device().openUrl(storeDetailsLink + app().device().packageId());
}

void MainMenu::FunBtnUp() {
  buttonClick();
  app().device().openUrl(publisherPageLink);
}

void MainMenu::policy() {
  buttonClick();
  requireField(PolicyPanel, "MainMenu", "PolicyPanel").setActive(true);
  showMenuPanel(false);
}

void MainMenu::closePolicyPanel() {
  requireField(PolicyPanel, "MainMenu", "PolicyPanel").setActive(false);
  app().time().setTimeScale(1);
  holdsTimeScale_ = false;
  showMenuPanel(true);
}

void MainMenu::accept() {
  buttonClick();
  closePolicyPanel();
}

void MainMenu::visitweb() {
  buttonClick();
  app().device().openUrl(privacyPolicyLink);
  closePolicyPanel();
}

void MainMenu::setting() {
  buttonClick();
  if (SoundsManager* s = SoundsManager::instance().get()) {
    s->SettingsPanel();
    buttonClick();
  }
  showMenuPanel(false);
}

void MainMenu::Exit() {
  buttonClick();
  play(app(), kQuitOpen);
}

void MainMenu::quit_Yes() {
  // The quit takes effect at the end of the frame, after the report.
  app().device().quit();
  AnalyticsTessel::EventReport(analyticsScenes::MainMenu, analyticsGameEvents::QuitedGame);
}

void MainMenu::quit_No() {
  buttonClick();
  play(app(), kQuitClose);
  // The buttons come back to where the carousel stands.
  showVehicles(false);
}

void MainMenu::moveCarousel(float dx) {
  GameObject& row = requireObject(world(), "Experiment");
  Tweens::of(app())
      .moveTo(row, Axes::X, row.position().x + dx)
      .time(0.2)
      .easing(ease::kOutElastic)
      .world()
      .start();
}

void MainMenu::rightArrow() {
  if (++truck_num > 4) {
    truck_num = 4;
    return;
  }
  moveCarousel(-14);
}

void MainMenu::leftArrow() {
  if (--truck_num <= 0) {
    truck_num = 1;
    return;
  }
  moveCarousel(14);
}

void MainMenu::chooseVehicle(int number) {
  GameManager::Instance().bus_Number = number;
  app().scenes().load(1);
}

void MainMenu::car1() {
  chooseVehicle(1);
}
void MainMenu::car2() {
  chooseVehicle(2);
}
void MainMenu::car3() {
  chooseVehicle(3);
}
void MainMenu::car4() {
  chooseVehicle(4);
}

void MainMenu::backBUtton() {
  buttonClick();
  Tweens& tweens = Tweens::of(app());
  for (const char* name : {"BtnPlay", "BtnRate", "BtnPolicy", "BtnSetting"})
    tweens.moveTo(world().find(name), Axes::X, -10)
        .time(0.5)
        .delay(std::string_view(name) == "BtnPlay" ? 0.5 : 0.25)
        .easing(ease::kInOutCubic)
        .world()
        .start();
  showVehicles(true);
}

void MainMenu::closeVehicles() {
  buttonClick();
  showVehicles(false);
  play(app(), kButtonsBack);
}

// The player's best runs; the board leads on to the name screen.
void MainMenu::leaderboard() {
  buttonClick();
  app().scenes().load("Leaderboard");
}

void MainMenu::showVehicles(bool shown) {
  GameObject* panel = vehiclePanel.get();
  if (!panel || shown == vehiclesShown_) return;
  vehiclesShown_ = shown;
  // Up once the buttons have begun to leave; down at once, ahead of the buttons coming back.
  Tweens::of(app())
      .moveTo(*panel, Axes::Y, shown ? 0.0f : vehiclesAwayY_)
      .time(0.5)
      .delay(shown ? 0.3 : 0.0)
      .easing(shown ? ease::kOutCubic : ease::kInOutCubic)
      .local()
      .start();
}

void MainMenu::CustumDisplayBanner() {
  if (MobAdsNetwork* ads = MobAdsNetwork::instance().get()) ads->showBanner();
}

void MainMenu::describe(TypeBuilder<MainMenu>& t) {
  t.field("menuPanel", &MainMenu::menuPanel)
      .field("PolicyPanel", &MainMenu::PolicyPanel)
      .field("truck_num", &MainMenu::truck_num)
      .field("vehiclePanel", &MainMenu::vehiclePanel)
      .field("storeDetailsLink", &MainMenu::storeDetailsLink)
      .field("publisherPageLink", &MainMenu::publisherPageLink)
      .field("privacyPolicyLink", &MainMenu::privacyPolicyLink)
      .method("PlayBtnUp", &MainMenu::PlayBtnUp)
      .method("RateBtnUp", &MainMenu::RateBtnUp)
      .method("FunBtnUp", &MainMenu::FunBtnUp)
      .method("policy", &MainMenu::policy)
      .method("accept", &MainMenu::accept)
      .method("visitweb", &MainMenu::visitweb)
      .method("setting", &MainMenu::setting)
      .method("Exit", &MainMenu::Exit)
      .method("quit_Yes", &MainMenu::quit_Yes)
      .method("quit_No", &MainMenu::quit_No)
      .method("rightArrow", &MainMenu::rightArrow)
      .method("leftArrow", &MainMenu::leftArrow)
      .method("car1", &MainMenu::car1)
      .method("car2", &MainMenu::car2)
      .method("car3", &MainMenu::car3)
      .method("car4", &MainMenu::car4)
      .method("backBUtton", &MainMenu::backBUtton)
      .method("closeVehicles", &MainMenu::closeVehicles)
      .method("leaderboard", &MainMenu::leaderboard)
      .method("buttonClick", &MainMenu::buttonClick)
      .method("CustumDisplayBanner", &MainMenu::CustumDisplayBanner);
}

// ---------------------------------------------------------------- MainMenu1

void MainMenu1::LoadLevel(std::string name) {
  GameObject* loading = Loading.get();
  if (loading)
    loading->setActive(true);
  else
    app().log().error("MainMenu1.Loading is not set in the scene");
  // A name outside the scene table loads nothing (the scene manager says why): the indicator
  // does not stay up for a load that will never come.
  if (!app().scenes().load(name) && loading) loading->setActive(false);
}

void MainMenu1::Exit() {
  app().device().quit();
}

void MainMenu1::describe(TypeBuilder<MainMenu1>& t) {
  t.field("Loading", &MainMenu1::Loading)
      .method("LoadLevel", &MainMenu1::LoadLevel)
      .method("Exit", &MainMenu1::Exit);
}

// ---------------------------------------------------------------- MenuCamera

void MenuCamera::start() {
  if (app().scenes().activeName().find("Garage") != std::string::npos) object().setActive(false);
}

// ---------------------------------------------------------------- UI_SlideIn

void UI_SlideIn::awake() {
  rectObject = Ref<AnchoredRect>(object().getComponent<AnchoredRect>());
  if (!rectObject) {
    app().log().error("UI_SlideIn on \"" + object().name() + "\" needs an AnchoredRect on the same object");
    return;
  }
  anchoredPosition = rectObject->anchoredPosition;
  startingPosition = anchoredPosition;
}

void UI_SlideIn::onEnable() {
  OpenWindow();
}

void UI_SlideIn::OpenWindow() {
  AnchoredRect* rect = rectObject.get();
  if (!rect) return;
  const Device& device = app().device();
  const auto width = static_cast<float>(device.screenWidth());
  const auto height = static_cast<float>(device.screenHeight());
  switch (slideType) {
    case SlideType::FromBottom:
      startingPosition.y -= height;
      break;
    case SlideType::FromTop:
      startingPosition.y += height;
      break;
    case SlideType::FromLeft:
      startingPosition.x -= width;
      break;
    case SlideType::FromRight:
      startingPosition.x += width;
      break;
  }
  rect->anchoredPosition = startingPosition;
}

void UI_SlideIn::update() {
  AnchoredRect* rect = rectObject.get();
  if (!rect) return;
  const float t = std::clamp(smooth, 0.0f, 1.0f);
  const float eased = t * t * (3 - 2 * t);
  auto blend = [eased](float from, float to) { return from + (to - from) * eased; };
  if (vertical())
    startingPosition.y = blend(startingPosition.y, anchoredPosition.y);
  else
    startingPosition.x = blend(startingPosition.x, anchoredPosition.x);
  rect->anchoredPosition = startingPosition;
}

void UI_SlideIn::CloseWindow() {
  anchoredPosition.y = 1.25f * static_cast<float>(app().device().screenHeight());
}

void UI_SlideIn::describe(TypeBuilder<UI_SlideIn>& t) {
  t.field("slideType", &UI_SlideIn::slideType)
      .field("smooth", &UI_SlideIn::smooth)
      .method("OpenWindow", &UI_SlideIn::OpenWindow)
      .method("CloseWindow", &UI_SlideIn::CloseWindow);
}

void registerMainMenuTypes(TypeRegistry& registry) {
  registry.add<MainMenu>("MainMenu");
  registry.add<MainMenu1>("MainMenu1");
  registry.add<MenuCamera>("MenuCamera");
  registry.add<UI_SlideIn>("UI_SlideIn");
}

}  // namespace mr
