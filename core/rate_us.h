#pragma once
// Asks for a store rating after every third completed level in a run, until the player follows
// the link once.
#include <string>

#include "platform/engine/component.h"

namespace mr {

template <class T>
class TypeBuilder;
class TypeRegistry;

class RateUs : public Component {
 public:
  static Ref<RateUs>& instance();
  // Completions counted since the last prompt; class-wide, in memory only (a new run starts at 0).
  static int& RateUsCount();

  ObjectRef RateUsPopup;
  std::string RateUsLink = "market://details?id=com.milkrun.game";
  ObjectRef LevelWin;

  void start() override;
  void CheckForRateUs();
  void GoToStoreLink();
  void NotNow();
  static void describe(TypeBuilder<RateUs>& t);
};

void registerRateUsTypes(TypeRegistry& registry);

}  // namespace mr
