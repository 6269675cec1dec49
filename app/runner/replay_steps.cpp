// The steps a recorded play is written in (milkrun --record), and that a script may use too:
//
//   {"recorded": {"version": "0.3.0", "seed": 1}}   which build recorded it (a replay on another
//                                                   one says so in one line and goes on)
//   {"frame_times": {"to": N, "times": [S, ...]}}   frames of these real seconds, the last one
//                                                   frame N
//   {"pointer_at": {"down" | "up" | "move": [x, y]}}  the mouse at a screen point (pixels, from the
//                                                   top left)
//   {"typing": {"text": S} | {"erase": true} | {"submit": true} | {"leave": true}}  typing into the
//                                                   focused field (submit: Enter, leave: Esc)
//   {"control": {"press" | "down" | "up": "Parent/Child"}}  a control named by its path, where its
//                                                   name alone is not enough
//   {"key": "Up"} | {"key": {"down" | "up": "Up"}} | {"key": {"axis": "Pad Right Trigger",
//   "value": 1}}                                    a key or pad input through the game's bindings,
//                                                   as the window hands them over ("Up" alone taps)
// and one condition: {"focused": "PlayLevel"}        the control the focus ring is on
#include <cmath>
#include <string>

#include "app/input_bindings.h"
#include "app/runner/runner.h"
#include "platform/engine/world.h"
#include "platform/ui/ui_input.h"

