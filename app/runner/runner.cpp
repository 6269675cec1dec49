/*
 * Plays a script against the game without a window and writes what happens as trace lines. load()
 * reads the JSON and checks its shape, and it has to succeed before run(), because launching and
 * stepping read the script without testing it again. run() opens the trace, launches the app and
 * passes the steps to their handlers in order, stopping at the first failure. Steps and conditions
 * live in two tables filled by the constructor. Notices from the app and failures of steps both
 * end in trace(), which also numbers them by frame and keeps the clock running across restarts.
 */
#include "app/runner/runner.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/game_config.h"
#include "app/registration.h"
#include "platform/engine/registry.h"
#include "platform/scene_io/json_text.h"
#include "platform/scene_io/json_value.h"

namespace mr::runner {

// For quoting a step or a condition in a message: one line, limited to 120 so that a long
// "frame_times" does not flood the output.
std::string shortText(const json& j) {
  return cutUtf8(dumpLine(j), 120);
}

// Floats are refused even when they are whole: 3 passes, 3.0 does not. The unsigned case comes
// first, because is_number_integer() is true for unsigned numbers as well and reading a very large
// one as int64 would wrap it to a negative value.
bool wholeNumberIn(const json& j, std::int64_t lo, std::int64_t hi) {
  if (j.is_number_unsigned()) {
    const std::uint64_t u = j.get<std::uint64_t>();
    // A negative hi can hold no unsigned number, and testing it first keeps the cast from turning
    // it into a huge bound. A lo of 0 or less needs no comparison. For 7 in 1 to 65536 both casts
    // are harmless and the result is true.
    return hi >= 0 && u <= static_cast<std::uint64_t>(hi) && (lo <= 0 || u >= static_cast<std::uint64_t>(lo));
  }
  if (j.is_number_integer()) return j.get<std::int64_t>() >= lo && j.get<std::int64_t>() <= hi;
  return false;
}

namespace {

// The JSON pointer of the first number in `j` beyond a 32-bit float's range, empty when none is.
// JSON's nesting is bounded when it is read, so this recursion is too.
std::string hugeNumberAt(const json& j, const std::string& at) {
  // Infinity counts as beyond the range too. For {"steps": [{"x": 1e39}]} the recursion builds
  // "/steps/0/x"; a bare number at the root gives "/", since an empty string means that nothing
  // was found.
  if (j.is_number_float())
    return std::abs(j.get<double>()) > FLT_MAX ? (at.empty() ? "/" : at) : std::string();
  if (j.is_array()) {
    for (std::size_t i = 0; i < j.size(); ++i)
      if (std::string found = hugeNumberAt(j[i], at + "/" + std::to_string(i)); !found.empty()) return found;
  } else if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::string found = hugeNumberAt(it.value(), at + "/" + it.key()); !found.empty()) return found;
  }
  return {};
}

// The step or condition name: the single key of its object.
const std::string& onlyKey(const json& j) {
  // Static because the function returns a reference, which must outlive the call. Callers take an
  // empty result as "not an object with one key", which also turns away an object whose single key
  // is "".
  static const std::string kEmpty;
  return j.is_object() && j.size() == 1 ? j.begin().key() : kEmpty;
}

}  // namespace

// The built-ins come first, so an extension that registers the same name replaces the built-in
// entry.
Runner::Runner(Options options, std::ostream& err) : options_(std::move(options)), err_(err) {
  registerBuiltins();
  registerExtensions(*this);
}

Runner::~Runner() {
  // The app goes first, while the runner's members still exist: its notices are wired to trace(),
  // which uses the stream, the observers and the recent lines. The flush then covers whatever was
  // written until that point.
  app_.reset();
  if (traceOut_) traceOut_->flush();
}

