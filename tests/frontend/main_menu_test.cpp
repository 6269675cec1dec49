// The main menu in its scene: the first-run privacy panel holding the game, the start-up (device
// settings, music, adverts, the banner a scaled second later), the entry animation, the buttons,
// the quit dialog and the vehicle carousel; a menu without an ad manager or a sound manager; and
// its companions MainMenu1, MenuCamera and UI_SlideIn.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/registration.h"
#include "core/sounds_manager.h"
#include "frontend/main_menu.h"
#include "platform/audio/audio_source.h"
#include "platform/tween/easing.h"
#include "platform/tween/tween.h"
#include "platform/ui/controls.h"
#include "services/mob_ads_network.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/test_app.h"

namespace mr {
namespace {

using test::FrontendGame;

struct Target {
  const char* object;
  float x;
};
// Where the entry animation leaves the buttons (local x).
const Target kEntryTargets[] = {{"Title", 0.2f},      {"BtnPlay", 1.65f},     {"BtnRate", -4.0f},
                                {"BtnPolicy", -8.0f}, {"BtnSetting", -13.0f}, {"Exit", -12.0f}};
const char* const kQuitMovers[] = {"Title", "Exit", "BtnRate", "BtnPlay", "BtnPolicy", "BtnSetting"};

FrontendGame::Options opened() {
  FrontendGame::Options o;
  o.prefs = {{"FIRSTTIMEOPENING", 0}, {"ConsentSet", 1}};
  return o;
}

float localX(FrontendGame& g, const char* name) {
  return g.object(name).localPosition().x;
}

// Times of the banner show calls.
std::vector<double> bannerShows(const FrontendGame& g) {
  std::vector<double> out;
  for (const auto& n : g.of("ad", "call", "show"))
    if (n.text("ad") == "banner") out.push_back(n.time);
  return out;
}

TEST(MainMenuTest, FirstLaunchHoldsTheMenuWherePlacedUntilAccepted) {
  FrontendGame g("MainMenu");
  g.frames(1);
  EXPECT_TRUE(g.logged(LogLevel::Info, "First Time Opening"));
  EXPECT_EQ(g.app().store().getInt("FIRSTTIMEOPENING", 1), 0);
  // The advert consent sheet asks first; the privacy panel waits for its answer.
  EXPECT_TRUE(g.active("consentPanel"));
  EXPECT_FALSE(g.active("PolicyPanel"));
  EXPECT_FLOAT_EQ(g.app().time().timeScale(), 0);
  g.frames(3);
  EXPECT_FALSE(g.active("PolicyPanel"));
  ASSERT_EQ(g.press("DeclineBtn"), "");
  g.frames(1);
  EXPECT_FALSE(g.active("consentPanel"));
  EXPECT_TRUE(g.active("PolicyPanel"));
  EXPECT_FLOAT_EQ(g.app().time().timeScale(), 0);
  // The buttons cannot be reached past the panel, and nothing moves.
  EXPECT_FALSE(g.active("MenuButtons"));
  EXPECT_FALSE(g.active("VehicleCards"));
  EXPECT_FALSE(g.press("BtnPlay").empty());
  g.seconds(3);
  for (const Target& t : kEntryTargets) EXPECT_FLOAT_EQ(localX(g, t.object), 15) << t.object;
  MainMenu& menu = g.only<MainMenu>();
  EXPECT_TRUE(menu.isCallPending("CustumDisplayBanner"));

  ASSERT_EQ(g.press("PolicyAccept"), "");
  const double accepted = g.now();
  EXPECT_FLOAT_EQ(g.app().time().timeScale(), 1);
  EXPECT_FALSE(g.active("PolicyPanel"));
  EXPECT_TRUE(g.active("MenuButtons") && g.active("VehicleCards"));
  g.seconds(3.6);
  for (const Target& t : kEntryTargets) EXPECT_NEAR(localX(g, t.object), t.x, 1e-4) << t.object;
  // Three turns bring the title back to where it faced.
  EXPECT_NEAR(std::fmod(g.object("Title").localEulerAngles().y + 360, 360), 0, 1e-2);
  // The banner request comes one scaled second after the panel closed: the shown banner the ad
  // manager brought up by itself on loading comes first, in real time.
  auto shows = bannerShows(g);
  ASSERT_EQ(shows.size(), 2u);
  EXPECT_LT(shows[0], accepted + 1e-9);
  EXPECT_NEAR(shows[1] - accepted, 1.0, FrontendGame::kFrame + 1e-9);
  EXPECT_TRUE(g.errorFree()) << g.errors();
}

TEST(MainMenuTest, AFirstLaunchWithConsentAlreadyAnsweredShowsThePrivacyPanelAtOnce) {
  FrontendGame::Options o;
  o.prefs = {{"ConsentSet", 0}};
  FrontendGame g("MainMenu", std::move(o));
  g.frames(1);
  EXPECT_FALSE(g.active("consentPanel"));
  EXPECT_TRUE(g.active("PolicyPanel"));
  EXPECT_FLOAT_EQ(g.app().time().timeScale(), 0);
}

TEST(MainMenuTest, SecondLaunchShowsNoPanelAndStartsAtOnce) {
  FrontendGame::Options o = opened();
  o.prefs.erase("ConsentSet");
  FrontendGame g("MainMenu", std::move(o));
  g.frames(1);
  EXPECT_TRUE(g.logged(LogLevel::Info, "NOT First Time Opening"));
  int firstLines = 0;
  for (const LogLine& l : g.app().log().lines()) firstLines += l.text == "First Time Opening";
  EXPECT_EQ(firstLines, 0);
  EXPECT_FALSE(g.active("PolicyPanel"));
  EXPECT_FLOAT_EQ(g.app().time().timeScale(), 1);
  EXPECT_TRUE(g.of("time_scale").empty());
  g.seconds(3.6);
  for (const Target& t : kEntryTargets) EXPECT_NEAR(localX(g, t.object), t.x, 1e-4) << t.object;
  auto shows = bannerShows(g);
  ASSERT_FALSE(shows.empty());
  EXPECT_NEAR(shows.back(), 1.0 + FrontendGame::kFrame, FrontendGame::kFrame + 1e-9);
}

TEST(MainMenuTest, StartSetsTheDeviceTheVehicleAndTheMusicAndStartsTheAdverts) {
  FrontendGame g("MainMenu", opened());
  g.gm().current_Color = 5;
  g.frames(1);
  const Device& d = g.app().device();
  EXPECT_TRUE(d.keepScreenOn());
  EXPECT_EQ(d.vSyncCount(), 0);
  EXPECT_EQ(d.targetFrameRate(), 30);
  MainMenu& menu = g.only<MainMenu>();
  EXPECT_EQ(MainMenu::instance().get(), &menu);
  EXPECT_EQ(menu.truck_num, 1);
  EXPECT_EQ(g.gm().current_Color, 1);
  EXPECT_TRUE(g.component<AudioSource>("MainMenuMusic").isPlaying());
  EXPECT_EQ(g.of("ad", "call", "initialize").size(), 1u);
}

TEST(MainMenuTest, PolicyAndVisitingTheWebPage) {
  FrontendGame g("MainMenu", opened());
  g.seconds(3.6);  // the buttons slide in first
  // Opened later, the panel covers the buttons but does not pause the game.
  ASSERT_EQ(g.press("BtnPolicy"), "");
  EXPECT_TRUE(g.active("PolicyPanel"));
  EXPECT_FALSE(g.active("MenuButtons"));
  EXPECT_FLOAT_EQ(g.app().time().timeScale(), 1);
  const int clicks = g.plays("ButtonSound");
  ASSERT_EQ(g.press("PolicyVisit"), "");
  EXPECT_EQ(g.plays("ButtonSound"), clicks + 1);
  auto links = g.of("open_url");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].text("url"), g.only<MainMenu>().privacyPolicyLink);
  EXPECT_FALSE(g.active("PolicyPanel"));
  EXPECT_TRUE(g.active("MenuButtons"));
  EXPECT_TRUE(g.of("time_scale").empty());  // never paused, so closing changes nothing either
}

