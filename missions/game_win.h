#pragma once
// The goal test of the player's vehicle: entering a goal volume (tagged "MissionCollider", named
// after its goal) claims the win at once or a little later, plays the finish-line camera move,
// ends the level early, or plays the fade-to-black "stop" cut-scene of the delivery levels, which
// leads either to the next stage of the level or to the win. The result itself is always shown
// by the gameplay controller.
#include <cstddef>
#include <vector>

#include "platform/engine/component.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;

class GameWin : public Component {
 public:
  float tranparancy = 0;            // opacity of the fade-out: 0 clear, 1 black
  float tranparancy1 = 1;           // opacity of the fade-in
  ObjectRef fadeImg;                // full-screen image; only its colour's alpha changes
  std::vector<ObjectRef> controls;  // on-screen control widgets, 0 to 4
  ObjectRef map;
  ObjectRef man;                 // carries the chase camera's configuration; a figure the cut-scenes hide
  ObjectRef carcamer;            // the chase camera
  ObjectRef bar;                 // a HUD bar switched off when a goal is reached
  std::vector<ObjectRef> stops;  // stop markers and props of the delivery levels
  // Once-flags of the goal table, cleared when the component starts.
  bool check = false;
  bool check1 = false;
  bool check2 = false;
  bool check3 = false;
  bool check4 = false;
  std::vector<ObjectRef> anima;  // [0]: the cut-scene actor, with an animation
  std::vector<ObjectRef> chart;  // cut-scene props, 0 to 2

  void start() override;
  void onTriggerEnter(GameObject& other) override;

  // The HUD hide.
  void hide();
  // The win claim (the delayed call "wait").
  void wait();
  // Freezes the vehicle's own body (the delayed call "wait2").
  void wait2();
  // The fades: out to black, then the cut-scene, then in; fadeOut1 / fadeIn1 hand over to the next
  // stage. Each step waits 0.15 s and moves the opacity by 0.1.
  Sequence fadeOut();
  Sequence fadeIn();
  Sequence fadeOut1();
  Sequence fadeIn1();
  // After the fade-in: the next stage ("per") or the win ("wait"), 3 s later.
  void waiting();
  void per();

  static void describe(TypeBuilder<GameWin>& t);

 private:
  // Fires row `row` of the goal table.
  void reach(std::size_t row);
  void finishLine();
  void earlyEnd();
  // Sets the fade image's alpha and returns what the image now holds.
  float setFade(float alpha);
  void cutScene();
  void nextStage();
  // The first fade-in of the run resets both fade levels, and only that one.
  void resetFadesOnce();
};

void registerGameWinTypes(TypeRegistry& registry);

}  // namespace mr
