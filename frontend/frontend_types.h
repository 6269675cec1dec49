#pragma once
namespace mr {
class TypeRegistry;
// Every component class of the front end: the main menu, the level-selection screens, the level
// strip, the name screen and the leaderboard.
void registerFrontendTypes(TypeRegistry& registry);
}  // namespace mr
