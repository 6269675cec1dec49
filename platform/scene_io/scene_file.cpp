/*
 * Turns the JSON text of a scene into a flat list of objects, then builds that list into a world.
 * Reader walks the parsed document depth first, checks keys and plain field values, and notes each
 * reference as a number standing for its path. Once the whole tree is read, a second step swaps
 * those numbers for object indexes, so a reference may point to an object further down. Faults in
 * the document travel as SceneError up to prepareSceneText, which returns null with a message.
 * Prepared::build later makes the objects, then the components, then sets the fields, and wakes
 * the roots last.
 */
#include "platform/scene_io/scene_file.h"

#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/registry.h"
#include "platform/engine/world.h"
#include "platform/log/log.h"
#include "platform/scene_io/json_text.h"
#include "platform/scene_io/json_value.h"

namespace mr {

namespace {

using json = nlohmann::json;

// A reference waiting for its object: the index of the target in the scene's object list.
constexpr std::string_view kRefKey = "\x01ref";

// One field to set on a component. In a reference field the value holds maps with the single key
// kRefKey, whose number is an index into Reader::refs_ until resolveAll has run and an index into
// Prepared::objects afterwards. The field description is borrowed, so it must outlive the prepared
// scene.
struct FieldSpec {
  const FieldInfo* field;
  Value value;
};

// The pointer is kept as finished text because the Where chain it comes from is gone by the time
// build reports a field that could not be set.
struct ComponentSpec {
  const TypeInfo* type;
  bool enabled = true;
  std::vector<FieldSpec> fields;
  std::string pointer;
};

// The initial values stand for keys the file leaves out. The parent is an index into
// Prepared::objects, or -1 for a root.
struct ObjectSpec {
  std::string name;
  std::string tag = "Untagged";
  bool active = true;
  Vec3 position;
  Vec3 rotation;
  Vec3 scale = Vec3::one();
  int parent = -1;
  std::vector<ComponentSpec> components;
};

// A place in the file as a chain of keys and indexes, turned into a JSON pointer only for a message.
struct Where {
  // Points at a Where in a caller's stack frame, and the key is a view of text owned elsewhere, so
  // a Where must not be stored. Whatever has to last longer keeps str() instead.
  const Where* up = nullptr;
  std::string_view key;
  long index = -1;

  Where at(std::string_view k) const { return {this, k, -1}; }
  Where at(std::size_t i) const { return {this, {}, static_cast<long>(i)}; }
  // Builds the pointer from the root down by recursion: key "objects", index 0, key "components",
  // index 1 gives "/objects/0/components/1". The root itself adds nothing, while an empty key
  // below it still adds its "/".
  std::string str() const {
    std::string s = up ? up->str() : std::string();
    if (!up && key.empty() && index < 0) return s;
    s += '/';
    if (index >= 0) {
      s += std::to_string(index);
    } else {
      // JSON pointers use "/" as separator and "~" as escape, so both are escaped within a key:
      // "a/b~c" becomes "a~1b~0c".
      for (char ch : key) {
        if (ch == '~')
          s += "~0";
        else if (ch == '/')
          s += "~1";
        else
          s += ch;
      }
    }
    return s;
  }
};

// Its own type lets the code deep in the recursive reading stop at once, with a message that
// already names the file and the place.
class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Prepared : public PreparedScene {
 public:
  std::string file;
  std::vector<ObjectSpec> objects;  // parents before children, in file order

