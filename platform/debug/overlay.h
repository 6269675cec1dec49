#pragma once
// The debug overlay (F1): frame times as a graph, the scene tree with each object's components
// and their registered fields, the shared state (every shared type's fields) and the time scale.
// Fields are read live through the type registry and edited only through its setters. Hidden,
// it costs nothing: no events are looked at and nothing is drawn.
#include <memory>
#include <span>

#include "platform/window/window.h"

namespace mr {

class App;

class DebugOverlay : public WindowEventHandler {
 public:
  explicit DebugOverlay(Window& window);
  ~DebugOverlay() override;
  DebugOverlay(const DebugOverlay&) = delete;
  DebugOverlay& operator=(const DebugOverlay&) = delete;

  bool visible() const { return visible_; }
  void setVisible(bool visible);
  void toggle() { setVisible(!visible_); }

  // Draws the overlay over the current frame (nothing when hidden). `frameMs` are the latest whole
  // frame times, oldest first.
  void draw(App& app, std::span<const float> frameMs);

  bool handleEvent(const SDL_Event& event) override;

 private:
  struct Impl;
  Window& window_;
  std::unique_ptr<Impl> impl_;
  bool visible_ = false;
};

}  // namespace mr
