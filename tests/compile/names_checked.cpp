// Names that C++ code gives the tween facility are checked when the program is built. CTest
// compiles this file once as it stands, which must build, and once with each fault switched on,
// which must not (tests/compile/names_checked_test.sh).
#include "platform/engine/registry.h"
#include "platform/tween/tween.h"

namespace mr {

struct Lift : Component {
  void Arrived() {}
  void go() {
    Tweens::of(app())
        .moveTo(object(), Axes::Y, 1)
#if defined(MISSPELT_COMPLETION)
        .onComplete(&Lift::Arived)
#elif defined(COMPLETION_AS_TEXT)
        .onComplete("Arrived")
#elif defined(MISSPELT_EASING)
        .easing("easeInOutCubik")
#else
        .easing("easeInOutCubic")
        .onComplete(&Lift::Arrived)
#endif
        .start();
  }
  static void describe(TypeBuilder<Lift>& t) {
    t.method("Arrived", &Lift::Arrived);
  }
};

}  // namespace mr
