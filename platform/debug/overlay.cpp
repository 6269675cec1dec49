/*
 * Draws a live inspector over the running game with Dear ImGui, on SDL2 and OpenGL 3 backends.
 * Showing it creates the ImGui context and registers for window events; each event is passed to
 * ImGui first, and the return value says whether the game should miss it. Drawing walks the shared
 * types and the object tree again each frame, reading values through registered getters and
 * sending edits back through setters. A refused edit leaves its message in one shared string,
 * which the next draw shows near the top of the window.
 */
#include "platform/debug/overlay.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/app.h"
#include "platform/engine/registry.h"
#include "platform/engine/world.h"

namespace mr {

namespace {

// A value as short text (objects by name, lists in brackets).
std::string show(const Value& v) {
  // Objects are shown by name only, which keeps a reference cycle between objects from recursing
  // for ever.
  if (v.isNull()) return "null";
  if (v.isBool()) return v.asBool() ? "true" : "false";
  if (v.isInt()) return std::to_string(v.asInt());
  if (v.isFloat()) {
    char b[32];
    // Four significant digits: 3.14159 shows as 3.142 and 1234567 as 1.235e+06.
    std::snprintf(b, sizeof b, "%.4g", v.asNumber());
    return b;
  }
  if (v.isString()) return "\"" + v.asString() + "\"";
  if (v.isObject()) {
    GameObject* o = v.asObject().get();
    return o ? o->name() : "(none)";
  }
  std::string out = "[";
  if (v.isList()) {
    // The length is tested before each element, so a long list stops at the first element that
    // brings the text to 120 characters or more; that element is still shown whole.
    for (std::size_t i = 0; i < v.asList().size() && out.size() < 120; ++i)
      out += (i ? ", " : "") + show(v.asList()[i]);
  } else {
    // The opening bracket makes the size 1, so the first entry gets no comma: a=1, b=2 gives "[a:
    // 1, b: 2]".
    for (const auto& [k, e] : v.asMap()) out += (out.size() > 1 ? ", " : "") + k + ": " + show(e);
  }
  return out + "]";
}

// One registered field: an editor where the value has a plain shape, else its text. Edits go
// through the field's setter; a refused value shows the setter's message.
void fieldRow(const FieldInfo& f, void* self, std::string& lastError) {
  // The widgets below edit local copies of this value; the field itself changes only when set()
  // runs.
  Value v = f.get(self);
  ImGui::PushID(f.name.c_str());
  const char* label = f.name.c_str();
  // Hands the new value to the field's setter. A field without a setter still gets an editor, and
  // an attempt to change it is reported as "cannot be set".
  auto set = [&](const Value& nv) {
    std::string error;
    if (!f.set || !f.set(self, nv, error)) lastError = f.name + ": " + (f.set ? error : "cannot be set");
  };
  // References come first, so they are shown as text whatever kind of value they hold.
  if (f.isReference || v.isNull() || v.isMap()) {
    ImGui::Text("%s: %s", label, show(v).c_str());
  } else if (v.isBool()) {
    bool b = v.asBool();
    if (ImGui::Checkbox(label, &b)) set(Value(b));
  } else if (v.isInt()) {
    int i = static_cast<int>(v.asInt());
    if (ImGui::InputInt(label, &i)) set(Value(i));
  } else if (v.isFloat()) {
    float x = static_cast<float>(v.asNumber());
    if (ImGui::DragFloat(label, &x, 0.05f)) set(Value(x));
  } else if (v.isString()) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s", v.asString().c_str());
    // The buffer is refilled from the field each frame, while ImGui keeps the text being typed;
    // the setter runs once, on Enter, and not for each key.
    if (ImGui::InputText(label, buf, sizeof buf, ImGuiInputTextFlags_EnterReturnsTrue))
      set(Value(std::string(buf)));
  } else if (v.isList() && v.asList().size() >= 2 && v.asList().size() <= 4 &&
             v.isNumberList(v.asList().size())) {
    float x[4] = {};
    const std::size_t n = v.asList().size();
    for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<float>(v.asList()[i].asNumber());
    // A list of two to four numbers becomes one row of drag boxes, and changing one box sends the
    // whole list back. Four-number lists move in finer steps, 0.01 instead of 0.05.
    bool changed = n == 2   ? ImGui::DragFloat2(label, x, 0.05f)
                   : n == 3 ? ImGui::DragFloat3(label, x, 0.05f)
                            : ImGui::DragFloat4(label, x, 0.01f);
    if (changed) {
      Value::List l;
      for (std::size_t i = 0; i < n; ++i) l.emplace_back(x[i]);
      set(Value(std::move(l)));
    }
  } else {
    ImGui::Text("%s: %s", label, show(v).c_str());
  }
  ImGui::PopID();
}

// `self` must point to an instance of `type`, because the getters and setters receive it untyped.
void fields(const TypeInfo& type, void* self, std::string& lastError) {
  for (const FieldInfo& f : type.fields) fieldRow(f, self, lastError);
}

// Draws one object and, while its node is open, its components and children by recursion. Closed
// nodes call no getters. The address serves as the ID because every node is labelled "node" and
// names may repeat.
void objectNode(GameObject& o, std::string& lastError) {
  ImGui::PushID(&o);
  const bool active = o.activeInHierarchy();
  if (!active) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1));
  const bool open =
      ImGui::TreeNodeEx("node", o.childCount() == 0 && o.components().empty() ? ImGuiTreeNodeFlags_Leaf : 0,
                        "%s", o.name().c_str());
  // Popped before the contents are drawn, so the grey colours this row alone and each child
  // decides its own.
  if (!active) ImGui::PopStyleColor();
  if (open) {
    Vec3 p = o.localPosition(), e = o.localEulerAngles(), s = o.localScale();
    ImGui::TextDisabled("position %.2f %.2f %.2f  rotation %.1f %.1f %.1f  scale %.2f %.2f %.2f", p.x, p.y,
                        p.z, e.x, e.y, e.z, s.x, s.y, s.z);
    for (const auto& c : o.components()) {
      ImGui::PushID(c.get());
      if (ImGui::TreeNode("component", "%s%s", c->typeName().c_str(), c->enabled() ? "" : " (off)")) {
        fields(c->type(), c.get(), lastError);
        ImGui::TreePop();
      }
      ImGui::PopID();
    }
    for (std::size_t i = 0; i < o.childCount(); ++i)
      if (GameObject* child = o.child(i)) objectNode(*child, lastError);
    ImGui::TreePop();
  }
  ImGui::PopID();
}

}  // namespace