TEST(MainMenuTest, PlayPlaysItsCueReportsAndLoadsLevelSelection) {
  FrontendGame g("MainMenu", opened());
  g.seconds(1);
  ASSERT_EQ(g.press("BtnPlay"), "");
  EXPECT_EQ(g.plays("PlayButtonSound"), 1);
  EXPECT_EQ(g.reports(), std::vector<std::string>{"MainMenu PlayButtonClicked=None"});
  EXPECT_EQ(g.app().scenes().activeIndex(), 0);  // at the end of the frame
  g.frames(1);
  EXPECT_EQ(g.app().scenes().activeIndex(), 1);
}

TEST(MainMenuTest, LinksAndTheVehicleCards) {
  FrontendGame g("MainMenu", opened());
  g.seconds(3.6);  // the buttons slide in first
  MainMenu& menu = g.only<MainMenu>();
  ASSERT_EQ(g.press("BtnRate"), "");
  ASSERT_EQ(g.press("BtnMore"), "");
  auto links = g.of("open_url");
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].text("url"), menu.storeDetailsLink + g.app().device().packageId());
  EXPECT_EQ(links[1].text("url"), menu.publisherPageLink);
  EXPECT_EQ(g.plays("ButtonSound"), 2);

  ASSERT_EQ(g.press("BtnVehicle"), "");
  g.seconds(1);
  EXPECT_EQ(g.plays("ButtonSound"), 3);
  for (int step = 0; step < 2; ++step) {  // the carousel shows card 1: two steps to card 3
    ASSERT_EQ(g.press("ArrowRight"), "");
    g.seconds(0.3);
  }
  ASSERT_EQ(g.press("Vehicle3"), "");
  EXPECT_EQ(g.gm().bus_Number, 3);
  EXPECT_EQ(g.plays("ButtonSound"), 3);  // the arrows and the cards play no sound
  g.frames(1);
  EXPECT_EQ(g.app().scenes().activeIndex(), 1);
}

