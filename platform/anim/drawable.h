#pragma once
// Anything that puts something on screen: mesh renderers, UI images and labels, sprites, text
// meshes. Its enabled flag is whether it is drawn, so a scene file that gives such a component
// "enabled": false places it not drawn, and setDrawn() in platform/ui/hiding.h flips it.
#include "platform/engine/component.h"

namespace mr {

class Drawable : public Component {
 public:
  bool drawn() const { return enabled(); }
  void setDrawn(bool drawn) { setEnabled(drawn); }
};

}  // namespace mr
