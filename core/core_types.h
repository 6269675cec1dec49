#pragma once
namespace mr {
class TypeRegistry;
// Every component class of the gameplay core, and the shared state.
void registerCoreTypes(TypeRegistry& registry);
}  // namespace mr
