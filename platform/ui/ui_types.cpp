/*
 * Puts the UI's component classes, from controls such as buttons and sliders to canvases, images
 * and sprites, into the type registry it is handed, each under a text equal to its C++ class name.
 */
#include "platform/ui/ui_types.h"

#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"

namespace mr {

void registerUiTypes(TypeRegistry& registry) {
  registry.add<Button>("Button");
  registry.add<Slider>("Slider");
  registry.add<Toggle>("Toggle");
  registry.add<TextInput>("TextInput");
  registry.add<PointerEvents>("PointerEvents");
  registry.add<Canvas>("Canvas");
  registry.add<AnchoredRect>("AnchoredRect");
  registry.add<Image>("Image");
  registry.add<TextLabel>("TextLabel");
  registry.add<Sprite>("Sprite");
  registry.add<ClippedSprite>("ClippedSprite");
  registry.add<TextMesh>("TextMesh");
  registry.add<ShapeList>("ShapeList");
  registry.add<SpriteAnimator>("SpriteAnimator");
  registry.add<SpriteButton>("SpriteButton");
}

}  // namespace mr