// The way to the player's board and on to the name screen.
TEST(MainMenuTest, ScoresOpensTheBoardWhoseNameButtonOpensTheNameScreen) {
  FrontendGame g("MainMenu", opened());
  g.seconds(3.6);
  ASSERT_EQ(g.press("BtnBoard"), "");
  EXPECT_EQ(g.plays("ButtonSound"), 1);
  g.frames(1);
  EXPECT_EQ(g.app().scenes().activeName(), "Leaderboard");
  g.seconds(1);
  ASSERT_EQ(g.press("BtnName"), "");
  g.frames(1);
  EXPECT_EQ(g.app().scenes().activeName(), "PlayerName");
  EXPECT_TRUE(g.errorFree()) << g.errors();
}

TEST(MainMenuTest, SettingPlaysTheButtonCueTwiceAndTheSettingsOkBringsTheMenuBack) {
  FrontendGame g("MainMenu", opened());
  g.seconds(3.6);  // the buttons slide in first
  ASSERT_EQ(g.press("BtnSetting"), "");
  EXPECT_EQ(g.plays("ButtonSound"), 2);
  EXPECT_TRUE(g.active("Settings"));
  EXPECT_FALSE(g.active("MenuButtons"));
  EXPECT_FALSE(g.active("VehicleCards"));
  ASSERT_EQ(g.press("SettingsOk"), "");
  EXPECT_FALSE(g.active("Settings"));
  EXPECT_TRUE(g.active("MenuButtons") && g.active("VehicleCards"));
  EXPECT_TRUE(g.errorFree()) << g.errors();
}

