/*
 * Keeps the values of the controls, fires their change bindings and registers their scene fields.
 * The notifying setters store the new value before firing, so a called method that reads the
 * control sees the new state. Scene values go in through setters that fire nothing.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <cmath>

namespace mr {

void Button::describe(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
}

float Slider::fit(float v) const {
  // The bounds may be given in either order, while std::clamp needs the lower one first: with
  // minValue 10 and maxValue 0, 12 becomes 10. NaN would pass through the clamp, so it is replaced
  // by the lower bound.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

void Slider::setValue(float value) {
  // Compares what readers see, not the raw stored number: with 5 stored and a range of 0..1,
  // setValue(1) fires nothing.
  float before = this->value();
  value_ = fit(value);
  if (value_ != before) fireBindings(onValueChanged, *this, "onValueChanged", value_);
}

void Slider::describe(TypeBuilder<Slider>& t) {
  // "value" is stored unfitted, because the range may not have been read yet; fitting 5 against
  // the default 0..1 would lose it. value() fits it on reading.
  t.field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .property("value", &Slider::value, &Slider::setStored)
      .field("interactable", &Slider::interactable)
      .field("onValueChanged", &Slider::onValueChanged);
}

void Toggle::setIsOn(bool on) {
  // Also ends the round when a called method sets the toggle to the state it already has.
  if (isOn_ == on) return;
  isOn_ = on;
  fireBindings(onValueChanged, *this, "onValueChanged", on);
}

void Toggle::describe(TypeBuilder<Toggle>& t) {
  t.property("isOn", &Toggle::isOn, &Toggle::setIsOnWithoutNotify)
      .field("interactable", &Toggle::interactable)
      .field("onValueChanged", &Toggle::onValueChanged);
}

namespace {
// The first `limit` characters of UTF-8 text (a character is a code point).
std::string cut(const std::string& text, int limit) {
  if (limit <= 0) return text;
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character; the others start one. With limit 1, "aé" is
    // cut at index 1, where the second character starts, so no character is split.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == limit) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}
}  // namespace

void TextInput::setText(const std::string& text) {
  std::string next = cut(text, characterLimit);
  // Cutting only drops bytes from the end, so a shorter result means a cut. Taken before next is
  // moved from.
  const bool wasCut = next.size() < text.size();
  if (next != text_) {
    text_ = std::move(next);
    fireBindings(onValueChanged, *this, "onValueChanged", text_);
  }
  // Apart from the change check: with limit 3 and "abc" stored, "abcd" changes nothing yet still
  // reports the limit.
  if (wasCut) fireBindings(onLimitReached, *this, "onLimitReached");
}

void TextInput::describe(TypeBuilder<TextInput>& t) {
  t.property("text", &TextInput::textValue, &TextInput::setTextWithoutNotify)
      .field("characterLimit", &TextInput::characterLimit)
      .field("interactable", &TextInput::interactable)
      .field("onValueChanged", &TextInput::onValueChanged)
      .field("onEndEdit", &TextInput::onEndEdit)
      .field("onSubmit", &TextInput::onSubmit)
      .field("onLimitReached", &TextInput::onLimitReached);
}

void PointerEvents::describe(TypeBuilder<PointerEvents>& t) {
  t.field("onPointerDown", &PointerEvents::onPointerDownBindings)
      .field("onPointerUp", &PointerEvents::onPointerUpBindings)
      .field("onPointerClick", &PointerEvents::onPointerClickBindings);
}

void Canvas::describe(TypeBuilder<Canvas>& t) {
  t.field("sortingOrder", &Canvas::sortingOrder)
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("pixelsPerUnit", &Canvas::pixelsPerUnit);
}

void AnchoredRect::describe(TypeBuilder<AnchoredRect>& t) {
  t.field("anchorMin", &AnchoredRect::anchorMin)
      .field("anchorMax", &AnchoredRect::anchorMax)
      .field("pivot", &AnchoredRect::pivot)
      .field("anchoredPosition", &AnchoredRect::anchoredPosition)
      .field("size", &AnchoredRect::size);
}

}  // namespace mr