  void build(World& world) const override;
};

// Returns a copy in which each reference map is replaced by a handle to the object it names,
// inside lists too. It needs `made` to be complete and in the order of Prepared::objects, since
// the index is used without a range check.
Value resolveRefs(const Value& v, const std::vector<GameObject*>& made) {
  if (v.isMap()) {
    if (const Value* idx = v.find(kRefKey)) return made[static_cast<std::size_t>(idx->asInt())]->ref();
    return v;
  }
  if (v.isList()) {
    Value::List out;
    out.reserve(v.asList().size());
    for (const Value& e : v.asList()) out.push_back(resolveRefs(e, made));
    return out;
  }
  return v;
}

// Works from the specs without changing them, resolving references into copies. A field that
// cannot be set is logged and the rest of the scene is still built.
void Prepared::build(World& world) const {
  std::vector<GameObject*> made;
  made.reserve(objects.size());
  // A parent has a smaller index than its children, so made[s.parent] exists by the time a child
  // asks for it.
  for (const ObjectSpec& s : objects) {
    GameObject* parent = s.parent >= 0 ? made[static_cast<std::size_t>(s.parent)] : nullptr;
    // Roots start inactive so that no hook runs before every field of the scene is set.
    GameObject& o = world.create(s.name, parent, parent ? s.active : false);
    o.setTag(s.tag);
    o.setLocalPosition(s.position);
    o.setLocalEulerAngles(s.rotation);
    o.setLocalScale(s.scale);
    made.push_back(&o);
  }
  // The spec pointers lead into `objects`, which does not change while the scene is built.
  std::vector<std::pair<Component*, const ComponentSpec*>> comps;
  // Every component of the scene is attached before the first field is set, because a reference
  // field may need a component on an object that comes later in the file.
  for (std::size_t i = 0; i < objects.size(); ++i) {
    for (const ComponentSpec& cs : objects[i].components) {
      Component& c = made[i]->attach(cs.type->create(), nullptr);
      c.setEnabled(cs.enabled);
      comps.emplace_back(&c, &cs);
    }
  }
  for (auto& [c, cs] : comps) {
    for (const FieldSpec& f : cs->fields) {
      std::string error;
      Value v = f.field->isReference ? resolveRefs(f.value, made) : f.value;
      const bool set = f.field->set(c, v, error);
      // The result and the text are separate answers: true with a text is a warning, false with a
      // text is an error, and without a text nothing is logged.
      if (error.empty()) continue;
      // A value can be taken with a warning (a name no table knows, kept as it stands).
      const std::string where = file + ": " + cs->pointer + "/fields/" + f.field->name + ": " + error;
      if (set)
        world.log().warning(where);
      else
        world.log().error(where);
    }
  }
  // Roots wake in file order, and one marked inactive in the file is left as it was created.
  // Children were given their own flag at creation.
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (objects[i].parent < 0 && objects[i].active) made[i]->setActive(true);
}

// Serves one document: read first, then resolveAll once, while the scene returned by read is still
// alive. Paths and references pile up in the members, so a second document needs a new Reader.
class Reader {
 public:
  Reader(std::string_view file, const TypeRegistry& types) : file_(file), types_(types) {}

  std::unique_ptr<Prepared> read(const json& doc) {
    auto out = std::make_unique<Prepared>();
    out->file = file_;
    prepared_ = out.get();
    const Where root;
    if (!doc.is_object()) fail(root, "expected a JSON object with \"objects\"");
    // Unknown keys are refused, so a misspelt key shows up as an error. "name" is accepted at this
    // level but its value is not used.
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects" && it.key() != "name")
        fail(root.at(it.key()), "unknown key (expected \"objects\" or \"name\")");
    auto objs = doc.find("objects");
    if (objs == doc.end()) fail(root, "missing \"objects\"");
    const Where list = root.at("objects");
    if (!objs->is_array()) fail(list, "expected an array of objects");
    prepared_->objects.reserve(countObjects(*objs));
    for (std::size_t i = 0; i < objs->size(); ++i) readObject((*objs)[i], list.at(i), -1);
    return out;
  }

 private:
  // Does not return, and the callers rely on that: the lines after a failed check use the value as
  // if the check had passed. The root has an empty pointer and is shown as "/".
  [[noreturn]] void fail(const Where& where, const std::string& what) {
    std::string pointer = where.str();
    throw SceneError(file_ + ": at " + (pointer.empty() ? "/" : pointer) + ": " + what);
  }

  // Counts the whole tree to size the list in one go: two roots, one of them with three children,
  // give 5. It runs before the checks, so elements of the wrong kind are counted and left for
  // readObject to refuse.
  static std::size_t countObjects(const json& list) {
    std::size_t n = 0;
    for (const json& o : list) {
      ++n;
      if (o.is_object())
        if (auto c = o.find("children"); c != o.end() && c->is_array()) n += countObjects(*c);
    }
    return n;
  }

  Vec3 readVec3(const json& j, const Where& pointer) {
    // The size is tested before the elements are touched, since indexing a constant JSON array
    // past its end is undefined.
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
      fail(pointer, "expected [x, y, z]");
    Vec3 v;
    float* axes[3] = {&v.x, &v.y, &v.z};
    for (std::size_t i = 0; i < 3; ++i) {
      std::string error;
      if (!numberToFloat(j[i].get<double>(), *axes[i], error)) fail(pointer, "expected [x, y, z]: " + error);
    }
    return v;
  }

