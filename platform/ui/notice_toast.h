#pragma once
// The app's player notices ("progress could not be saved: disk full") on screen: a toast at the
// bottom centre, between the corners where a game keeps its controls (pedals, steering), its text
// wrapped onto as many lines as it needs, over every scene and dialog, for a few seconds of real
// time (so a paused game shows it as long as a running one). It never takes the pointer: a control
// under it is pressed as if it were not there.
//
//   NoticeToast::install(app);  // shows the store's notice from the start, and every later one
#include <string>

#include "platform/ui/ui_input.h"

namespace mr {

class NoticeToast final : public ScreenOverlay {
 public:
  static constexpr double kShownSeconds = 5;
  static constexpr double kFadeSeconds = 0.6;  // the end of those seconds, fading out
  // Canvas units of the box: its height with one line, its gap above the bottom edge, and the
  // width either side kept clear for the controls in the screen's bottom corners (a 16:9 screen
  // leaves the toast 500 units, a wider one more).
  static constexpr float kHeight = 62;
  static constexpr float kMargin = 26;
  static constexpr float kCornerClearance = 390;
  static constexpr float kTextSize = 24;
  static constexpr float kLineHeight = 31;

  // Adds the toast to the app's screen, once: from then on it shows each notice as it is raised,
  // beginning with one the store raised while it opened.
  static NoticeToast& install(App& app);

  explicit NoticeToast(App& app);
  ~NoticeToast() override;
  NoticeToast(const NoticeToast&) = delete;
  NoticeToast& operator=(const NoticeToast&) = delete;

  // Shows `text` from now on (a newer notice replaces the one shown).
  void show(std::string text);
  // What it shows now: empty once its seconds have passed.
  std::string shown() const;
  // Where it stands now, in canvas units (empty when nothing is shown).
  Box rect(const UiLayout& layout) const;

  void panels(const UiLayout& layout, std::vector<OverlayPanel>& out) const override;
  std::string covers(Vec2, const UiLayout&) const override { return {}; }
  void click(Vec2, const UiLayout&) override {}

 private:
  double age() const;

  App& app_;
  int subscription_ = 0;
  std::string text_;
  double since_ = 0;  // the app's real time when it was shown
};

}  // namespace mr
