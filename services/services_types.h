#pragma once
namespace mr {
class TypeRegistry;
// Every component class of the ads and analytics services.
void registerServiceTypes(TypeRegistry& registry);
}  // namespace mr
