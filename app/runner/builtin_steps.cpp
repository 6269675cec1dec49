// The runner's own steps and conditions: frames and time, calls and fields, moves, the device,
// restarts, dumps and expectations.
#include <climits>
#include <cmath>
#include <cstdint>

#include "app/runner/runner.h"
#include "platform/engine/registry.h"

namespace mr::runner {

namespace {

// Rounds up, so a part of a frame counts as a whole one: 0.05 s at 30 fps is 1.5 and gives 2. The
// small subtraction absorbs floating-point error: 0.07 * 100 comes out just above 7 and would
// otherwise give 8 frames. Zero seconds give 0 frames.
int framesFor(double seconds, int fps) {
  return std::max(0, static_cast<int>(std::ceil(seconds * fps - 1e-9)));
}

// A run of frames is counted in an int: longer ones are refused when the script loads.
constexpr std::int64_t kMaxFrames = INT_MAX;

// Seconds that turn into at most kMaxFrames frames at the run's frame rate.
void checkSeconds(const Runner& r, const json& v, const std::string& at) {
  // The comparison is negated so that a value that compares false with everything is refused as
  // well. The type test comes first because get<double>() needs a number.
  if (!(v.is_number() && v.get<double>() >= 0))
    throw ShapeError(at, "expected a number that is not negative");
  // At 30 fps the limit is 2147483647 / 30, about 71582788.2 seconds, and the message shows
  // 71582788. Keeping to it is what makes the cast to int in framesFor valid.
  const double most = static_cast<double>(kMaxFrames) / r.options().fps;
  if (!(v.get<double>() <= most))
    throw ShapeError(at, "expected at most " + std::to_string(static_cast<std::int64_t>(most)) +
                             " seconds at " + std::to_string(r.options().fps) + " frames a second");
}

// Returns a reference into j, not a copy, so the result is valid only while the step's JSON lives.
// The text in what serves the error message alone.
const std::string& str(const json& j, const char* key, const char* what) {
  if (!j.is_object() || !j.contains(key) || !j[key].is_string())
    throw StepError(std::string("expected \"") + key + "\" (" + what + ")");
  return j[key].get_ref<const std::string&>();
}

// Takes exactly three numbers, whole or fractional, and narrows them to float.
Vec3 vec3(const json& j, const char* what) {
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
    throw StepError(std::string(what) + ": expected [x, y, z]");
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Who a step names, for messages: "PlayerCar", the object carrying T.
std::string objectText(const json& v, const std::string& type) {
  // Leaving out "object" is allowed: the component is then found by its type alone.
  if (!v.contains("object")) return "the first object carrying " + type;
  const json& o = v["object"];
  if (o.is_string()) return "\"" + o.get<std::string>() + "\"";
  if (o.is_object() && o.contains("with") && o["with"].is_string())
    return "the object carrying " + o["with"].get<std::string>();
  // Other shapes are shown as raw JSON, so that building a message does not itself fail.
  return "the object " + o.dump();
}

// A set-up value checked against the field it goes to when the script loads: a number beyond the
// field's range, a text for a number or an enumeration member that does not exist is refused
// there, with `where` (type, field and object). Object names are looked up when the step runs.
void checkFieldValue(const FieldInfo& f, const json& j, const std::string& where, const std::string& at) {
  // Fields without an accepts check pass here and are judged by set() when the step runs.
  if (f.isReference || !f.accepts) return;
  Value value;
  try {
    value = Runner::fromJson(j);
  } catch (const StepError& e) {
    // A conversion error becomes a ShapeError so that it carries the place in the script, which
    // StepError lacks here.
    throw ShapeError(at, where + ": " + e.what());
  }
  std::string error;
  if (!f.accepts(value, error)) throw ShapeError(at, where + ": " + error);
}

// Returns null for an unknown name, so a load-time check can leave the complaint to the running
// step; sharedType below throws instead.
const TypeInfo* sharedTypeNamed(const Runner& r, const std::string& name) {
  for (const TypeInfo* t : r.types().sharedTypes())
    if (t->name == name) return t;
  return nullptr;
}

// The load-time checks ask this before get_ref, which needs a string to be there. Unlike str it
// does not throw, because those checks stay silent on incomplete steps.
bool hasText(const json& v, const char* key) {
  return v.is_object() && v.contains(key) && v[key].is_string();
}

// A value for a field: references are written as object names.
Value fieldValue(Runner& r, const FieldInfo& f, const json& j) {
  // Only reference fields treat text as an object name; for other fields a string is just a
  // string.
  if (!f.isReference) return Runner::fromJson(j);
  // Null clears the reference, by way of an empty Value.
  if (j.is_null()) return Value();
  if (j.is_string()) return Value(r.object(j, true).ref());
  if (j.is_array()) {
    Value::List l;
    // Null entries stay in the list as empty references, so the others keep their positions: ["A",
    // null, "B"] gives three entries.
    for (const json& e : j) l.push_back(e.is_null() ? Value() : Value(r.object(e, true).ref()));
    return l;
  }
  throw StepError("field " + f.name + " refers to objects: give an object name, null or a list of names");
}

// Run-time counterpart of sharedTypeNamed: it searches the running app's types and throws, so
// callers get a usable reference.
const TypeInfo& sharedType(Runner& r, const std::string& name) {
  for (const TypeInfo* t : r.app().types().sharedTypes())
    if (t->name == name) return *t;
  throw StepError("this build has no shared state \"" + name + "\"");
}

const TypeInfo& gameManager(Runner& r) {
  return sharedType(r, "GameManager");
}

// Reads each field through its getter. The address is untyped, so self must point at an instance
// of exactly the type passed with it.
json dumpFields(const TypeInfo& type, const void* self) {
  json out = json::object();
  for (const FieldInfo& f : type.fields) out[f.name] = Runner::toJson(f.get(self));
  return out;
}

json vecJson(const Vec3& v) {
  // Keeps four decimals, so tiny float differences do not change a dump: 1.23456 becomes 1.2346. A
  // value such as -0.00003 rounds to -0, and adding 0.0 turns that into 0.
  auto r = [](float x) { return std::round(static_cast<double>(x) * 1e4) / 1e4 + 0.0; };  // no -0
  return json::array({r(v.x), r(v.y), r(v.z)});
}

// Gives the object's transform both relative to its parent and in the world, then its components
// with their fields. Children are not included.
json dumpObject(const GameObject& o) {
  json comps = json::array();
  for (const auto& c : o.components())
    comps.push_back(
        {{"type", c->typeName()}, {"enabled", c->enabled()}, {"fields", dumpFields(c->type(), c.get())}});
  return {{"name", o.name()},
          {"tag", o.tag()},
          {"active_self", o.activeSelf()},
          {"active_in_hierarchy", o.activeInHierarchy()},
          {"local_position", vecJson(o.localPosition())},
          {"local_rotation", vecJson(o.localEulerAngles())},
          {"local_scale", vecJson(o.localScale())},
          {"position", vecJson(o.position())},
          {"rotation", vecJson(o.eulerAngles())},
          {"components", comps}};
}

// Appends the parent's name before its children's, depth first, into one flat array; the nesting
// is not kept.
void collectNames(const GameObject& o, json& out) {
  out.push_back(o.name());
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (const GameObject* c = o.child(i)) collectNames(*c, out);
}

// Trace lines still in the runner's window (the last Runner::kTraceWindow) whose fields include
// every field of `with`.
std::size_t countTraceLines(Runner& r, const json& with) {
  std::size_t n = 0;
  for (const json& line : r.recentTraceLines()) {
    bool all = true;
    // Stops at the first field that is missing or differs. contains() must come first, since
    // reading an absent key from a const JSON object is not allowed. Extra fields on the line do
    // not matter, so {"type": "dump"} counts each dump line in the window.
    for (auto it = with.begin(); it != with.end() && all; ++it)
      all = line.contains(it.key()) && Runner::matches(it.value(), line[it.key()]);
    n += all;
  }
  return n;
}

// Wraps whichever type the variant holds in a Value, so stored values take the same JSON form as
// fields and can go through matches().
json storeValue(const StoreValue& v) {
  return std::visit([](const auto& x) { return Runner::toJson(Value(x)); }, v);
}

}  // namespace

// Each entry has a name, its help text and the function that runs it; some add a check made when
// the script loads. A check throws ShapeError with the path inside the step's value, and its
// running function may then read that value without testing it again. Entries without a check do
// their own testing and throw StepError while running. Conditions work alike but return whether
// they hold.
void Runner::registerBuiltins() {
  addStep(
      "frames", "N  run N frames (each 1/fps s)", [](Runner& r, const json& v) { r.runFrames(v.get<int>()); },
      [](const Runner&, const json& v) {
        // The upper bound is INT_MAX, so the get<int>() in the running function cannot overflow.
        if (!wholeNumberIn(v, 0, kMaxFrames))
          throw ShapeError("", "expected a whole number of frames from 0 to " + std::to_string(kMaxFrames));
      });
  addStep(
      "seconds", "S  run the frames of S seconds",
      [](Runner& r, const json& v) { r.runFrames(framesFor(v.get<double>(), r.options().fps)); },
      [](const Runner& r, const json& v) { checkSeconds(r, v, ""); });
  // Checks the nested condition through its own check. The paths given here lead an error to the
  // right part of the step.
  auto checkUntil = [](const Runner& r, const json& v) {
    if (!v.is_object() || !v.contains("until") || !v.contains("timeout") || !v["timeout"].is_number())
      throw ShapeError("", "expected {\"until\": COND, \"timeout\": seconds}");
    checkSeconds(r, v["timeout"], "/timeout");
    r.checkCondition(v["until"], "/until");
  };
  addStep(
      "until", "{\"until\": COND, \"timeout\": S}  run frames until COND holds; fails after S seconds",
      [](Runner& r, const json& v) {
        int limit = framesFor(v["timeout"].get<double>(), r.options().fps);
        // Tests once before the first frame and once after each frame. A timeout of 1 s at 30 fps
        // makes 31 tests around 30 frames; a timeout of 0 tests once and runs none.
        for (int i = 0; i <= limit; ++i) {
          if (r.evaluate(v["until"])) return;
          // Skipped on the last round, because no test would follow that frame.
          if (i < limit) r.runFrames(1);
        }
        throw StepError("condition " + shortText(v["until"]) + " did not hold within " +
                        shortText(v["timeout"]) + " s");
      },
      checkUntil);
  addStep(
      "expect", "COND  stop the run with status 1 unless COND holds now",
      [](Runner& r, const json& v) {
        // A condition that is merely false gets its own exception type, apart from the StepError
        // of a step that cannot be carried out.
        if (!r.evaluate(v)) throw ExpectationFailed("expected " + shortText(v));
      },
      [](const Runner& r, const json& v) { r.checkCondition(v, ""); });

  addStep(
      "call", "{\"component\": T, \"method\": M, \"args\": [V], \"object\": O}  call a method by name",
      [](Runner& r, const json& v) {
        const std::string& type = str(v, "component", "the component type");
        const std::string& method = str(v, "method", "the method name");
        Component& c = r.component(v, type);
        // Looks in the type of the component found, which may have more methods than the type the
        // script named.
        const MethodInfo* m = c.type().method(method);
        if (!m) throw StepError(type + " has no method \"" + method + "\" to call by name");
        // Stays empty when "args" is absent or [], which is how a call without an argument is
        // passed on.
        Value arg;
        if (v.contains("args")) {
          if (!v["args"].is_array() || v["args"].size() > 1)
            throw StepError("\"args\": expected [] or [one value]");
          if (!v["args"].empty()) arg = fromJson(v["args"][0]);
        }
        std::string error;
        bool ok = true;
        // The outcome leaves the guarded call through ok and error, both captured by reference. ok
        // starts true, so only a refusal by invokeMethod raises the StepError below.
        c.world().guarded(c, m->name.c_str(), [&] { ok = invokeMethod(*m, &c, arg, error); });
        if (!ok) throw StepError(type + "." + method + ": " + error);
      },
      [](const Runner& r, const json& v) {
        // The argument against the method's parameter; what is not known yet is said when it runs.
        if (!hasText(v, "component") || !hasText(v, "method") || !v.contains("args") ||
            !v["args"].is_array() || v["args"].size() != 1)
          return;
        const std::string& type = v["component"].get_ref<const std::string&>();
        const std::string& method = v["method"].get_ref<const std::string&>();
        // No component exists to ask when the script loads, so the type is looked up by the name
        // in the script.
        const TypeInfo* t = r.types().find(type);
        const MethodInfo* m = t ? t->method(method) : nullptr;
        if (!m) return;
        const std::string where = type + "." + method + " on " + objectText(v, type);
        Value arg;
        try {
          arg = Runner::fromJson(v["args"][0]);
        } catch (const StepError& e) {
          // Points at the single argument inside the step and names the method and object it was
          // meant for.
          throw ShapeError("/args/0", where + ": " + e.what());
        }
        std::string error;
        if (!acceptsArgument(*m, arg, error)) throw ShapeError("/args/0", where + ": " + error);
      });

  addStep(
      "set",
      "{\"component\": T, \"field\": F, \"value\": V, \"object\": O} or {\"game_manager\": {F: V}}  set "
      "fields",
      [](Runner& r, const json& v) {
        // The presence of "game_manager" selects this form, and keys beside it are then not read.
        if (v.is_object() && v.contains("game_manager")) {
          const TypeInfo& gm = gameManager(r);
          const json& fields = v["game_manager"];
          if (!fields.is_object()) throw StepError("game_manager: expected an object of fields and values");
          // Fields are set one at a time, so when one fails those already set keep their new
          // values.
          for (auto it = fields.begin(); it != fields.end(); ++it) {
            const FieldInfo* f = gm.field(it.key());
            if (!f) throw StepError("GameManager has no field \"" + it.key() + "\"");
            std::string error;
            if (!f->set(gm.instance(), fieldValue(r, *f, it.value()), error))
              throw StepError("GameManager." + it.key() + ": " + error);
          }
          return;
        }
        const std::string& type = str(v, "component", "the component type");
        const std::string& field = str(v, "field", "the field name");
        if (!v.contains("value")) throw StepError("expected \"value\"");
        Component& c = r.component(v, type);
        // The field comes from the found component's own type, so fields of a more derived class
        // can be set too.
        const FieldInfo* f = c.type().field(field);
        if (!f) throw StepError(type + " has no field \"" + field + "\"");
        std::string error;
        if (!f->set(&c, fieldValue(r, *f, v["value"]), error))
          throw StepError(type + "." + field + " on \"" + c.object().name() + "\": " + error);
      },
      [](const Runner& r, const json& v) {
        if (v.is_object() && v.contains("game_manager")) {
          const json& fields = v["game_manager"];
          if (!fields.is_object())
            throw ShapeError("/game_manager", "expected an object of fields and values");
          const TypeInfo* gm = sharedTypeNamed(r, "GameManager");
          // With no GameManager type the loop does not start, and unknown fields are passed over;
          // the running step reports both.
          for (auto it = fields.begin(); gm && it != fields.end(); ++it)
            if (const FieldInfo* f = gm->field(it.key()))
              checkFieldValue(*f, it.value(), "GameManager." + it.key(), "/game_manager/" + it.key());
          return;
        }
        // A type or field this build does not know is said when the step runs (a component
        // found there may carry more fields than the type named).
        if (!hasText(v, "component") || !hasText(v, "field") || !v.contains("value")) return;
        const std::string& type = v["component"].get_ref<const std::string&>();
        const std::string& field = v["field"].get_ref<const std::string&>();
        const TypeInfo* t = r.types().find(type);
        // An unknown type and an unknown field both end as null here and skip the check.
        if (const FieldInfo* f = t ? t->field(field) : nullptr)
          checkFieldValue(*f, v["value"], type + "." + field + " on " + objectText(v, type), "/value");
      });

  addStep("move",
          "{\"object\": O, \"position\": [x, y, z], \"rotation\": [x, y, z], \"space\": \"world\" or "
          "\"local\"}  place an object",
          [](Runner& r, const json& v) {
            if (!v.is_object() || !v.contains("object")) throw StepError("expected \"object\"");
            GameObject& o = r.object(v["object"]);
            // Without "space" the coordinates are taken as world ones.
            std::string space = v.value("space", "world");
            if (space != "world" && space != "local")
              throw StepError("\"space\": expected \"world\" or \"local\"");
            if (!v.contains("position") && !v.contains("rotation"))
              throw StepError("expected \"position\" or \"rotation\"");
            // Position and rotation may be given together or alone; the one left out is not set.
            if (v.contains("position")) {
              Vec3 p = vec3(v["position"], "position");
              space == "world" ? o.setPosition(p) : o.setLocalPosition(p);
            }
            if (v.contains("rotation")) {
              Vec3 e = vec3(v["rotation"], "rotation");
              space == "world" ? o.setEulerAngles(e) : o.setLocalEulerAngles(e);
            }
          });

  addStep("network", "\"none\", \"carrier\" or \"local\"  change the device's network",
          [](Runner& r, const json& v) {
            Reachability n;
            // The string test comes first because get<std::string>() needs a string. n has a value
            // only once parseReachability succeeds, and is used only after that.
            if (!v.is_string() || !parseReachability(v.get<std::string>(), n))
              throw StepError("expected \"none\", \"carrier\" or \"local\"");
            r.app().device().setReachability(n);
          });
  addStep("screen", "[w, h]  change the screen size in pixels", [](Runner& r, const json& v) {
    // The upper limit, 1 << 16, is the 65536 named in the message.
    if (!v.is_array() || v.size() != 2 || !wholeNumberIn(v[0], 1, 1 << 16) ||
        !wholeNumberIn(v[1], 1, 1 << 16))
      throw StepError("expected [width, height] in pixels, each from 1 to 65536");
    r.app().device().setScreenSize(v[0].get<int>(), v[1].get<int>());
  });
  addStep("restart", "null  quit and launch the game again; the store stays",
          [](Runner& r, const json&) { r.launch(false); });
  // Loads a scene from the table as the game would (at the end of the next frame), keeping what
  // lives across loads; a script uses it to reach a scene with shared state it has set first.
  addStep("load", "INDEX or NAME  load a scene of the table as the game does", [](Runner& r, const json& v) {
    SceneManager& scenes = r.app().scenes();
    // A number selects by index and a text by name. Anything else, -1 included, becomes null and
    // gets the same error as a scene that is not in the table.
    const SceneEntry* e = wholeNumberIn(v, 0, INT_MAX) ? scenes.entry(v.get<int>())
                          : v.is_string()              ? scenes.entry(v.get<std::string>())
                                                       : nullptr;
    if (!e) throw StepError("load: no scene " + shortText(v) + " in the scene table");
    scenes.load(e->index);
    // Runs the frame at whose end the load happens, so the next step already meets the new scene.
    r.runFrames(1);
  });

  addStep("dump", "\"game_manager\", \"prefs\", \"scene\" or {\"object\": O}  write a dump line to the trace",
          [](Runner& r, const json& v) {
            json data;
            std::string what;
            // Comparing JSON with a text is simply false for other types, so an object value falls
            // through to the last form.
            if (v == "game_manager") {
              const TypeInfo& gm = gameManager(r);
              what = "game_manager";
              data = dumpFields(gm, gm.instance());
            } else if (v == "prefs") {
              what = "prefs";
              data = json::object();
              // The kind is written beside each value, so an int 1 and a float 1 can be told
              // apart.
              for (const StoreEntry& e : r.app().store().entries())
                data[e.key] = {{"kind", storeKindName(kindOf(e.value))}, {"value", storeValue(e.value)}};
            } else if (v == "scene") {
              what = "scene";
              json active = {{"index", r.app().scenes().activeIndex()},
                             {"name", r.app().scenes().activeName()},
                             {"objects", json::array()}};
              json kept = {{"name", "kept across loads"}, {"objects", json::array()}};
              // Each root goes to one of two lists by its scene handle, and its children follow
              // it. Both lists are written even when empty.
              for (GameObject* o : r.app().world().roots())
                collectNames(*o, o->sceneHandle() == World::kKeptScene ? kept["objects"] : active["objects"]);
              data = json::array({active, kept});
            } else if (v.is_object() && v.contains("object")) {
              GameObject& o = r.object(v["object"], true);
              what = o.name();
              data = dumpObject(o);
            } else {
              throw StepError("expected \"game_manager\", \"prefs\", \"scene\" or {\"object\": O}");
            }
            // The dump is an ordinary trace line of type "dump", so the trace conditions can look
            // for it.
            r.trace("dump", {{"what", what}, {"data", data}});
          });

  // ---- conditions ----
  addCondition("scene", "INDEX or NAME  the active scene", [](Runner& r, const json& v) {
    // The range test runs before get<int>(), so a number like 5000000000 makes the condition false
    // instead of being cut down to some other index.
    if (v.is_number_integer())
      return wholeNumberIn(v, INT_MIN, INT_MAX) && r.app().scenes().activeIndex() == v.get<int>();
    if (v.is_string()) return r.app().scenes().activeName() == v.get<std::string>();
    throw StepError("scene: expected a build index or a name");
  });
  addCondition("active", "NAME  an active object of that name exists", [](Runner& r, const json& v) {
    if (!v.is_string()) throw StepError("active: expected an object name");
    return r.app().world().find(v.get<std::string>()) != nullptr;
  });
  // Holds as well when no object of that name exists at all, not only when one is switched off.
  addCondition("inactive", "NAME  no active object of that name", [](Runner& r, const json& v) {
    if (!v.is_string()) throw StepError("inactive: expected an object name");
    return r.app().world().find(v.get<std::string>()) == nullptr;
  });
  addCondition("game_manager", "{F: V}  the shared GameManager's fields", [](Runner& r, const json& v) {
    const TypeInfo& gm = gameManager(r);
    if (!v.is_object()) throw StepError("game_manager: expected an object of fields and values");
    for (auto it = v.begin(); it != v.end(); ++it) {
      const FieldInfo* f = gm.field(it.key());
      // A misspelt field stops the run instead of counting as false, so it cannot make a
      // surrounding "not" succeed.
      if (!f) throw StepError("GameManager has no field \"" + it.key() + "\"");
      // The first field that differs settles the result. An empty object has nothing to differ and
      // holds.
      if (!matches(it.value(), toJson(f->get(gm.instance())))) return false;
    }
    return true;
  });
  addCondition("prefs", "{KEY: V or null}  stored values (null: the key is absent)",
               [](Runner& r, const json& v) {
                 if (!v.is_object()) throw StepError("prefs: expected an object of keys and values");
                 Store& s = r.app().store();
                 for (auto it = v.begin(); it != v.end(); ++it) {
                   bool present = s.hasKey(it.key());
                   // Null asks for absence, so a present key fails at once and an absent one moves
                   // on to the next key.
                   if (it.value().is_null()) {
                     if (present) return false;
                     continue;
                   }
                   if (!present) return false;
                   json actual;
                   // hasKey only tells whether the key is there; its value is found by going
                   // through the entries.
                   for (const StoreEntry& e : s.entries())
                     if (e.key == it.key()) actual = storeValue(e.value);
                   if (!matches(it.value(), actual)) return false;
                 }
                 return true;
               });
  addCondition("time_scale", "X  the game's time scale", [](Runner& r, const json& v) {
    if (!v.is_number()) throw StepError("time_scale: expected a number");
    // The small tolerance spares the script from giving the exact binary value of a decimal such
    // as 0.3.
    return std::abs(r.app().time().timeScale() - v.get<double>()) <= 1e-4;
  });
  addCondition("field", "{\"component\": T, \"field\": F, \"value\": V, \"object\": O}  a component's field",
               [](Runner& r, const json& v) {
                 const std::string& type = str(v, "component", "the component type");
                 const std::string& field = str(v, "field", "the field name");
                 if (!v.contains("value")) throw StepError("field: expected \"value\"");
                 Component& c = r.component(v, type);
                 const FieldInfo* f = c.type().field(field);
                 if (!f) throw StepError(type + " has no field \"" + field + "\"");
                 // The current value is turned into JSON first, so the script's value is compared
                 // with the same form a dump shows.
                 return matches(v["value"], toJson(f->get(&c)));
               });
  addCondition("text", "{\"object\": O, \"value\": S}  the text a label shows", [](Runner& r, const json& v) {
    if (!v.is_object() || !v.contains("object") || !v.contains("value"))
      throw StepError("text: expected object and value");
    GameObject& o = r.object(v["object"], true);
    // Any component with a field called "text" will do, whatever its type, and the first one found
    // decides.
    for (const auto& c : o.components())
      if (const FieldInfo* f = c->type().field("text")) return matches(v["value"], toJson(f->get(c.get())));
    throw StepError("object \"" + o.name() + "\" carries no text label");
  });
  addCondition("trace", "{\"type\": T, KEY: V, ...}  one of the last 10000 trace lines has these values",
               [](Runner& r, const json& v) {
                 if (!v.is_object() || !v.contains("type"))
                   throw StepError("trace: expected an object with \"type\"");
                 // A line written long before this step still counts while it is in the window, so
                 // an "until" on it can hold at once.
                 return countTraceLines(r, v) > 0;
               });
  addCondition(
      "trace_count",
      "{\"of\": {\"type\": T, KEY: V, ...}, \"value\": N}  exactly N of the last 10000 trace lines have "
      "these values",
      [](Runner& r, const json& v) { return countTraceLines(r, v["of"]) == v["value"].get<std::size_t>(); },
      [](const Runner&, const json& v) {
        if (!v.is_object() || !v.contains("of") || !v["of"].is_object() || !v["of"].contains("type"))
          throw ShapeError("", "expected \"of\": an object with \"type\"");
        // Only non-negative whole numbers are stored as unsigned, so -1 and 2.5 are refused.
        if (!v.contains("value") || !v["value"].is_number_unsigned())
          throw ShapeError("", "expected \"value\": a count of lines");
      });
  // The nested condition is the whole value, so its check gets an empty path. An error thrown
  // inside it is passed on, not turned into true.
  addCondition(
      "not", "COND  COND does not hold", [](Runner& r, const json& v) { return !r.evaluate(v); },
      [](const Runner& r, const json& v) { r.checkCondition(v, ""); });
  addCondition(
      "all", "[COND, ...]  every condition holds",
      [](Runner& r, const json& v) {
        // Stops at the first condition that fails, so later ones are not evaluated and cannot
        // raise errors. An empty array holds.
        for (const json& c : v)
          if (!r.evaluate(c)) return false;
        return true;
      },
      [](const Runner& r, const json& v) {
        if (!v.is_array()) throw ShapeError("", "expected an array of conditions");
        // Checks each condition at load, including those a run may not reach; the path is its
        // index, such as "/0" for the first.
        for (std::size_t i = 0; i < v.size(); ++i) r.checkCondition(v[i], "/" + std::to_string(i));
      });
}

}  // namespace mr::runner
