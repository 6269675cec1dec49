#pragma once
// The level-selection screen, in its two forms.
//
// levelselection1: ten cards in a list, one shown at a time (by activation), lock overlays on the
// locked levels, and a fixed four-second loading sequence with an interstitial at its middle
// before the gameplay scene loads with the chosen level.
//
// levelselection: the earlier fifteen-card row, whose cards slide along x (the shown card at 0,
// those passed at -10, those ahead at +10), and whose gameplay scene loads asynchronously behind a
// progress bar. It plays no sound, shows no advert and reports nothing.
//
// Both hand the chosen level to the gameplay scene only through GameManager.i_CurrentLevel.
#include <memory>
#include <vector>

#include "platform/engine/component.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;
struct AsyncLoad;

class levelselection1 : public Component {
 public:
  std::vector<ObjectRef> levels;  // entry k: the card of level k + 1
  int levelselect = 1;            // the level handed to the gameplay scene
  std::vector<ObjectRef> locked;  // entry k: the lock overlay of level k + 2
  ObjectRef loading;
  ObjectRef bg;
  ObjectRef back, next, play1;
  ObjectRef LoadingAdText;  // the caption when the network is reachable (an advert may follow)
  ObjectRef LoadingText;    // the caption when it is not

  void start() override;

  void select(int pNum);
  void Play();
  void next1();
  void back1();
  void backlevl();
  void stop();
  void stop1();
  void stop2();
  void ButtonClick();
  // The bonus-levels button: the fifteen-card screen, opened at level 11.
  void bonus();
  Sequence LoadingDelay();

  int shownIndex() const { return i; }
  int forwardSteps() const { return a; }
  static void describe(TypeBuilder<levelselection1>& t);

 private:
  void startLoading();
  void showCard(std::size_t index, bool shown);
  void showPlay();  // Play as the shown card allows: greyed under a locked one
  int i = 0;        // the card shown (0 = level 1)
  int a = 0;        // forward steps taken; only ever tested for zero
  bool loadingStarted_ = false;
};

class levelselection : public Component {
 public:
  ObjectRef leve1, level2, level3, level4, level5, level6, level7, level8;
  ObjectRef next, back, play1;
  ObjectRef level9, level10, level11, level12, level13, level14, level15;
  int levelselect = 1;
  std::vector<ObjectRef> locked;  // entry k: the lock overlay of level k + 2
  ObjectRef loading;
  ObjectRef bg;
  ObjectRef filling;               // the progress bar's fill: a clipped sprite
  std::shared_ptr<AsyncLoad> bar;  // the running load of the gameplay scene

  void start() override;
  void update() override;

  void select(int pNum);
  void Play();
  void next1();
  void back1();
  void backlevl();
  void stop();
  void stop1();
  void stop2();
  void starting();
  void wait();

  int shownIndex() const { return i; }
  int forwardSteps() const { return a; }
  bool loadRunning() const { return isok; }
  // The card of level k (1 to 15).
  GameObject& card(int k);
  static void describe(TypeBuilder<levelselection>& t);

 private:
  void layout(int n);
  void showPlay();  // Play as the shown card allows: greyed under a locked one
  void slideCard(int k, float x, double time, void (levelselection::*completion)() = nullptr);
  void setCardButtons(bool enabled);
  int i = 0;
  int a = 0;
  bool isok = false;
  bool loadingStarted_ = false;  // a card or play was pressed: the gameplay scene is on its way
};

void registerLevelSelectionTypes(TypeRegistry& registry);

}  // namespace mr