TEST(MainMenuTest, QuitDialogOpensAndClosingItReplaysTheEntryWithABouncingTitle) {
  FrontendGame g("MainMenu", opened());
  g.seconds(3.6);
  ASSERT_EQ(g.press("Exit"), "");
  g.seconds(3.1);
  for (const char* name : kQuitMovers) EXPECT_NEAR(localX(g, name), 15, 1e-4) << name;
  EXPECT_NEAR(g.object("Quitpanel").localPosition().y, 0, 1e-4);

  ASSERT_EQ(g.press("QuitNo"), "");
  Tweens& tweens = Tweens::of(g.app());
  TweenHandle move = tweens.running(g.object("Title"), TweenKind::Move);
  TweenHandle spin = tweens.running(g.object("Title"), TweenKind::Rotate);
  EXPECT_DOUBLE_EQ(move.duration(), 1.0);
  EXPECT_DOUBLE_EQ(spin.duration(), 1.5);
  g.seconds(0.5);
  // Half way the title stands where the bounce curve puts it, from 15 towards 0.2.
  const double t = move.progress();
  const double expected = 15 + (0.2 - 15) * findEasing("easeOutBounce")(t);
  EXPECT_NEAR(localX(g, "Title"), expected, 1e-3);
  EXPECT_NEAR(g.object("Quitpanel").localPosition().y, 15, 1e-4);
  g.seconds(3.1);
  for (const Target& target : kEntryTargets)
    EXPECT_NEAR(localX(g, target.object), target.x, 1e-4) << target.object;
}

TEST(MainMenuTest, QuitYesReportsAndQuitsAtTheEndOfTheFrame) {
  FrontendGame g("MainMenu", opened());
  g.seconds(3.6);  // the buttons slide in first
  ASSERT_EQ(g.press("Exit"), "");
  g.seconds(3.1);  // the dialog slides down
  ASSERT_EQ(g.press("QuitYes"), "");
  EXPECT_TRUE(g.app().quitRequested());
  auto quit = g.of("quit");
  auto report = g.of("analytics", "event", "MainMenu");
  ASSERT_EQ(quit.size(), 1u);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(g.reports().back(), "MainMenu QuitedGame=None");
}

TEST(MainMenuTest, TheCarouselStopsAtTheFirstAndTheLastCard) {
  FrontendGame g("MainMenu", opened());
  g.seconds(1);
  ASSERT_EQ(g.press("BtnVehicle"), "");
  g.seconds(1);
  MainMenu& menu = g.only<MainMenu>();
  GameObject& row = g.object("Experiment");
  const float x0 = row.position().x;
  struct Step {
    const char* arrow;
    int card;
    float offset;  // of the row from where it started
  };
  const Step steps[] = {{"ArrowLeft", 1, 0},    {"ArrowRight", 2, -14}, {"ArrowRight", 3, -28},
                        {"ArrowRight", 4, -42}, {"ArrowRight", 4, -42}, {"ArrowLeft", 3, -28},
                        {"ArrowLeft", 2, -14},  {"ArrowLeft", 1, 0},    {"ArrowLeft", 1, 0}};
  for (const Step& s : steps) {
    ASSERT_EQ(g.press(s.arrow), "");
    EXPECT_EQ(menu.truck_num, s.card) << s.arrow;
    g.seconds(0.3);
    EXPECT_NEAR(row.position().x, x0 + s.offset, 1e-3) << s.arrow << " to card " << s.card;
  }
  EXPECT_EQ(g.plays("ButtonSound"), 1);  // "Choose vehicle" only: the arrows play no sound
}

