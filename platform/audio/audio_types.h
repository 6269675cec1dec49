#pragma once
// The audio components: AudioSource, AudioMixer, EngineSound, ImpactSound.
namespace mr {
class TypeRegistry;
void registerAudioTypes(TypeRegistry& registry);
}  // namespace mr