// Defined here so that the header needs no ImGui types. The context stays null until the overlay
// is first shown.
struct DebugOverlay::Impl {
  ImGuiContext* context = nullptr;
  std::string lastError;
};

DebugOverlay::DebugOverlay(Window& window) : window_(window), impl_(std::make_unique<Impl>()) {}

DebugOverlay::~DebugOverlay() {
  // The window must outlive the overlay, since it is told here to stop calling this handler.
  window_.removeEventHandler(this);
  if (impl_->context) {
    // Both backends are shut down while their context is current and still exists; destroying it
    // comes last.
    ImGui::SetCurrentContext(impl_->context);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(impl_->context);
  }
}

void DebugOverlay::setVisible(bool visible) {
  // Made once, on the first showing, and kept when hidden, so window position and open tree nodes
  // are still there next time.
  if (visible && !impl_->context) {
    IMGUI_CHECKVERSION();
    impl_->context = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing written beside the game
    ImGui::StyleColorsDark();
    ImGui::GetStyle().Alpha = 0.94f;
    ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(window_.sdlWindow()), window_.glContext());
    ImGui_ImplOpenGL3_Init("#version 330 core");
  }
  visible_ = visible;
  // Hidden, the overlay does not even look at the events; shown, it sees them before the game.
  if (visible_)
    window_.addEventHandler(this, true);
  else
    window_.removeEventHandler(this);
}

bool DebugOverlay::handleEvent(const SDL_Event& event) {
  if (!visible_ || !impl_->context) return false;
  ImGui::SetCurrentContext(impl_->context);
  ImGui_ImplSDL2_ProcessEvent(&event);
  // ImGui works out the capture flags when a frame begins, so they reflect the last drawn frame
  // and not this event.
  const ImGuiIO& io = ImGui::GetIO();
  // What the overlay wants (a click on its window, typing in its field) the game does not see. A
  // key or button let go reaches the game as well: it may have gone down before the overlay wanted
  // it, and the game would hold it for ever.
  switch (event.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
      return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
      return io.WantCaptureKeyboard;
    default:
      return false;
  }
}

void DebugOverlay::draw(App& app, std::span<const float> frameMs) {
  // Being visible implies a context, because setVisible() creates it before setting the flag.
  if (!visible_) return;
  ImGui::SetCurrentContext(impl_->context);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();

  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(430, 620), ImGuiCond_FirstUseEver);
  ImGui::Begin("milkrun debug (F1)");
  if (!frameMs.empty()) {
    std::vector<float> sorted(frameMs.begin(), frameMs.end());
    // A sorted copy gives median and worst, while the graph needs the original order. With 10, 12,
    // 16 and 40 ms, index 2 gives a median of 16.
    std::sort(sorted.begin(), sorted.end());
    char caption[96];
    std::snprintf(caption, sizeof caption, "frame %.1f ms (median %.1f, worst %.1f)", frameMs.back(),
                  sorted[sorted.size() / 2], sorted.back());
    ImGui::TextUnformatted(caption);
    // The graph's top is at least 34 ms, so small jitter does not fill it; a 50 ms frame raises
    // the top to 50.
    ImGui::PlotLines("##frames", frameMs.data(), static_cast<int>(frameMs.size()), 0, nullptr, 0.0f,
                     std::max(34.0f, sorted.back()), ImVec2(ImGui::GetContentRegionAvail().x, 70));
  }
  // The time scale is the game's own: a change here goes through its setter, so whoever listens
  // for it (the sound's pitch, physics) hears it as they hear the game's.
  float scale = app.time().timeScale();
  ImGui::SetNextItemWidth(160);
  if (ImGui::DragFloat("time scale", &scale, 0.01f, 0.0f, 8.0f, "%.2f")) app.time().setTimeScale(scale);
  ImGui::SameLine();
  if (ImGui::SmallButton("1x")) app.time().setTimeScale(1.0f);
  ImGui::Text("time %.2f s   real %.2f s", app.time().time(), app.time().realTime());
  ImGui::Text("scene \"%s\"   %zu objects", app.scenes().activeName().c_str(), app.world().objectCount());
  if (!impl_->lastError.empty()) ImGui::TextColored(ImVec4(1, 0.4f, 0.3f, 1), "%s", impl_->lastError.c_str());
  if (ImGui::CollapsingHeader("Shared state", ImGuiTreeNodeFlags_DefaultOpen)) {
    for (const TypeInfo* t : app.types().sharedTypes()) {
      // Without an instance function there is no object to read fields from, so the type is left
      // out.
      if (!t->instance) continue;
      if (ImGui::TreeNode(t->name.c_str())) {
        fields(*t, t->instance(), impl_->lastError);
        ImGui::TreePop();
      }
    }
  }
  if (ImGui::CollapsingHeader("Scene")) {
    for (GameObject* root : app.world().roots()) objectNode(*root, impl_->lastError);
  }
  ImGui::End();

  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace mr