TEST(MainMenuTest, ButtonsOutMovesFourButtonsToTheLeftEdgeInTurn) {
  FrontendGame g("MainMenu", opened());
  g.seconds(3.6);
  ASSERT_EQ(g.press("BtnVehicle"), "");
  g.seconds(0.8);
  for (const char* name : {"BtnRate", "BtnPolicy", "BtnSetting"})
    EXPECT_NEAR(g.object(name).position().x, -10, 1e-4) << name;
  EXPECT_GT(g.object("BtnPlay").position().x, -10 + 0.1);  // starts a quarter second later
  g.seconds(0.3);
  EXPECT_NEAR(g.object("BtnPlay").position().x, -10, 1e-4);
  EXPECT_NEAR(localX(g, "Exit"), -12, 1e-4);  // the quit button stays
}

// "Choose vehicle" sends the four buttons off the left edge and raises the carousel into their
// place; its back button lowers the carousel and the buttons come back where they can be pressed.
TEST(MainMenuTest, TheCarouselTakesTheButtonsPlaceAndItsBackButtonGivesItBack) {
  FrontendGame g("MainMenu", opened());
  g.seconds(3.6);
  GameObject& carousel = g.object("VehicleCards");
  const float away = carousel.localPosition().y;
  EXPECT_LT(away, -5);
  EXPECT_NE(g.press("Vehicle1"), "") << "the carousel waits out of view";
  ASSERT_EQ(g.press("BtnVehicle"), "");
  g.seconds(1.1);
  EXPECT_NEAR(carousel.localPosition().y, 0, 1e-4);
  for (const char* name : {"BtnPlay", "BtnRate", "BtnPolicy", "BtnSetting"})
    EXPECT_NE(g.press(name).find("off the screen"), std::string::npos) << name;

  ASSERT_EQ(g.press("VehicleBack"), "");
  EXPECT_EQ(g.plays("ButtonSound"), 2);
  g.seconds(1.3);
  EXPECT_NEAR(carousel.localPosition().y, away, 1e-4);
  for (const Target& t : kEntryTargets) EXPECT_NEAR(localX(g, t.object), t.x, 1e-4) << t.object;
  ASSERT_EQ(g.press("BtnPolicy"), "");
  EXPECT_TRUE(g.active("PolicyPanel"));
  ASSERT_EQ(g.press("PolicyAccept"), "");
  ASSERT_EQ(g.press("BtnPlay"), "");
  g.frames(1);
  EXPECT_EQ(g.app().scenes().activeIndex(), 1);
  EXPECT_TRUE(g.errorFree()) << g.errors();
}

// The quit dialog's No plays the entry animation, which brings the buttons back to where the
// carousel stands: the carousel goes down with it.
TEST(MainMenuTest, ClosingTheQuitDialogLowersARaisedCarousel) {
  FrontendGame g("MainMenu", opened());
  g.seconds(3.6);
  GameObject& carousel = g.object("VehicleCards");
  const float away = carousel.localPosition().y;
  ASSERT_EQ(g.press("BtnVehicle"), "");
  g.seconds(1.1);
  ASSERT_EQ(g.press("Exit"), "");
  g.seconds(3.1);
  ASSERT_EQ(g.press("QuitNo"), "");
  g.seconds(3.6);
  EXPECT_NEAR(carousel.localPosition().y, away, 1e-4);
  for (const Target& t : kEntryTargets) EXPECT_NEAR(localX(g, t.object), t.x, 1e-4) << t.object;
  EXPECT_EQ(g.press("BtnPlay"), "");
}

// ---------------------------------------------------------------- a menu built in code

// Just enough of a menu: the named objects, two button groups, the privacy panel; no ad manager
// and no sound manager.
void bareMenu(World& w) {
  GameObject& root = w.create("Menu");
  auto& menu = root.addComponent<MainMenu>();
  for (const char* name : {"Title", "Quitpanel", "Experiment"}) w.create(name, &root);
  GameObject& buttons = w.create("Buttons", &root);
  for (const char* name : {"BtnPlay", "BtnRate", "BtnPolicy", "BtnSetting", "Exit"}) {
    GameObject& b = w.create(name, &buttons);
    b.setLocalPosition({15, 0, 0});
  }
  GameObject& cards = w.create("Cards", &root);
  menu.menuPanel = {buttons.ref(), cards.ref()};
  menu.PolicyPanel = w.create("PolicyPanel", &root, false).ref();
}