template <typename Handler>
const Runner::Entry<Handler>* Runner::Table<Handler>::find(const std::string& name) const {
  for (const auto& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

template <typename Handler>
void Runner::Table<Handler>::add(Entry<Handler> e) {
  // A second registration under one name replaces the first in place, so names stay unique, find()
  // has one answer and the usage text keeps its order.
  for (auto& existing : entries)
    if (existing.name == e.name) {
      existing = std::move(e);
      return;
    }
  entries.push_back(std::move(e));
}

void Runner::addStep(std::string name, std::string usage, StepHandler handler, ShapeCheck check) {
  steps_.add({std::move(name), std::move(usage), std::move(handler), std::move(check)});
}
void Runner::addCondition(std::string name, std::string usage, ConditionHandler handler, ShapeCheck check) {
  conditions_.add({std::move(name), std::move(usage), std::move(handler), std::move(check)});
}
void Runner::addLaunchHook(LaunchHook hook) {
  launchHooks_.push_back(std::move(hook));
}

std::string Runner::usage() const {
  std::string out;
  // "  name            form  what it does", the description on a line of its own when long.
  auto lines = [&](const auto& table) {
    for (const auto& e : table.entries) {
      std::string line = "  " + e.name;
      // Pads the name to column 18, or adds a single space when it is longer: "  frame_times" has
      // 13 characters and gets five spaces.
      line.resize(std::max<std::size_t>(line.size() + 1, 18), ' ');
      line += e.usage;
      // Two spaces in a row separate the form from its description, so a usage text has to keep
      // them there and not earlier. Without them a long line stays unbroken.
      const std::size_t gap = e.usage.find("  ");
      if (line.size() > 100 && gap != std::string::npos)
        line = line.substr(0, line.size() - e.usage.size() + gap) + "\n" + std::string(20, ' ') +
               e.usage.substr(gap + 2);
      out += line + "\n";
    }
  };
  out += "Steps (each an object with one key: {\"NAME\": VALUE}):\n";
  lines(steps_);
  out += "Conditions (for expect and until, the same form):\n";
  lines(conditions_);
  return out;
}

// For steps that carry a condition inside their own value; at is the pointer to that condition. An
// inner error is thrown again with the longer pointer, so a bad "focused" under "/steps/3/until"
// is reported at "/steps/3/until/focused".
void Runner::checkCondition(const json& cond, const std::string& at) const {
  const std::string& k = onlyKey(cond);
  if (k.empty()) throw ShapeError(at, "expected a condition: an object with one key");
  const auto* e = conditions_.find(k);
  if (!e) throw ShapeError(at + "/" + k, "unknown condition \"" + k + "\"");
  // A condition registered without a check takes any value here, and its handler has to cope with
  // it.
  if (!e->check) return;
  try {
    e->check(*this, cond[k]);
  } catch (const ShapeError& inner) {
    throw ShapeError(at + "/" + k + inner.at, inner.what());
  }
}

// ---------------------------------------------------------------- loading the script

bool Runner::load() {
  // No script is a valid run: an empty list of steps, so that run() merely launches the game.
  if (options_.script.empty()) {
    script_ = {{"steps", json::array()}};
    return true;
  }
  const std::string file = options_.script.string();
  std::string text, why;
  if (!readTextFile(options_.script, text, why)) {
    err_ << file << ": cannot read the script: " << why << "\n";
    return false;
  }
  JsonTextError bad;
  if (!parseJsonText(text, script_, bad)) {
    err_ << file << ": at " << bad.place() << ": " << bad.what << "\n";
    return false;
  }
  // Prints the message and returns false, so that each refusal below is a single return statement.
  auto fail = [&](const std::string& pointer, const std::string& what) {
    err_ << file << ": at " << pointer << ": " << what << "\n";
    return false;
  };
  if (!script_.is_object()) return fail("/", "expected a JSON object with \"steps\"");
  // Unknown keys are refused, not skipped, so a misspelt "step" is reported instead of giving a
  // run that silently does nothing.
  for (auto it = script_.begin(); it != script_.end(); ++it)
    if (it.key() != "start" && it.key() != "ads" && it.key() != "steps" && it.key() != "description")
      return fail("/" + it.key(), "unknown key (expected start, ads, steps or description)");
  if (!script_.contains("steps") || !script_["steps"].is_array())
    return fail("/steps", "expected an array of steps");
  if (script_.contains("start")) {
    const json& s = script_["start"];
    if (!s.is_object()) return fail("/start", "expected an object");
    for (auto it = s.begin(); it != s.end(); ++it) {
      const std::string& k = it.key();
      const json& v = it.value();
      std::string p = "/start/" + k;
      if (k == "scene") {
        // The range ends at INT_MAX because launch() reads the index as an int. Whether such a
        // scene exists is found out there.
        if (!wholeNumberIn(v, 0, INT_MAX) && !v.is_string())
          return fail(p, "expected a build index or a scene name");
      } else if (k == "level") {
        if (!wholeNumberIn(v, INT_MIN, INT_MAX)) return fail(p, "expected a level number");
      } else if (k == "network") {
        Reachability r;
        if (!v.is_string() || !parseReachability(v.get<std::string>(), r))
          return fail(p, "expected \"none\", \"carrier\" or \"local\"");
      } else if (k == "screen") {
        if (!v.is_array() || v.size() != 2 || !wholeNumberIn(v[0], 1, 1 << 16) ||
            !wholeNumberIn(v[1], 1, 1 << 16))
          return fail(p, "expected [width, height] in pixels, each from 1 to 65536");
      } else if (k == "prefs") {
        if (!v.is_object()) return fail(p, "expected an object of keys and values");
        for (auto e = v.begin(); e != v.end(); ++e) {
          const json& x = e.value();
          // {"float": 1} stores a whole number as a float; a plain 1 would be stored as an int.
          const bool isFloat =
              x.is_object() && x.size() == 1 && x.contains("float") && x["float"].is_number();
          bool ok = x.is_number() || x.is_string() || isFloat;
          if (!ok) return fail(p + "/" + e.key(), "expected a number, a text or {\"float\": number}");
          // The store keeps 32-bit ints and floats: nothing is cut to fit.
          if (x.is_number_integer() && !wholeNumberIn(x, INT_MIN, INT_MAX))
            return fail(p + "/" + e.key(), "an int from -2147483648 to 2147483647 (or {\"float\": number})");
          const json& number = isFloat ? x["float"] : x;
          if ((x.is_number_float() || isFloat) && std::abs(number.get<double>()) > FLT_MAX)
            return fail(p + "/" + e.key(), "a float beyond the 32-bit range (at most 3.4e38)");
        }
      } else {
        return fail(p, "unknown key (expected scene, level, network, screen or prefs)");
      }
    }
  }
  if (script_.contains("ads") && !script_["ads"].is_object()) return fail("/ads", "expected an object");
  ensureTypes();  // the steps that set fields check their values against the fields' types
  const json& steps = script_["steps"];
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::string p = "/steps/" + std::to_string(i);
    // From here on the name of each step is known to be in the table, which runSteps() relies on
    // when it uses the result of find() directly.
    const std::string& k = onlyKey(steps[i]);
    if (k.empty()) return fail(p, "expected a step: an object with one key");
    const auto* step = steps_.find(k);
    if (!step) return fail(p + "/" + k, "unknown step \"" + k + "\"");
    if (!step->check) continue;
    try {
      step->check(*this, steps[i][k]);
    } catch (const ShapeError& e) {
      return fail(p + "/" + k + e.at, e.what());
    }
  }
  // The game's numbers are 32-bit floats at most (whole numbers are checked where they go): a
  // bigger one would turn into infinity wherever it landed.
  if (const std::string at = hugeNumberAt(script_, ""); !at.empty())
    return fail(at, "a number beyond the range of a 32-bit float (at most 3.4e38)");
  return true;
}

// ---------------------------------------------------------------- launching

void Runner::installTrace(App& app) {
  app.notices().subscribe([this](const Notice& n) {
    // The one line the player is told (progress that cannot be saved), as the window would show it.
    if (n.type == "notice" && !n.fields.empty() && n.fields.front().second.isString())
      err_ << "milkrun: " << n.fields.front().second.asString() << "\n";
    json fields = json::object();
    for (const auto& [k, v] : n.fields) fields[k] = toJson(v);
    trace(n.type, std::move(fields));
  });
}

void Runner::ensureTypes() {
  // Built once and kept over restarts: load() needs the types before there is an app, and each App
  // is constructed from this same registry.
  if (types_) return;
  types_ = std::make_unique<TypeRegistry>();
  registerAllTypes(*types_);
}

// Makes the app, the first time from the script's "start" and on a restart from what the previous
// app leaves behind. The order matters: read the old app, destroy it, open the store, fill it,
// build the new app, attach the trace, run the hooks, load the scene. Failures to find or load the
// scene come out as StepError.
void Runner::launch(bool first) {
  ensureTypes();
  const json start = script_.value("start", json::object());
  AppConfig config = game::appConfig(*types_);
  config.seed = options_.seed;
  config.device.headless = true;
  if (app_) {
    // A restart keeps the store and the device's surroundings; everything in memory goes.
    config.device.network = app_->device().reachability();
    config.device.screenWidth = app_->device().screenWidth();
    config.device.screenHeight = app_->device().screenHeight();
    // The old app's clocks are added to the bases before it goes, so times in the trace go on
    // rising. If it stopped at 12.5 seconds, a line at 0.5 seconds in the new app is written with
    // t = 13.
    scaledBase_ += app_->time().time();
    realBase_ += app_->time().realTime();
  } else {
    if (start.contains("network"))
      parseReachability(start["network"].get<std::string>(), config.device.network);
    if (start.contains("screen")) {
      config.device.screenWidth = start["screen"][0].get<int>();
      config.device.screenHeight = start["screen"][1].get<int>();
    }
  }
  std::vector<StoreEntry> carried;
  // An in-memory store vanishes with its app, so its entries are copied out first. A store on disk
  // is opened again and needs no copy.
  if (app_ && options_.fresh) carried = app_->store().entries();
  // Done before Store::open below, so that the old app is gone when the save directory is opened
  // again.
  app_.reset();

  Log bootLog;
  std::unique_ptr<Store> store;
  if (options_.fresh)
    store = Store::inMemory(bootLog);
  else
    store = Store::open(options_.saveDir ? *options_.saveDir : Store::defaultDir(), bootLog);
  // Each entry keeps its type, so an int does not come back as a float or a text after the
  // restart.
  for (const StoreEntry& e : carried) {
    if (auto* i = std::get_if<int>(&e.value))
      store->setInt(e.key, *i);
    else if (auto* f = std::get_if<float>(&e.value))
      store->setFloat(e.key, *f);
    else
      store->setString(e.key, std::get<std::string>(e.value));
  }
  // Applied on the first launch alone; on a restart they would overwrite what the game has saved
  // since.
  if (first && start.contains("prefs")) {
    for (auto it = start["prefs"].begin(); it != start["prefs"].end(); ++it) {
      const json& v = it.value();
      // Integers must be tested before is_number(), which is true for them as well. So 5 is stored
      // as an int, 5.0 as a float, and {"float": 5} reaches the last branch as a float. load() has
      // checked that the values fit.
      if (v.is_number_integer())
        store->setInt(it.key(), v.get<int>());
      else if (v.is_number())
        store->setFloat(it.key(), v.get<float>());
      else if (v.is_string())
        store->setString(it.key(), v.get<std::string>());
      else
        store->setFloat(it.key(), v["float"].get<float>());
    }
  }
  config.store = std::move(store);
  app_ = std::make_unique<App>(*types_, std::move(config));
  installTrace(*app_);
  // What the store said while opening (a damaged file moved aside) belongs in the trace too.
  for (const LogLine& l : bootLog.lines()) app_->log().write(l.level, l.text);

  if (first && start.contains("level")) {
    json gm = {{"i_CurrentLevel", start["level"]}};
    // Borrows the "set" step by calling its handler directly, with {"game_manager":
    // {"i_CurrentLevel": N}}. It comes before the first scene is loaded, so the level is already
    // in place when that scene starts.
    steps_.find("set")->handler(*this, json{{"game_manager", gm}});
  }
  // Runs on restarts too, with the new app built but no scene loaded yet.
  for (auto& hook : launchHooks_) hook(*this, *app_);

  int index = 0;
  if (first && start.contains("scene")) {
    const json& s = start["scene"];
    if (s.is_string()) {
      const SceneEntry* e = app_->scenes().entry(s.get<std::string>());
      if (!e) throw StepError("start: no scene named \"" + s.get<std::string>() + "\"");
      index = e->index;
    } else {
      index = s.get<int>();
    }
  }
  // An index from the script that matches no scene ends here as a failed launch.
  if (!app_->launch(index))
    throw StepError("the first scene (build index " + std::to_string(index) + ") did not load");
}

// ---------------------------------------------------------------- running

void Runner::trace(const std::string& type, json fields) {
  json line = json::object();
  line["frame"] = frame_;
  // Without an app, as when launching failed early, the bases alone give the time.
  double t = scaledBase_ + (app_ ? app_->time().time() : 0.0);
  double rt = realBase_ + (app_ ? app_->time().realTime() : 0.0);
  // Rounded to microseconds, so 0.016666666 is written as 0.016667.
  line["t"] = std::round(t * 1e6) / 1e6;
  line["rt"] = std::round(rt * 1e6) / 1e6;
  line["type"] = type;
  // Copied last, so a field named "t" or "type" would replace the runner's own value.
  for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
  // After the first failed write nothing more goes to the stream, but counting, observers and the
  // recent lines carry on, so conditions keep working until the run stops.
  if (traceOut_ && !traceFailed_) {
    *traceOut_ << dumpLine(line) << '\n';
    if (!*traceOut_) traceFailed_ = true;
  }
  ++traceCount_;
  // Observers see the line before it joins recent_, and it is moved away right after, so one that
  // needs it later has to copy it.
  for (const auto& observer : traceObservers_) observer(line);
  // Only the recent lines stay in memory (what "trace" conditions look at): a run of any length
  // keeps the same memory.
  recent_.push_back(std::move(line));
  if (recent_.size() > kTraceWindow) recent_.pop_front();
}

void Runner::runFrames(int n) {
  for (int i = 0; i < n; ++i) {
    // Tested before each frame and not once for the call, since any frame may make the game quit.
    // A script that asks for frames after that fails.
    if (app_->quitRequested()) throw StepError("the game has quit");
    // 0 means no limit. With a limit of 100, frame 100 still runs and asking for the next one
    // throws.
    if (options_.maxFrames != 0 && frame_ >= options_.maxFrames)
      throw StepError("the run reached its limit of " + std::to_string(options_.maxFrames) + " frames");
    // Counted before the app runs, so that lines traced during a frame carry its number; the first
    // frame is 1 and frame 0 is the launch.
    ++frame_;
    app_->frame(hooks_.length ? hooks_.length() : frameTime());
    if (hooks_.after) hooks_.after();
  }
}

// One frame of a length given by the caller. The length hook is not asked, but the after hook runs
// as it does in runFrames().
void Runner::runFrame(double seconds) {
  if (app_->quitRequested()) throw StepError("the game has quit");
  ++frame_;
  app_->frame(seconds);
  if (hooks_.after) hooks_.after();
}

int Runner::runUntilQuit() {
  int status = run();
  // A run that failed is not continued; its status goes straight to the caller.
  if (status != 0) return status;
  while (!app_->quitRequested()) runFrames(1);
  return 0;
}

std::vector<json> Runner::traceLines() const {
  return {recent_.begin(), recent_.end()};
}

bool Runner::traceWritten() {
  if (!traceFailed_ && traceOut_) {
    // The stream buffers, so a full disk may show up at the flush and not at the write that caused
    // it.
    traceOut_->flush();
    if (!*traceOut_) traceFailed_ = true;
  }
  // The message is printed once, while the result stays false on later calls.
  if (traceFailed_ && !traceFailReported_) {
    traceFailReported_ = true;
    // Taken before anything is printed, because output may change errno.
    const int err = errno;
    err_ << (options_.trace ? options_.trace->string() : std::string("standard output"))
         << ": cannot write the trace" << (err != 0 ? std::string(": ") + std::strerror(err) : std::string())
         << "\n";
  }
  return !traceFailed_;
}

int Runner::run() {
  if (options_.trace) {
    // Writing the trace over the script would lose the script.
    std::error_code ec;
    // equivalent() recognises one file under two names, such as a link, but needs both to exist.
    // The comparison of canonical paths covers a trace that does not exist yet. The error_code
    // forms report failure without throwing. This has to precede the ofstream below, which empties
    // the file when it opens.
    if (!options_.script.empty() && (std::filesystem::equivalent(*options_.trace, options_.script, ec) ||
                                     std::filesystem::weakly_canonical(*options_.trace, ec) ==
                                         std::filesystem::weakly_canonical(options_.script, ec))) {
      err_ << options_.trace->string() << ": the trace would overwrite the script\n";
      return 2;
    }
    auto f = std::make_unique<std::ofstream>(*options_.trace, std::ios::trunc);
    if (!*f) {
      err_ << options_.trace->string() << ": cannot write the trace\n";
      return 2;
    }
    traceFile_ = std::move(f);
    // traceFile_ owns the stream and traceOut_ merely points to it; for standard output there is
    // nothing to own.
    traceOut_ = traceFile_.get();
  } else {
    traceOut_ = &std::cout;
  }
  int status = runSteps();
  // A lost trace outranks the result of the steps, since a passing run whose trace is incomplete
  // must not look like a success.
  if (!traceWritten()) status = kTraceLost;
  return status;
}

int Runner::runSteps() {
  try {
    launch(true);
  } catch (const StepError& e) {
    // Launching comes before step 0, so its failure is traced as step -1.
    trace("step_failed", {{"step", -1}, {"reason", e.what()}});
    err_ << options_.script.string() << ": " << e.what() << "\n";
    return 1;
  }
  const json& steps = script_["steps"];
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string& k = onlyKey(steps[i]);
    try {
      // find() is used without a null test because load() has looked up this same name.
      steps_.find(k)->handler(*this, steps[i][k]);
      // Stops after the step during which writing failed, instead of playing the rest without a
      // trace.
      if (traceFailed_) return kTraceLost;
    } catch (const ExpectationFailed& e) {
      // Traced under its own type, so a reader can tell an expectation that did not hold from a
      // step that could not be carried out.
      trace("expect_failed", {{"step", i}, {"detail", e.what()}});
      err_ << options_.script.string() << ": step " << i << ": expectation failed: " << e.what() << "\n";
      return 1;
    } catch (const StepError& e) {
      trace("step_failed", {{"step", i}, {"reason", e.what()}});
      err_ << options_.script.string() << ": step " << i << " " << shortText(steps[i]) << ": " << e.what()
           << "\n";
      return 1;
    }
  }
  return 0;
}

