#pragma once
// The UI components: Button, Slider, Toggle, TextInput, PointerEvents, Canvas, AnchoredRect,
// Image, TextLabel, Sprite, ClippedSprite, TextMesh, SpriteAnimator, SpriteButton.
namespace mr {
class TypeRegistry;
void registerUiTypes(TypeRegistry& registry);
}  // namespace mr