  // Takes its slot in the list before reading its children, which puts parents ahead of them: a
  // root A with a child B gives A index 0, and B index 1 with parent 0.
  void readObject(const json& j, const Where& pointer, int parent) {
    if (!j.is_object()) fail(pointer, "expected an object");
    int index = static_cast<int>(prepared_->objects.size());
    prepared_->objects.emplace_back();
    ObjectSpec item;
    item.parent = parent;
    // Only noted during the loop and read after it. The library hands out keys in sorted order, so
    // "children" and "components" arrive before "name", which the paths of the children need.
    const json* children = nullptr;
    const json* components = nullptr;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      const json& v = it.value();
      const Where p = pointer.at(k);
      if (k == "name") {
        if (!v.is_string()) fail(p, "expected the object's name as a text");
        item.name = v.get<std::string>();
      } else if (k == "tag") {
        if (!v.is_string()) fail(p, "expected a tag as a text");
        item.tag = v.get<std::string>();
      } else if (k == "active") {
        if (!v.is_boolean()) fail(p, "expected true or false");
        item.active = v.get<bool>();
      } else if (k == "position") {
        item.position = readVec3(v, p);
      } else if (k == "rotation") {
        item.rotation = readVec3(v, p);
      } else if (k == "scale") {
        item.scale = readVec3(v, p);
      } else if (k == "components") {
        if (!v.is_array()) fail(p, "expected an array of components");
        components = &v;
      } else if (k == "children") {
        if (!v.is_array()) fail(p, "expected an array of objects");
        children = &v;
      } else {
        fail(p,
             "unknown key (expected name, tag, active, position, rotation, scale, components or children)");
      }
    }
    if (!j.contains("name")) fail(pointer, "missing \"name\"");
    std::string path = parent >= 0 ? paths_[static_cast<std::size_t>(parent)] + "/" + item.name : item.name;
    // Pushed once per object, before its children, so that paths_ keeps the same indexes as the
    // object list. "Rig" with a child "Arm" gives "Rig" and "Rig/Arm".
    paths_.push_back(path);
    byPath_.emplace(path, index);  // the first object of a path wins, as in a find
    if (components) {
      const Where list = pointer.at("components");
      for (std::size_t i = 0; i < components->size(); ++i)
        item.components.push_back(readComponent((*components)[i], list.at(i)));
    }
    // Filled by index and before the children, whose own entries are appended to the same list.
    prepared_->objects[static_cast<std::size_t>(index)] = std::move(item);
    if (children) {
      const Where list = pointer.at("children");
      for (std::size_t i = 0; i < children->size(); ++i) readObject((*children)[i], list.at(i), index);
    }
  }

  ComponentSpec readComponent(const json& j, const Where& pointer) {
    if (!j.is_object()) fail(pointer, "expected a component object with \"type\"");
    auto t = j.find("type");
    if (t == j.end() || !t->is_string()) fail(pointer, "expected \"type\" with the component's class name");
    const std::string& typeName = t->get_ref<const std::string&>();
    const TypeInfo* type = types_.find(typeName);
    // A type that is registered without a way to create it is refused just like an unknown one.
    if (!type || !type->create) fail(pointer.at("type"), "unknown component type \"" + typeName + "\"");
    ComponentSpec cs;
    cs.type = type;
    cs.pointer = pointer.str();
    std::unique_ptr<Component> probe;  // checks plain values before the scene is built
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& k = it.key();
      const Where p = pointer.at(k);
      if (k == "type") continue;
      if (k == "enabled") {
        if (!it->is_boolean()) fail(p, "expected true or false");
        cs.enabled = it->get<bool>();
      } else if (k == "fields") {
        if (!it->is_object()) fail(p, "expected an object of field values");
        cs.fields.reserve(it->size());
        for (auto f = it->begin(); f != it->end(); ++f) {
          const Where fp = p.at(f.key());
          const FieldInfo* info = type->field(f.key());
          if (!info) fail(fp, "unknown field of " + type->name);
          FieldSpec field{info, toValue(f.value(), fp, info->isReference)};
          // A reference cannot be tried yet, as no object exists, so its set is left to build.
          // Other values are tried on one throwaway component, made at the first such field. Only
          // a refusal counts here; a warning is logged later, when build sets the value again.
          if (!info->isReference) {
            if (!probe) probe = type->create();
            std::string error;
            if (!info->set(probe.get(), field.value, error)) fail(fp, error);
          }
          cs.fields.push_back(std::move(field));
        }
      } else {
        fail(p, "unknown key (expected type, enabled or fields)");
      }
    }
    return cs;
  }