bool Runner::evaluate(const json& cond) {
  const std::string& k = onlyKey(cond);
  const auto* e = conditions_.find(k);
  // For a condition that did not go through checkCondition(): the name is looked up again here and
  // fails the step when it is unknown.
  if (!e) throw StepError("unknown condition " + shortText(cond));
  return e->handler(*this, cond[k]);
}

// ---------------------------------------------------------------- objects and values

GameObject& Runner::object(const json& named, bool includeInactive) {
  World& w = app_->world();
  if (named.is_string()) {
    const std::string name = named.get<std::string>();
    // An active object is preferred even when inactive ones are allowed; they are searched only if
    // no active one has the name.
    GameObject* o = w.find(name);
    if (!o && includeInactive) o = w.findIncludingInactive(name);
    if (!o)
      throw StepError("no " + std::string(includeInactive ? "" : "active ") + "object named \"" + name +
                      "\"");
    return *o;
  }
  if (named.is_object() && named.size() == 1 && named.contains("with") && named["with"].is_string()) {
    const std::string type = named["with"].get<std::string>();
    Component* c = w.findComponent(type);
    // The search for a component may return one on an inactive object, so activity is tested here
    // unless the caller allows both.
    if (!c || (!includeInactive && !c->object().activeInHierarchy()))
      throw StepError("no active object carrying " + type);
    return c->object();
  }
  throw StepError("expected an object name or {\"with\": \"ComponentType\"}, got " + shortText(named));
}

