#include "platform/input/overlay.h"

#include <algorithm>

#include "platform/input/input.h"

namespace mr {

namespace {
constexpr float kRingMargin = 10;  // canvas units around the focused control
constexpr float kHelpWidth = 1100;
constexpr float kLine = 36;
}  // namespace

void InputOverlay::panels(const UiLayout& layout, std::vector<OverlayPanel>& out) const {
  if (input_.ringShown() && !input_.helpShown()) {
    if (GameObject* f = input_.ringTarget()) {
      if (const UiNode* node = layout.find(*f); node && node->placed) {
        const Box s = layout.screenBox(*node);
        const Vec2 a = layout.screenToCanvas({s.x0, s.y0}), b = layout.screenToCanvas({s.x1, s.y1});
        OverlayPanel ring;
        ring.rect = {std::min(a.x, b.x) - kRingMargin, std::min(a.y, b.y) - kRingMargin,
                     std::max(a.x, b.x) + kRingMargin, std::max(a.y, b.y) + kRingMargin};
        ring.sprite = "focus_ring";
        out.push_back(ring);
      }
    }
  }
  if (!input_.helpShown()) return;
  // The help lists what the game takes now, so it is worked out while it is drawn.
  std::vector<HelpLine> lines = const_cast<PlayerInput&>(input_).help();
  const Vec2 canvas = layout.canvasSize();
  // A long list (a vehicle with many controls, an offer on screen) closes its lines up to fit.
  const float n = static_cast<float>(std::max<std::size_t>(lines.size(), 1));
  const float line = std::clamp((canvas.y - 20 - 150) / n, kLine * 0.6f, kLine);
  const float height = 150 + line * static_cast<float>(lines.size());
  const float top = std::min(height / 2, canvas.y / 2 - 10);
  // The help reads on its own: whatever it covers (a level, a dialog) is dimmed far down behind
  // an opaque panel, so no words of the screen under it show through its lines.
  OverlayPanel dim;
  dim.rect = {-canvas.x / 2, -canvas.y / 2, canvas.x / 2, canvas.y / 2};
  dim.sprite = "help_backdrop";
  out.push_back(dim);
  OverlayPanel panel;
  panel.rect = {-kHelpWidth / 2, top - height, kHelpWidth / 2, top};
  panel.sprite = "help_panel";
  out.push_back(panel);
  OverlayPanel title;
  title.rect = {-kHelpWidth / 2, top - 70, kHelpWidth / 2, top - 10};
  title.text = "Keys and buttons";
  title.textSize = 40;
  title.bold = true;
  title.textColor = {1, 0.82f, 0.25f, 1};
  out.push_back(title);
  OverlayPanel head = title;
  head.textSize = 24;
  head.textColor = {0.74f, 0.91f, 0.98f, 1};
  const float columns[4] = {-kHelpWidth / 2 + 20, -170, 150, kHelpWidth / 2 - 20};
  const char* heads[3] = {"Keyboard", "Gamepad", ""};
  for (int c = 0; c < 2; ++c) {
    head.rect = {columns[c], top - 110, columns[c + 1], top - 76};
    head.text = heads[c];
    out.push_back(head);
  }
  float y = top - 116;
  for (const HelpLine& l : lines) {
    const std::string cells[3] = {l.keys, l.pad, l.what};
    for (int c = 0; c < 3; ++c) {
      if (cells[c].empty()) continue;
      OverlayPanel cell;
      cell.rect = {columns[c], y - line, columns[c + 1], y};
      cell.text = cells[c];
      cell.textSize = 24 * line / kLine;
      cell.bold = c == 2;
      out.push_back(cell);
    }
    y -= line;
  }
  OverlayPanel foot;
  foot.rect = {-kHelpWidth / 2, top - height + 8, kHelpWidth / 2, top - height + 40};
  foot.text = "H or the pad's Back closes this";
  foot.textSize = 22;
  foot.textColor = {0.74f, 0.91f, 0.98f, 1};
  out.push_back(foot);
}

std::string InputOverlay::covers(Vec2 /*screenPoint*/, const UiLayout& /*layout*/) const {
  return input_.helpShown() ? "the help" : std::string();
}

void InputOverlay::click(Vec2 /*screenPoint*/, const UiLayout& /*layout*/) {
  input_.setHelpShown(false);
}

}  // namespace mr
