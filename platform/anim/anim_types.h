#pragma once
// The animation and effects components: Camera, MeshRenderer, SkinnedMeshRenderer, Animation,
// Animator, ParticleSystem.
namespace mr {
class TypeRegistry;
void registerAnimTypes(TypeRegistry& registry);
}  // namespace mr