Component& Runner::component(const json& step, const std::string& type) {
  // Tells a misspelt type from one that merely has no instance at the moment. The reference
  // returned belongs to the current world, so it must not be kept across launch().
  if (!types_->find(type)) throw StepError("unknown component type \"" + type + "\"");
  if (step.contains("object")) {
    // An object named outright may be inactive, so that a step can reach it before the game
    // switches it on.
    GameObject& o = object(step["object"], true);
    Component* c = o.getComponent(type);
    if (!c) throw StepError("object \"" + o.name() + "\" carries no " + type);
    return *c;
  }
  Component* c = app_->world().findComponent(type);
  if (!c) throw StepError("no object carries " + type);
  return *c;
}

json Runner::toJson(const Value& v) {
  if (v.isNull()) return nullptr;
  if (v.isBool()) return v.asBool();
  if (v.isInt()) return v.asInt();
  if (v.isFloat()) {
    double d = v.asNumber();
    // JSON has no infinity or NaN, so these become null.
    if (!std::isfinite(d)) return nullptr;
    // Floats travel as 32-bit in the game; print them without float noise.
    return std::round(d * 1e6) / 1e6 + 0.0;  // + 0.0 turns -0 into 0
  }
  if (v.isString()) return v.asString();
  if (v.isObject()) {
    // A reference whose object is gone is written as null, otherwise the object's name stands for
    // it.
    GameObject* o = v.asObject().get();
    return o ? json(o->name()) : json(nullptr);
  }
  if (v.isList()) {
    json a = json::array();
    for (const Value& e : v.asList()) a.push_back(toJson(e));
    return a;
  }
  json m = json::object();
  for (const auto& [k, e] : v.asMap()) m[k] = toJson(e);
  return m;
}

