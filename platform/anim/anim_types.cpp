/*
 * Adds the camera, renderer, animation, animator and particle component types to the given
 * registry, each under a text name equal to its class name.
 */
#include "platform/anim/anim_types.h"

#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/anim/camera.h"
#include "platform/anim/particles.h"
#include "platform/anim/renderer.h"

namespace mr {

void registerAnimTypes(TypeRegistry& registry) {
  registry.add<Camera>("Camera");
  registry.add<MeshRenderer>("MeshRenderer");
  registry.add<SkinnedMeshRenderer>("SkinnedMeshRenderer");
  registry.add<Animation>("Animation");
  registry.add<Animator>("Animator");
  registry.add<ParticleSystem>("ParticleSystem");
}

}  // namespace mr
