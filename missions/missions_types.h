#pragma once
namespace mr {
class TypeRegistry;
// Every component class of the mission rules.
void registerMissionsTypes(TypeRegistry& registry);
}  // namespace mr