namespace {
// Where a value sits in a step, for messages ("/args/0/2").
struct StepPlace {
  std::string pointer;
  // Returns a longer copy and leaves this place as it was, so siblings can extend the same parent:
  // from "/args", at(0) and then at(2) give "/args/0/2".
  StepPlace at(std::size_t i) const { return {pointer + "/" + std::to_string(i)}; }
  StepPlace at(const std::string& key) const { return {pointer + "/" + key}; }
};
}  // namespace

Value Runner::fromJson(const json& j) {
  // Does not return: jsonToValue calls it with the place it has reached, and the StepError ends
  // the conversion.
  auto fail = [](const StepPlace& at, const std::string& what) {
    throw StepError(at.pointer.empty() ? what : "at " + at.pointer + ": " + what);
  };
  // In a script an object is a map of its keys.
  std::function<Value(const json&, const StepPlace&)> map = [&](const json& o, const StepPlace& at) -> Value {
    Value::Map m;
    // Hands itself on to jsonToValue, so maps nested at further levels are converted in the same
    // way. Entries keep the order in which the JSON object yields them.
    for (auto it = o.begin(); it != o.end(); ++it)
      m.emplace_back(it.key(), jsonToValue(it.value(), at.at(it.key()), map, fail));
    return m;
  };
  return jsonToValue(j, StepPlace{}, map, fail);
}

bool Runner::matches(const json& expected, const json& actual) {
  // Whole numbers and floats compare with each other, within 0.0001: 1 matches 1.00005 but not
  // 1.001. This absorbs 32-bit floats and the rounding in toJson().
  if (expected.is_number() && actual.is_number())
    return std::abs(expected.get<double>() - actual.get<double>()) <= 1e-4;
  if (expected.is_array() && actual.is_array()) {
    if (expected.size() != actual.size()) return false;
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (!matches(expected[i], actual[i])) return false;
    return true;
  }
  if (expected.is_object() && actual.is_object()) {
    // Equal sizes plus the presence of each expected key mean the same set of keys, so an extra
    // key in actual is a mismatch. The tolerance for numbers applies inside as well.
    if (expected.size() != actual.size()) return false;
    for (auto it = expected.begin(); it != expected.end(); ++it)
      if (!actual.contains(it.key()) || !matches(it.value(), actual[it.key()])) return false;
    return true;
  }
  // Texts, booleans and null have to be equal, and values of different kinds do not match: "1" is
  // not 1.
  return expected == actual;
}

}  // namespace mr::runner