  Value toValue(const json& j, const Where& pointer, bool refsAllowed) {
    // An object in a field is a reference {"ref": "path/to/object"}, resolved once every object of
    // the file is known (a reference may point forward).
    auto reference = [&](const json& o, const Where& at) {
      auto r = o.find("ref");
      // Exactly one key is allowed, so {"ref": "Rig", "x": 1} is refused. The same check serves
      // objects inside arrays, because jsonToValue passes this callback down.
      if (o.size() != 1 || r == o.end() || !r->is_string())
        fail(at, "expected a reference {\"ref\": \"path/to/object\"}");
      if (!refsAllowed) fail(at, "this field takes no reference");
      Value placeholder = Value::Map{{std::string(kRefKey), Value(-1)}};
      // The place is stored as text for the dangling reference message, which is written long
      // after `at` is gone.
      refs_.push_back({r->get<std::string>(), at.str()});
      // The index of the entry just pushed: the first reference of the file gets 0, the next one
      // 1.
      placeholder.asMap()[0].second = Value(static_cast<std::int64_t>(refs_.size() - 1));
      return placeholder;
    };
    return jsonToValue(j, pointer, reference,
                       [this](const Where& at, const std::string& what) { fail(at, what); });
  }

 public:
  // Turns reference placeholders (indexes into refs_) into object indexes.
  void resolveAll() {
    // Must run after the whole file is read, when byPath_ is complete, and only once: a second
    // pass would take object indexes for indexes into refs_.
    for (ObjectSpec& o : prepared_->objects)
      for (ComponentSpec& c : o.components)
        for (FieldSpec& f : c.fields)
          if (f.field->isReference) f.value = resolveValue(f.value);
  }

 private:
  Value resolveValue(const Value& v) {
    if (v.isMap()) {
      // Found without a check, because maps in a reference field come only from toValue, which
      // puts this key in each of them.
      const Value* idx = v.find(kRefKey);
      const auto& [path, pointer] = refs_[static_cast<std::size_t>(idx->asInt())];
      auto it = byPath_.find(path);
      if (it == byPath_.end())
        throw SceneError(file_ + ": at " + pointer + ": dangling reference: no object \"" + path +
                         "\" in this file");
      // The number changes meaning here: if refs_[0] holds "Rig/Arm" and that object is at index
      // 1, a placeholder of 0 becomes 1.
      return Value::Map{{std::string(kRefKey), Value(it->second)}};
    }
    if (v.isList()) {
      Value::List out;
      for (const Value& e : v.asList()) out.push_back(resolveValue(e));
      return out;
    }
    return v;
  }

  std::string file_;
  const TypeRegistry& types_;
  // Not owned; points into the scene that read hands to its caller.
  Prepared* prepared_ = nullptr;
  std::vector<std::string> paths_;
  std::unordered_map<std::string, int> byPath_;
  std::vector<std::pair<std::string, std::string>> refs_;  // path, pointer
};

}  // namespace

std::unique_ptr<PreparedScene> prepareSceneText(std::string_view text, std::string_view fileName,
                                                const TypeRegistry& types, std::string& error) {
  json doc;
  JsonTextError bad;
  // Syntax faults are placed by line and column, since there is no document yet to point into.
  // Later faults carry a JSON pointer.
  if (!parseJsonText(text, doc, bad)) {
    error = std::string(fileName) + ": at " + bad.place() + ": " + bad.what;
    return nullptr;
  }
  try {
    Reader reader(fileName, types);
    auto prepared = reader.read(doc);
    reader.resolveAll();
    return prepared;
  } catch (const SceneError& e) {
    error = e.what();
    return nullptr;
  } catch (const json::exception& e) {
    // An exception of the library does not carry the chain of keys, so this message names only the
    // file.
    error = std::string(fileName) + ": " + e.what();
    return nullptr;
  }
}

// The registry is held by reference and must outlive this source.
SceneFileSource::SceneFileSource(std::filesystem::path folder, const TypeRegistry& types)
    : folder_(std::move(folder)), types_(types) {}

std::unique_ptr<PreparedScene> SceneFileSource::prepare(const SceneEntry& entry, std::string& error) {
  // The table's file names are ours; still, a scene is only ever read from inside the scene folder.
  std::filesystem::path rel(entry.file);
  // The path is normalised first, so that ".." in the middle counts as well: "a/../b.json" becomes
  // "b.json" and is accepted, "a/../../b.json" becomes "../b.json" and is refused.
  if (rel.is_absolute() || rel.lexically_normal().string().starts_with("..")) {
    error = "scene \"" + entry.name + "\": file \"" + entry.file + "\" is outside the scene folder";
    return nullptr;
  }
  std::filesystem::path path = folder_ / rel;
  std::string text, why;
  if (!readTextFile(path, text, why)) {
    error = path.string() + ": cannot read the scene file: " + why;
    return nullptr;
  }
  return prepareSceneText(text, path.string(), types_, error);
}

}  // namespace mr
