#pragma once
// `milkrun --levels`: plays every level's win walkthrough headless and prints, per level, whether
// it was won and how much of its time limit the run used.
#include <ostream>

namespace mr::game {

// 0 when every level was won, 1 otherwise.
int playLevelWalkthroughs(std::ostream& out, std::ostream& err);

}  // namespace mr::game
