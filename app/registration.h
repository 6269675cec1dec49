#pragma once
// Every component class the game's scenes may name, registered in one place.
namespace mr {
class TypeRegistry;
void registerAllTypes(TypeRegistry& registry);
}  // namespace mr
