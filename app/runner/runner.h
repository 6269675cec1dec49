#pragma once
// The headless runner: runs the game at a fixed frame rate, feeds it the steps of a script and
// writes the trace (one JSON line per thing the game did that someone would notice).
//
// Every step and condition describes itself when it is added: its name, its usage line (shown by
// `milkrun --help`), what it does, and optionally a check of its value run when the script loads.
// Facilities add theirs from a register...Steps(Runner&) function listed in extensions.cpp:
//
//   runner.addStep("frames", "N  run N frames", runFrames, checkFrames);
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/app.h"

namespace mr {

class TypeRegistry;

namespace runner {

using json = nlohmann::ordered_json;

struct Options {
  std::filesystem::path script;                // empty: no steps
  std::optional<std::filesystem::path> trace;  // standard output when empty
  std::optional<std::filesystem::path> saveDir;
  bool fresh = false;
  int fps = 30;
  std::uint32_t seed = 1;
  // A run that reaches this many frames stops with status 1 (0: no limit). Fuzzing uses it.
  std::uint64_t maxFrames = 0;
};

// A step or condition that cannot be carried out: the run stops with status 1 and this reason.
struct StepError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An expectation that did not hold: the run stops with status 1; the text says what was expected.
struct ExpectationFailed : StepError {
  using StepError::StepError;
};

// A step's or condition's value of the wrong shape, found when the script loads (status 2). `at` is
// the JSON pointer of the fault below the value ("" for the value itself, "/until" for its key).
struct ShapeError : std::runtime_error {
  ShapeError(std::string pointer, const std::string& what)
      : std::runtime_error(what), at(std::move(pointer)) {}
  std::string at;
};

class Runner;
// A step handler gets the step's value; it throws StepError when it cannot be done.
using StepHandler = std::function<void(Runner&, const json& value)>;
// A condition handler returns whether the condition holds now; it throws StepError when malformed.
using ConditionHandler = std::function<bool(Runner&, const json& value)>;
// Checks a value's shape when the script loads; throws ShapeError. Without one, the handler checks
// the value when the step runs.
using ShapeCheck = std::function<void(const Runner&, const json& value)>;
// Called on every new app (at start and after a restart), before its first scene loads; the
// script's top-level sections are there for the facilities that read them ("ads").
using LaunchHook = std::function<void(Runner&, App&)>;

// How a window drives the runner's frames: `length` gives each frame's real seconds (the fixed
// 1/fps when empty), `after` runs once the frame has ended (drawing it, pumping the window).
struct FrameHooks {
  std::function<double()> length;
  std::function<void()> after;
};

class Runner {
 public:
  Runner(Options options, std::ostream& err);
  ~Runner();

  // Reads and checks the script; false (message on `err`) when it is unreadable or invalid.
  bool load();
  // Runs it: 0 when every step ran and every expectation held, 1 otherwise, kTraceLost when the
  // trace could not be written (the run stops there).
  int run();
  static constexpr int kTraceLost = 2;
  // How many of the latest trace lines stay in memory for "trace" conditions and traceLines().
  static constexpr std::size_t kTraceWindow = 10000;

  // `usage` is one line: the value's form, two spaces, what the step does ("N  run N frames").
  void addStep(std::string name, std::string usage, StepHandler handler, ShapeCheck check = {});
  void addCondition(std::string name, std::string usage, ConditionHandler handler, ShapeCheck check = {});
  void addLaunchHook(LaunchHook hook);
  void setFrameHooks(FrameHooks hooks) { hooks_ = std::move(hooks); }
  // After the steps, plays on until the game quits (the desktop game with no script).
  int runUntilQuit();
  // Sees every trace line as it is written (a summary of a long run reads them here).
  void addTraceObserver(std::function<void(const json&)> observer) {
    traceObservers_.push_back(std::move(observer));
  }

  // The steps and the conditions with their usage lines, in the order they were added.
  std::string usage() const;
  // Checks a condition found at JSON pointer `at`: its name and the shape of its value.
  void checkCondition(const json& cond, const std::string& at) const;

  // ---- for step handlers ----
  App& app() { return *app_; }
  // The component and shared-state types of this build (there from load() on).
  const TypeRegistry& types() const { return *types_; }
  const json& script() const { return script_; }
  const Options& options() const { return options_; }
  void runFrames(int n);
  // One frame of `seconds` (a recorded play's frame times).
  void runFrame(double seconds);
  // Frames run since the first launch.
  std::uint64_t frameCount() const { return frame_; }
  // Where the run tells the person running it what went wrong.
  std::ostream& errors() { return err_; }
  double frameTime() const { return 1.0 / options_.fps; }
  // An object named by a step: "Name" (the first active object of that name) or
  // {"with": "ComponentType"} (the first active object carrying it). Throws StepError when none.
  GameObject& object(const json& named, bool includeInactive = false);
  // A component of `type` on the step's object, or the first of that type when `object` is absent.
  Component& component(const json& step, const std::string& type);
  // Writes one trace line of `type` with the common keys.
  void trace(const std::string& type, json fields);
  // The latest trace lines (at most kTraceWindow), oldest first, and how many were written in all.
  std::vector<json> traceLines() const;
  const std::deque<json>& recentTraceLines() const { return recent_; }
  std::uint64_t traceLineCount() const { return traceCount_; }
  bool evaluate(const json& cond);
  // Value conversions between the runtime and JSON.
  static json toJson(const Value& v);
  static Value fromJson(const json& j);
  // Floats compare within 1e-4; objects by name.
  static bool matches(const json& expected, const json& actual);

 private:
  void ensureTypes();
  void launch(bool first);
  int runSteps();
  // Flushes the trace; false (said once on `err`) when a line could not be written.
  bool traceWritten();
  void installTrace(App& app);
  void registerBuiltins();

  template <typename Handler>
  struct Entry {
    std::string name;
    std::string usage;
    Handler handler;
    ShapeCheck check;
  };
  template <typename Handler>
  struct Table {
    std::vector<Entry<Handler>> entries;  // in the order added
    const Entry<Handler>* find(const std::string& name) const;
    void add(Entry<Handler> e);
  };

  Options options_;
  std::ostream& err_;
  json script_;
  std::unique_ptr<TypeRegistry> types_;
  std::unique_ptr<App> app_;
  std::unique_ptr<std::ostream> traceFile_;
  std::ostream* traceOut_ = nullptr;
  std::deque<json> recent_;
  std::vector<std::function<void(const json&)>> traceObservers_;
  std::uint64_t traceCount_ = 0;
  bool traceFailed_ = false, traceFailReported_ = false;
  std::uint64_t frame_ = 0;  // frames since the first launch, across restarts
  double scaledBase_ = 0, realBase_ = 0;
  Table<StepHandler> steps_;
  Table<ConditionHandler> conditions_;
  std::vector<LaunchHook> launchHooks_;
  FrameHooks hooks_;
};

// A value as a short text for messages (at most 120 bytes, cut between characters).
std::string shortText(const json& j);
// Whether `j` is a whole number from lo to hi (checked before any conversion).
bool wholeNumberIn(const json& j, std::int64_t lo, std::int64_t hi);

// Each facility that brings steps defines one of these (see extensions.cpp).
void registerExtensions(Runner& runner);

}  // namespace runner
}  // namespace mr
