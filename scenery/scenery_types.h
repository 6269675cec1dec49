#pragma once
namespace mr {
class TypeRegistry;
// Every component class of the scenery: tween loops, the intro rig, frame effects, scene utilities.
void registerSceneryTypes(TypeRegistry& registry);
}  // namespace mr
