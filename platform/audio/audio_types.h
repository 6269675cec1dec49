#pragma once
// The audio components: AudioSource, AudioMixer.
namespace mr {
class TypeRegistry;
void registerAudioTypes(TypeRegistry& registry);
}  // namespace mr
