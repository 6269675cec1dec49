// The runner steps that facilities bring, one line each.
#include "app/runner/runner.h"

namespace mr::runner {

void registerAdsSteps(Runner& runner);
void registerUiSteps(Runner& runner);
void registerAudioSteps(Runner& runner);

void registerPhysicsSteps(Runner& runner);
void registerReplaySteps(Runner& runner);

void registerExtensions(Runner& runner) {
  (void)runner;
  registerPhysicsSteps(runner);
  registerAdsSteps(runner);
  registerUiSteps(runner);
  registerAudioSteps(runner);
  registerReplaySteps(runner);
}

}  // namespace mr::runner