namespace mr::runner {

namespace {

// Demands an object with exactly one key and gives that key back when it is among keys. The
// returned reference points into v, so it holds as long as v does. A wrong type or key count is
// reported at the value itself, an unknown key at "/" plus that key.
const std::string& onlyKeyOf(const char* step, const json& v, std::initializer_list<const char*> keys) {
  std::string expected;
  for (const char* k : keys) expected += (expected.empty() ? "\"" : ", \"") + std::string(k) + "\"";
  if (!v.is_object() || v.size() != 1)
    throw ShapeError("", std::string(step) + ": expected one of " + expected);
  for (const char* k : keys)
    if (v.begin().key() == k) return v.begin().key();
  throw ShapeError("/" + v.begin().key(),
                   std::string(step) + ": unknown key (expected one of " + expected + ")");
}

// Reads p[0] and p[1] without testing them; checkPoint has already passed the same value when the
// script was loaded.
Vec2 point(const json& p) {
  return {p[0].get<float>(), p[1].get<float>()};
}

void checkPoint(const json& p, const std::string& at) {
  if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
    throw ShapeError(at, "expected [x, y] in screen pixels");
}

// Walks the path one name at a time, roots first, then the children of the object just found.
// Among siblings of the same name the first active one wins, and the first inactive one is taken
// when none is active. A choice made at one level is not revisited when a deeper name is missing:
// the result is then null.
GameObject* byPath(World& w, const std::string& path) {
  std::size_t from = 0;
  GameObject* at = nullptr;
  while (from <= path.size()) {
    std::size_t to = path.find('/', from);
    // With no slash left the name runs to the end of the path, and from then becomes size + 1,
    // which ends the loop. For "A/B" the rounds read "A" (from 0, to 1) and "B" (from 2, to 3),
    // and from = 4 stops it.
    if (to == std::string::npos) to = path.size();
    const std::string name = path.substr(from, to - from);
    GameObject* next = nullptr;
    if (!at) {
      for (GameObject* r : w.roots())
        if (r->name() == name && (!next || (r->activeInHierarchy() && !next->activeInHierarchy()))) next = r;
    } else {
      for (std::size_t i = 0; i < at->childCount(); ++i)
        if (GameObject* c = at->child(i);
            c && c->name() == name && (!next || (c->activeInHierarchy() && !next->activeInHierarchy())))
          next = c;
    }
    if (!next) return nullptr;
    at = next;
    from = to + 1;
  }
  return at;
}

// Turns a refusal by the UI into a StepError, so that a replay stops at the step the game did not
// accept instead of drifting on.
void done(const char* step, const UiResult& r) {
  if (!r.done()) throw StepError(std::string(step) + ": " + r.refused);
}

// Shared by the "key" step and the "focused" condition, so both go through the same PlayerInput
// with the game's bindings.
PlayerInput& playerInput(Runner& r) {
  return PlayerInput::install(r.app(), game::inputBindings());
}

}  // namespace

// Registers pairs of a handler and a shape check. Runner::load() runs the checks over the whole
// script before an app exists, and the handlers run later and read their values without testing
// them again: a new form has to be added to both. A check reports a pointer relative to its own
// value, and load() puts the rest in front, so "/up" from step 4 becomes "/steps/4/pointer_at/up".
void registerReplaySteps(Runner& runner) {
  runner.addStep(
      "recorded", "{\"version\": V, \"seed\": N}  the build that recorded this play",
      [](Runner& r, const json& v) {
        const std::string version = v["version"].get<std::string>();
        // A different build or seed is worth a warning but no StepError: the play may still come
        // out the same, and the later steps will show whether it does.
        if (version != MILKRUN_VERSION)
          r.errors() << r.options().script.string() << ": recorded by milkrun " << version << ", replayed by "
                     << MILKRUN_VERSION << ": the play may not come out the same\n";
        if (v.contains("seed") && v["seed"].get<std::uint64_t>() != r.options().seed)
          r.errors() << r.options().script.string() << ": recorded with --seed "
                     << v["seed"].get<std::uint64_t>() << ": replay it with the same seed\n";
      },
      [](const Runner&, const json& v) {
        if (!v.is_object() || !v.contains("version") || !v["version"].is_string())
          throw ShapeError("", "expected {\"version\": \"x.y.z\"}");
        // The upper bound is the largest unsigned 32-bit number. The seed may be left out, and
        // then the handler compares nothing.
        if (v.contains("seed") && !wholeNumberIn(v["seed"], 0, 4294967295LL))
          throw ShapeError("/seed", "expected a whole number from 0 to 4294967295");
      });
  runner.addStep(
      "frame_times", "{\"to\": N, \"times\": [S, ...]}  frames of these lengths, ending at frame N",
      [](Runner& r, const json& v) {
        const json& times = v["times"];
        const std::uint64_t to = v["to"].get<std::uint64_t>();
        // Compared before a frame is run, so a replay that has slipped stops here and not after
        // playing frames at the wrong place. At frame 10 with three times, "to" has to be 13.
        if (r.frameCount() + times.size() != to)
          throw StepError("frame_times: these frames end at frame " +
                          std::to_string(r.frameCount() + times.size()) + ", the recording says " +
                          std::to_string(to));
        // Uses the recorded lengths one by one through runFrame, which bypasses the runner's own
        // choice of frame length.
        for (const json& t : times) r.runFrame(t.get<double>());
      },
      [](const Runner&, const json& v) {
        if (!v.is_object() || !v.contains("to") || !v.contains("times") || v.size() != 2)
          throw ShapeError("", "expected {\"to\": N, \"times\": [seconds, ...]}");
        if (!wholeNumberIn(v["to"], 0, INT64_MAX)) throw ShapeError("/to", "expected a frame number");
        if (!v["times"].is_array()) throw ShapeError("/times", "expected an array of seconds");
        for (std::size_t i = 0; i < v["times"].size(); ++i) {
          const json& t = v["times"][i];
          // Written as a negated range so that a value that compares false with everything is
          // refused as well. Both 0 and 1 are accepted.
          if (!t.is_number() || !(t.get<double>() >= 0 && t.get<double>() <= 1))
            throw ShapeError("/times/" + std::to_string(i), "expected a frame length from 0 to 1 second");
        }
      });
  runner.addStep(
      "pointer_at", "{\"down\" | \"up\" | \"move\": [x, y]}  the mouse at a screen point",
      [](Runner& r, const json& v) {
        UiInput& ui = UiInput::of(r.app());
        // The check has allowed a single key, so begin() is that key and one of the three tests
        // below matches.
        const std::string& k = v.begin().key();
        const Vec2 p = point(v.begin().value());
        // What the mouse met is the game's to answer; a press on nothing is still a press.
        if (k == "down") ui.pointerDownAt(p);
        if (k == "up") ui.pointerUpAt(p);
        if (k == "move") ui.pointerMoveTo(p);
      },
      [](const Runner&, const json& v) {
        const std::string& k = onlyKeyOf("pointer_at", v, {"down", "up", "move"});
        checkPoint(v[k], "/" + k);
      });
  runner.addStep(
      "typing",
      "{\"text\": S} | {\"erase\": true} | {\"submit\": true} | {\"leave\": true}  type into the focused "
      "text "
      "field (submit: Enter, leave: Esc)",
      [](Runner& r, const json& v) {
        UiInput& ui = UiInput::of(r.app());
        const std::string& k = v.begin().key();
        // Here the answer of the UI matters, unlike with pointer_at: text sent while no field
        // accepts it fails the step through done().
        if (k == "text") done("typing", ui.typeText(v["text"].get<std::string>()));
        if (k == "erase") done("typing", ui.eraseLastCharacter());
        if (k == "submit") done("typing", ui.submitText());
        if (k == "leave") done("typing", ui.leaveText());
      },
      [](const Runner&, const json& v) {
        const std::string& k = onlyKeyOf("typing", v, {"text", "erase", "submit", "leave"});
        if (k == "text" && !v[k].is_string()) throw ShapeError("/text", "expected a text");
        // The three forms without text take the literal true; false or 1 is refused, since the
        // handler looks at the key alone and would act on it anyway.
        if (k != "text" && v[k] != true) throw ShapeError("/" + k, "expected true");
      });
  runner.addStep(
      "control", "{\"press\" | \"down\" | \"up\": \"Parent/Child\"}  a control named by its path",
      [](Runner& r, const json& v) {
        const std::string& k = v.begin().key();
        const std::string path = v.begin().value().get<std::string>();
        // Looked up when the step runs, not when the script is loaded, because the objects belong
        // to the world as it is at that frame. An inactive object can be found too; what the UI
        // says about it comes back through done().
        GameObject* o = byPath(r.app().world(), path);
        if (!o) throw StepError("control: no object at \"" + path + "\"");
        UiInput& ui = UiInput::of(r.app());
        if (k == "press") done("control", ui.press(*o));
        if (k == "down") done("control", ui.pointerDown(*o));
        if (k == "up") done("control", ui.pointerUp(*o));
      },
      [](const Runner&, const json& v) {
        const std::string& k = onlyKeyOf("control", v, {"press", "down", "up"});
        if (!v[k].is_string() || v[k].get<std::string>().empty())
          throw ShapeError("/" + k, "expected an object's path (\"Parent/Child\")");
      });
  runner.addStep(
      "key", "NAME | {\"down\" | \"up\": NAME} | {\"axis\": NAME, \"value\": V}  a key or pad input",
      [](Runner& r, const json& v) {
        PlayerInput& input = playerInput(r);
        if (v.is_string()) {
          // A bare name presses and releases within the step, with no frame run in between. To
          // hold a key over frames a script uses "down", then frames, then "up".
          input.inputDown(v.get<std::string>());
          input.inputUp(v.get<std::string>());
        } else if (v.contains("down")) {
          input.inputDown(v["down"].get<std::string>());
        } else if (v.contains("up")) {
          input.inputUp(v["up"].get<std::string>());
        } else {
          // Reached for the axis form alone, because the check lets nothing else through to this
          // branch.
          input.axis(v["axis"].get<std::string>(), v["value"].get<float>());
        }
      },
      [](const Runner&, const json& v) {
        // An empty name does not return here; it falls through to onlyKeyOf, which refuses it for
        // not being an object.
        if (v.is_string() && !v.get<std::string>().empty()) return;
        // The axis form has two keys, so it must be accepted before onlyKeyOf, which insists on
        // one. The value runs from -1 to 1, both ends included.
        if (v.is_object() && v.size() == 2 && v.contains("axis") && v["axis"].is_string() &&
            v.contains("value") && v["value"].is_number() && std::abs(v["value"].get<double>()) <= 1)
          return;
        const std::string& k = onlyKeyOf("key", v, {"down", "up"});
        if (!v[k].is_string() || v[k].get<std::string>().empty())
          throw ShapeError("/" + k, "expected a key's name");
      });
  runner.addCondition(
      "focused", "NAME | null  the control the keys' focus ring is on (null: none)",
      [](Runner& r, const json& v) {
        const GameObject* f = playerInput(r).focused();
        // With null the condition holds when nothing has the focus. With a name it is false, not
        // an error, while nothing has the focus, so it can be waited for.
        return v.is_null() ? f == nullptr : f && f->name() == v.get<std::string>();
      },
      [](const Runner&, const json& v) {
        if (!v.is_null() && (!v.is_string() || v.get<std::string>().empty()))
          throw ShapeError("", "expected a control's name or null");
      });
}

}  // namespace mr::runner
