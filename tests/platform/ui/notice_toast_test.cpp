// The toast that tells the player what went wrong with the save: shown at the bottom centre, clear
// of the screen's bottom corners, for a few seconds of real time, paused game or not, and never in
// the way of a finger.
#include "platform/ui/notice_toast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/test_app.h"

namespace mr {
namespace {

std::vector<OverlayPanel> panelsOf(const NoticeToast& toast, const UiLayout& layout) {
  std::vector<OverlayPanel> out;
  toast.panels(layout, out);
  return out;
}

TEST(NoticeToast, ShowsTheNoticeRaisedAtStartAtTheBottomWithoutTakingTheFinger) {
  test::TestApp t;
  // The store says so while it opens, before the screen exists.
  t.app->store().raiseNotice("progress will not be saved: disk full");
  NoticeToast& toast = NoticeToast::install(*t.app);
  EXPECT_EQ(&NoticeToast::install(*t.app), &toast) << "installed once";
  UiLayout layout;
  layout.build(t.world(), 1280, 720);

  const std::vector<OverlayPanel> panels = panelsOf(toast, layout);
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0].sprite, "toast");
  EXPECT_EQ(panels[1].text, "progress will not be saved: disk full");
  const Box r = toast.rect(layout);
  const Vec2 canvas = layout.canvasSize();
  EXPECT_NEAR(r.centre().x, 0, 1e-3);
  EXPECT_NEAR(r.y0, -canvas.y / 2 + NoticeToast::kMargin, 1e-3);
  EXPECT_GT(r.width(), 400);
  // The text stays inside the pill, clear of the warning sign at its left end.
  EXPECT_GE(panels[1].rect.x0, r.x0 + NoticeToast::kHeight * 0.9f);
  EXPECT_LE(panels[1].rect.x1, r.x1);

  // A finger on the toast reaches what is under it.
  const Vec2 middle = layout.canvasToScreen(r.centre());
  EXPECT_EQ(toast.covers(middle, layout), "");
  EXPECT_EQ(UiInput::of(*t.app).overlayAt(middle), "");
}

TEST(NoticeToast, StaysAFewRealSecondsFadingAtTheEndAndALaterNoticeShowsAnew) {
  test::TestApp t;
  NoticeToast& toast = NoticeToast::install(*t.app);
  ASSERT_TRUE(t.app->launch(0));
  UiLayout layout;
  layout.build(t.world(), 1280, 720);
  EXPECT_TRUE(panelsOf(toast, layout).empty()) << "nothing to tell yet";

  t.app->store().raiseNotice("progress could not be saved: disk full");
  EXPECT_EQ(toast.shown(), "progress could not be saved: disk full");
  // A paused game (the level's pause, a result dialog) counts the toast's seconds all the same.
  t.app->time().setTimeScale(0);
  t.seconds(NoticeToast::kShownSeconds - NoticeToast::kFadeSeconds / 2);
  std::vector<OverlayPanel> fading = panelsOf(toast, layout);
  ASSERT_EQ(fading.size(), 2u);
  EXPECT_GT(fading[0].opacity, 0.1f);
  EXPECT_LT(fading[0].opacity, 0.9f);
  EXPECT_EQ(fading[1].opacity, fading[0].opacity);
  t.seconds(NoticeToast::kFadeSeconds);
  EXPECT_EQ(toast.shown(), "");
  EXPECT_TRUE(panelsOf(toast, layout).empty());

  // Another notice of the app, long as the longest the store raises: at every shape of screen it
  // stays between the bottom corners, on as many lines as its text needs.
  const std::string longest = "progress could not be saved: the save is in use by another copy of the game";
  t.app->notices().emit("notice", {{"text", longest}});
  EXPECT_EQ(toast.shown(), longest);
  const struct { int width, height; } screens[] = {{1280, 720}, {1024, 768}, {2560, 1080}};
  for (const auto& s : screens) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    UiLayout shaped;
    shaped.build(t.world(), s.width, s.height);
    const Vec2 canvas = shaped.canvasSize();
    const Box r = toast.rect(shaped);
    EXPECT_NEAR(r.centre().x, 0, 1e-3);
    EXPECT_GE(r.x0, -canvas.x / 2 + NoticeToast::kCornerClearance - 1e-3f);
    EXPECT_NEAR(r.y0, -canvas.y / 2 + NoticeToast::kMargin, 1e-3);
    const std::vector<OverlayPanel> panels = panelsOf(toast, shaped);
    ASSERT_EQ(panels.size(), 2u);
    const Box text = panels[1].rect;
    const float lines = std::floor((text.height() - 20) / NoticeToast::kLineHeight);
    EXPECT_GE(lines * text.width(), static_cast<float>(longest.size()) * NoticeToast::kTextSize * 0.56f)
        << "the box has room for all of it";
  }
  UiLayout wide;
  wide.build(t.world(), 2560, 1080);
  EXPECT_LT(toast.rect(wide).height(), toast.rect(layout).height()) << "a wider screen needs fewer lines";
}

}  // namespace
}  // namespace mr
