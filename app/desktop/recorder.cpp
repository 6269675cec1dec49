/*
 * Builds one JSON document by appending text, so the file is complete JSON only after finish().
 * begin() writes the head and leaves the steps array open, frame() gathers times in memory, and
 * step() writes those out before its own line, which keeps input and frames in the order they
 * happened. The calls go open(), begin(), the frames and steps, then finish(). A failed write sets
 * failed_, after which nothing more is written.
 */
#include "app/desktop/recorder.h"

#include <cerrno>
#include <cstring>

#include "platform/engine/world.h"
#include "platform/scene_io/json_text.h"
#include "platform/store/store.h"

namespace mr::desktop {

namespace {

// Frames between two writes when the player does nothing, so a long quiet drive is on disk too.
constexpr std::size_t kFramesPerWrite = 600;

std::string path(const GameObject& o) {
  std::string p = o.name();
  for (const GameObject* up = o.parent(); up; up = up->parent()) p = up->name() + "/" + p;
  return p;
}

// The object by its name when that finds it, else by its path.
runner::json named(const GameObject& o, World& world) {
  // Objects can share a name: when find() returns a different one, this gives null and stepFor()
  // falls back to the full path.
  return world.find(o.name()) == &o ? runner::json(o.name()) : runner::json();
}

runner::json xy(Vec2 p) {
  // Rounded as a double, to hundredths, so 12.3456 is written as 12.35.
  auto r = [](float v) { return std::round(static_cast<double>(v) * 100) / 100; };
  return runner::json::array({r(p.x), r(p.y)});
}

}  // namespace

std::unique_ptr<Recorder> Recorder::open(const std::filesystem::path& file, std::string& error) {
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<Recorder> r(new Recorder());
  r->file_ = file;
  r->out_.open(file, std::ios::trunc);
  if (!r->out_) {
    error = file.string() + ": cannot write the recording" +
            (errno ? std::string(": ") + std::strerror(errno) : "");
    return nullptr;
  }
  return r;
}

void Recorder::write(const std::string& text) {
  if (failed_) return;
  out_ << text;
  out_.flush();
  if (!out_) failed_ = true;
}

void Recorder::begin(const Store& store, std::uint32_t seed) {
  // The launch hook may call this again; a second head would break the JSON.
  if (begun_) return;
  begun_ = true;
  runner::json prefs = runner::json::object();
  for (const StoreEntry& e : store.entries()) {
    // A float is wrapped in an object, which keeps it distinct from an int.
    if (const int* i = std::get_if<int>(&e.value))
      prefs[e.key] = *i;
    else if (const float* f = std::get_if<float>(&e.value))
      prefs[e.key] = {{"float", static_cast<double>(*f)}};
    else
      prefs[e.key] = std::get<std::string>(e.value);
  }
  runner::json start = {{"scene", 0}};
  if (!prefs.empty()) start["prefs"] = prefs;
  // The array's first element is written here, so each later one can start with a comma.
  write("{\"description\": \"A play recorded by milkrun " MILKRUN_VERSION
        "; replay it with: milkrun --headless --fresh --script THIS_FILE\",\n\"start\": " +
        dumpLine(start) +
        // The played game's adverts hold it while they are up; a script's do not unless asked.
        ",\n\"ads\": {\"hold_game\": true},\n\"steps\": [\n" +
        dumpLine(runner::json{{"recorded", {{"version", MILKRUN_VERSION}, {"seed", seed}}}}));
}

void Recorder::frame(double seconds) {
  ++frame_;
  pending_.push_back(seconds);
  if (pending_.size() >= kFramesPerWrite) writeFrames();
}

void Recorder::writeFrames() {
  if (pending_.empty()) return;
  runner::json times = runner::json::array();
  for (double t : pending_) times.push_back(t);
  pending_.clear();
  // "to" counts frames from the start: after 600 quiet frames and 30 more it is 630, beside 30
  // times.
  write(",\n" + dumpLine(runner::json{{"frame_times", {{"to", frame_}, {"times", times}}}}));
}

void Recorder::step(const runner::json& step) {
  if (step.is_null()) return;
  writeFrames();
  write(",\n" + dumpLine(step));
}

runner::json Recorder::stepFor(const InputDone& d, World& world) {
  using runner::json;
  // Gives {"press": "PauseBtn"} when the name is enough, else {"control": {"press":
  // "Canvas/PauseBtn"}}.
  auto control = [&](const char* step, const char* pathStep) -> json {
    json name = named(*d.object, world);
    if (!name.is_null()) return {{step, name}};
    return {{"control", {{pathStep, path(*d.object)}}}};
  };
  switch (d.kind) {
    case InputDone::PointerDown:
      return control("pointer_down", "down");
    case InputDone::PointerUp:
      return control("pointer_up", "up");
    case InputDone::Press:
      return control("press", "press");
    case InputDone::Slider:
      return {{"slider", {{"object", d.object->name()}, {"value", d.value}}}};
    case InputDone::ScreenDown:
      return {{"pointer_at", {{"down", xy(d.point)}}}};
    case InputDone::ScreenUp:
      return {{"pointer_at", {{"up", xy(d.point)}}}};
    case InputDone::ScreenMove:
      return {{"pointer_at", {{"move", xy(d.point)}}}};
    case InputDone::Type:
      return {{"typing", {{"text", d.text}}}};
    case InputDone::Erase:
      return {{"typing", {{"erase", true}}}};
    case InputDone::Submit:
      return {{"typing", {{"submit", true}}}};
    case InputDone::Leave:
      return {{"typing", {{"leave", true}}}};
  }
  return nullptr;
}

bool Recorder::finish(std::string& error) {
  // A repeated call returns the same result and leaves `error` untouched.
  if (finished_) return !failed_;
  finished_ = true;
  writeFrames();
  write("\n]}\n");
  out_.close();
  if (failed_) error = file_.string() + ": the recording could not be written to the end";
  return !failed_;
}

}  // namespace mr::desktop
