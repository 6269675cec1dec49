#include "platform/render/screen_layer.h"

namespace mr::render {

ScreenLayer::ScreenLayer() = default;
ScreenLayer::~ScreenLayer() = default;

// The canvases are not drawn yet: the 3D world shows on its own.
void ScreenLayer::draw(const World& /*world*/, const ScreenContext& /*context*/) {}

}  // namespace mr::render
