#include "platform/ui/notice_toast.h"

#include <algorithm>

#include "platform/engine/app.h"

namespace mr {

namespace {

// Characters, not bytes, of UTF-8 text.
std::size_t characters(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The bold face's letters are about this wide for their size, spaces and capitals taken together
// (a little more than the average, so that wrapping at spaces never needs a line more).
constexpr float kLetterWidth = 0.6f;

// The warning sign takes the box's left end, about as wide as the box is high; the text the rest.
Box textBox(const Box& r) {
  return {r.x0 + r.height() * 0.9f, r.y0, r.x1 - NoticeToast::kHeight * 0.3f, r.y1};
}

}  // namespace

NoticeToast& NoticeToast::install(App& app) {
  UiInput& ui = UiInput::of(app);
  for (const auto& o : ui.overlays())
    if (auto* toast = dynamic_cast<NoticeToast*>(o.get())) return *toast;
  auto toast = std::make_shared<NoticeToast>(app);
  ui.addOverlay(toast);
  return *toast;
}

NoticeToast::NoticeToast(App& app) : app_(app) {
  subscription_ = app_.notices().subscribe([this](const Notice& n) {
    if (n.type != "notice") return;
    for (const auto& [key, value] : n.fields)
      if (key == "text" && value.isString()) show(value.asString());
  });
  // Raised while the store opened, before anyone could listen.
  if (!app_.store().notice().empty()) show(app_.store().notice());
}

NoticeToast::~NoticeToast() {
  app_.notices().unsubscribe(subscription_);
}

void NoticeToast::show(std::string text) {
  text_ = std::move(text);
  since_ = app_.time().realTime();
}

double NoticeToast::age() const {
  return app_.time().realTime() - since_;
}

std::string NoticeToast::shown() const {
  return text_.empty() || age() >= kShownSeconds ? std::string() : text_;
}

Box NoticeToast::rect(const UiLayout& layout) const {
  if (shown().empty()) return {};
  const Vec2 canvas = layout.canvasSize();
  const float text = static_cast<float>(characters(text_)) * kTextSize * kLetterWidth;
  const float widest = std::max(360.0f, canvas.x - 2 * kCornerClearance);
  const float width = std::clamp(kHeight * 1.3f + text, 360.0f, widest);
  const float bottom = -canvas.y / 2 + kMargin;
  // More lines make the box taller, and its sign wider: settle on the lines that fit.
  Box r{-width / 2, bottom, width / 2, bottom + kHeight};
  for (int lines = 1; lines <= 6; ++lines) {
    r.y1 = bottom + std::max(kHeight, lines * kLineHeight + 24);
    if (text <= lines * textBox(r).width()) break;
  }
  return r;
}

void NoticeToast::panels(const UiLayout& layout, std::vector<OverlayPanel>& out) const {
  const Box r = rect(layout);
  if (r.empty()) return;
  const float fade = static_cast<float>(std::clamp((kShownSeconds - age()) / kFadeSeconds, 0.0, 1.0));
  OverlayPanel pill;
  pill.rect = r;
  pill.sprite = "toast";
  pill.opacity = fade;
  out.push_back(pill);
  OverlayPanel line;
  line.rect = textBox(r);
  line.text = text_;
  line.textSize = kTextSize;
  line.bold = true;
  line.opacity = fade;
  out.push_back(line);
}

}  // namespace mr
