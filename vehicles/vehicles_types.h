#pragma once
namespace mr {
class TypeRegistry;
// Every component class of the vehicles folder.
void registerVehiclesTypes(TypeRegistry& registry);
}  // namespace mr