TEST(MainMenuTest, WithoutAnAdManagerTheMenuSaysSoAndRunsOn) {
  test::TestApp t(registerAllTypes);
  t.scenes->builders["Zero"] = bareMenu;
  t.app->store().setInt("FIRSTTIMEOPENING", 0);
  ASSERT_TRUE(t.app->launch(0));
  t.frames(1);
  EXPECT_TRUE(t.logged(LogLevel::Error, "no ad manager (MobAdsNetwork)"));
  t.seconds(3.6);  // the delayed banner request finds no manager either, quietly
  EXPECT_NEAR(t.world().find("BtnPlay")->localPosition().x, 1.65, 1e-4);
  MainMenu* menu = t.world().findObjectOfType<MainMenu>();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->isCallPending("CustumDisplayBanner"));
  int errors = 0;
  for (const LogLine& l : t.app->log().lines()) errors += l.level == LogLevel::Error;
  EXPECT_EQ(errors, 1);
}

TEST(MainMenuTest, WithoutASoundManagerSettingOnlyHidesTheMenu) {
  test::TestApp t(registerAllTypes);
  t.scenes->builders["Zero"] = bareMenu;
  t.app->store().setInt("FIRSTTIMEOPENING", 0);
  ASSERT_TRUE(t.app->launch(0));
  t.frames(1);
  ASSERT_FALSE(SoundsManager::instance());
  t.world().findObjectOfType<MainMenu>()->setting();
  EXPECT_EQ(t.world().find("Buttons"), nullptr);
  EXPECT_EQ(t.world().find("Cards"), nullptr);
}

TEST(MainMenuTest, AFirstLaunchMenuLeftUnansweredDoesNotLeaveTheGameFrozen) {
  FrontendGame g("MainMenu");
  g.frames(1);
  ASSERT_FLOAT_EQ(g.app().time().timeScale(), 0);
  g.app().scenes().load("Leaderboard");
  g.frames(1);
  EXPECT_FLOAT_EQ(g.app().time().timeScale(), 1);
}

// ---------------------------------------------------------------- MainMenu1 and MenuCamera

TEST(MainMenu1Test, LoadsByNameShowingTheIndicatorAndQuits) {
  FrontendGame g("Leaderboard");
  g.frames(1);
  MainMenu1& target = g.only<MainMenu1>();
  target.LoadLevel("NoSuchScreen");
  EXPECT_TRUE(g.logged(LogLevel::Error, "no scene named \"NoSuchScreen\""));
  EXPECT_FALSE(g.active("Loading"));  // nothing is coming
  ASSERT_EQ(g.press("BackToMenu"), "");
  EXPECT_TRUE(g.active("Loading"));
  g.frames(1);
  EXPECT_EQ(g.app().scenes().activeName(), "MainMenu");

  FrontendGame q("Leaderboard");
  q.frames(1);
  q.only<MainMenu1>().Exit();
  EXPECT_TRUE(q.app().quitRequested());
}

TEST(MenuCameraTest, SwitchedOffOnlyInAGarage) {
  for (const char* scene : {"Garage2", "GarageIndoor", "MainMenu", "garage"}) {
    test::TestApp t(registerAllTypes, {{0, scene, "zero"}});
    t.scenes->builders[scene] = [](World& w) { w.create("Cam").addComponent<MenuCamera>(); };
    ASSERT_TRUE(t.app->launch(0));
    t.frames(1);
    const bool garage = std::string(scene).find("Garage") != std::string::npos;
    EXPECT_EQ(t.world().find("Cam") == nullptr, garage) << scene;
  }
}

// ---------------------------------------------------------------- UI_SlideIn

struct SlidePanel {
  test::TestApp t{registerAllTypes};
  GameObject* panel = nullptr;
  UI_SlideIn* slide = nullptr;
  AnchoredRect* rect = nullptr;

  SlidePanel(SlideType type, float smooth, Vec2 rest) {
    t.scenes->builders["Zero"] = [=, this](World& w) {
      panel = &w.create("Panel", nullptr, false);
      rect = &panel->addComponent<AnchoredRect>();
      rect->anchoredPosition = rest;
      slide = &panel->addComponent<UI_SlideIn>();
      slide->slideType = type;
      slide->smooth = smooth;
    };
    t.app->device().setScreenSize(800, 600);
    t.app->launch(0);
  }
};

TEST(UISlideInTest, EachEdgeStartsOneScreenAwayAndClosesTheSameFractionEveryFrame) {
  struct Case {
    SlideType type;
    Vec2 offset;  // where activation puts the panel, from its resting place
  };
  const Case cases[] = {{SlideType::FromBottom, {0, -600}},
                        {SlideType::FromTop, {0, 600}},
                        {SlideType::FromLeft, {-800, 0}},
                        {SlideType::FromRight, {800, 0}}};
  const float smooth = 0.25f;
  const double kept = 1 - (3 * 0.25 * 0.25 - 2 * 0.25 * 0.25 * 0.25);  // of the gap, per frame
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    SlidePanel p(c.type, smooth, {40, 30});
    p.panel->setActive(true);
    EXPECT_FLOAT_EQ(p.rect->anchoredPosition.x, 40 + c.offset.x);
    EXPECT_FLOAT_EQ(p.rect->anchoredPosition.y, 30 + c.offset.y);
    for (int frame = 1; frame <= 3; ++frame) {
      p.t.frames(1);
      EXPECT_NEAR(p.rect->anchoredPosition.x, 40 + c.offset.x * std::pow(kept, frame), 1e-2) << frame;
      EXPECT_NEAR(p.rect->anchoredPosition.y, 30 + c.offset.y * std::pow(kept, frame), 1e-2) << frame;
    }
  }
}

TEST(UISlideInTest, TheOffsetAddsToWhereThePanelIsAndCloseSendsAVerticalPanelUp) {
  SlidePanel p(SlideType::FromBottom, 1.0f, {0, 50});
  p.panel->setActive(true);
  p.t.frames(1);  // a factor of 1 arrives at once
  EXPECT_FLOAT_EQ(p.rect->anchoredPosition.y, 50);
  p.slide->OpenWindow();
  p.slide->OpenWindow();  // twice before a frame: two screens down
  EXPECT_FLOAT_EQ(p.rect->anchoredPosition.y, 50 - 1200);

  p.t.frames(1);
  p.slide->CloseWindow();
  p.panel->setActive(false);
  p.panel->setActive(true);
  p.t.frames(1);
  EXPECT_FLOAT_EQ(p.rect->anchoredPosition.y, 1.25f * 600);

  // A sideways panel does not move on close.
  SlidePanel side(SlideType::FromLeft, 1.0f, {10, 20});
  side.panel->setActive(true);
  side.t.frames(1);
  side.slide->CloseWindow();
  side.t.frames(2);
  EXPECT_FLOAT_EQ(side.rect->anchoredPosition.x, 10);
  EXPECT_FLOAT_EQ(side.rect->anchoredPosition.y, 20);
}

TEST(UISlideInTest, APanelWithoutARectangleIsReportedAndLeftAlone) {
  test::TestApp t(registerAllTypes);
  t.scenes->builders["Zero"] = [](World& w) { w.create("Bare").addComponent<UI_SlideIn>(); };
  ASSERT_TRUE(t.app->launch(0));
  t.frames(2);
  EXPECT_TRUE(t.logged(LogLevel::Error, "UI_SlideIn on \"Bare\" needs an AnchoredRect"));
}

}  // namespace
}  // namespace mr
