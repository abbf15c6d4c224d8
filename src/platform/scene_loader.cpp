// Building objects from scene documents (screens, levels, templates) and copying live objects.
#include <algorithm>
#include <set>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace {

// The highest "format" that BuildScene accepts. A document with a larger number is refused as a
// whole, before any of its objects is built.
constexpr int kCurrentFormat = 1;
// Both limits stop runaway recursion. The template limit counts templates open inside one another,
// the tree limit counts parent-child steps, with a root at depth 0. Depth runs on through template
// entries, so a nested template can't start the tree count afresh.
constexpr int kMaxTemplateDepth = 16;
constexpr int kMaxTreeDepth = 64;

// Keys the object readers know. "set" is listed because template entries use it; BuildObject
// refuses it on a plain object by a separate test.
const char* const kObjectKeys[] = {"id", "name", "tag", "layer", "active", "position", "rotation",
                                   "scale", "components", "children", "template", "set", "comment"};

bool IsObjectKey(const std::string& k) {
  for (auto* o : kObjectKeys)
    if (k == o) return true;
  return false;
}

// Builds objects recursively from parsed entries, for one load. ctx.objectPath and ctx.field say
// where an error is reported, and nested reads change them, so they are set again before further
// reading or reporting.
class Builder {
 public:
  Builder(Engine& e, LoadContext& c) : engine(e), ctx(c) {}
  Engine& engine;
  LoadContext& ctx;
  // How many templates are being built right now. BuildFromTemplate raises it around the build of
  // the template's root and lowers it again afterwards.
  int templateDepth = 0;

  GameObject* BuildObject(const json& j, GameObject* parent, const std::string& parentPath,
                          int depth);

 private:
  void ReadTransform(const json& j, GameObject* obj);
  void ReadComponents(const json& list, GameObject* obj, const std::string& path);
  void ReadComponentFields(const json& cj, Component* c, const std::string& path);
  using Overridden = std::set<std::pair<const Component*, std::string>>;
  void ApplyOverride(GameObject* root, const std::string& key, const json& value,
                     const std::string& rootPath, Overridden& done);
  bool ReadObjectProperty(GameObject* obj, const std::string& prop, const json& v);
  GameObject* BuildFromTemplate(const json& j, GameObject* parent, const std::string& parentPath,
                                int depth);
  void RegisterId(const json& j, GameObject* obj);
};

// Records the object under its id in the current scope, where references can find it. An entry
// without an id is fine. On a duplicate the first object keeps the id, because emplace doesn't
// replace, and the second object stays in the scene without one.
void Builder::RegisterId(const json& j, GameObject* obj) {
  if (!j.contains("id")) return;
  if (!j["id"].is_string()) {
    ctx.field = "id";
    ctx.Error("expected a string id");
    return;
  }
  std::string id = j["id"].get<std::string>();
  if (!ctx.scope->emplace(id, obj).second) {
    ctx.field = "id";
    ctx.Error("duplicate id \"" + id + "\"");
  }
}

// Shared by plain entries, template entries and "set" overrides. The result says only whether the
// property name is known: a layer of 40 is reported through ctx and still returns true.
bool Builder::ReadObjectProperty(GameObject* obj, const std::string& prop, const json& v) {
  ctx.field = prop;
  if (prop == "name") {
    FieldTraits<std::string>::Read(v, obj->name, ctx);
  } else if (prop == "tag") {
    FieldTraits<std::string>::Read(v, obj->tag, ctx);
  } else if (prop == "layer") {
    // Read into a local first, so that a number outside 0 to 31 is reported without reaching the
    // object.
    int layer = obj->layer;
    FieldTraits<int>::Read(v, layer, ctx);
    if (layer < 0 || layer > 31)
      ctx.Error("expected a layer from 0 to 31");
    else
      obj->layer = layer;
  } else if (prop == "active") {
    bool a = true;
    FieldTraits<bool>::Read(v, a, ctx);
    obj->SetActive(a);
  } else if (prop == "position") {
    // Starts from the present position, so whatever the read leaves unwritten keeps its value.
    Vec3 p = obj->transform.localPosition();
    FieldTraits<Vec3>::Read(v, p, ctx);
    obj->transform.SetLocalPosition(p);
  } else if (prop == "rotation") {
    float r = 0;
    FieldTraits<float>::Read(v, r, ctx);
    obj->transform.SetLocalRotation(r);
  } else if (prop == "scale") {
    // A single number scales x and y alike and leaves z at 1: 2 gives (2, 2, 1). An array of two
    // also gets z = 1, whatever the read left there.
    Vec3 s{1, 1, 1};
    if (v.is_number()) s = {v.get<float>(), v.get<float>(), 1};
    else FieldTraits<Vec3>::Read(v, s, ctx);
    if (v.is_array() && v.size() == 2) s.z = 1;
    obj->transform.SetLocalScale(s);
  } else {
    return false;
  }
  return true;
}

// Applies the keys that are present and leaves the rest as they are. For a template entry this
// means that the entry's values replace the template's and the others are kept.
void Builder::ReadTransform(const json& j, GameObject* obj) {
  for (const char* k : {"name", "tag", "layer", "position", "rotation", "scale", "active"})
    if (j.contains(k)) ReadObjectProperty(obj, k, j[k]);
  ctx.field.clear();
}

// Feeds each key of a component entry to the field reader of that name. An unknown key is reported
// and the remaining ones are still read, so one load can show several mistakes.
void Builder::ReadComponentFields(const json& cj, Component* c, const std::string& path) {
  for (auto& [key, value] : cj.items()) {
    if (key == "type" || key == "comment") continue;
    ctx.objectPath = path;
    ctx.field = c->typeInfo->name + "." + key;
    // "enabled" is handled before the field table is searched, since it belongs to the component
    // itself and goes through SetEnabled.
    if (key == "enabled") {
      bool on = true;
      FieldTraits<bool>::Read(value, on, ctx);
      c->SetEnabled(on);
      continue;
    }
    const FieldInfo* f = c->typeInfo->FindField(key);
    if (!f) {
      ctx.Error("unknown field \"" + key + "\" of " + c->typeInfo->name);
      continue;
    }
    f->read(*c, value, ctx);
  }
  ctx.field.clear();
}

// Appends the listed components to the object. A bad entry is reported and skipped. Template
// entries come through here as well, and then the new components follow the template's own.
void Builder::ReadComponents(const json& list, GameObject* obj, const std::string& path) {
  ctx.objectPath = path;
  if (!list.is_array()) {
    ctx.field = "components";
    ctx.Error("expected an array of components");
    return;
  }
  for (auto& cj : list) {
    ctx.objectPath = path;
    ctx.field = "components";
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
      ctx.Error("each component needs a \"type\"");
      continue;
    }
    std::string type = cj["type"].get<std::string>();
    auto comp = engine.CreateComponent(type);
    if (!comp) {
      ctx.Error("unknown component type \"" + type + "\"");
      continue;
    }
    // The object takes ownership here; c stays usable because the object holds the component.
    // Attaching comes first, so the field readers see a component that already has its object.
    Component* c = obj->AttachComponent(std::move(comp));
    ReadComponentFields(cj, c, path);
  }
}

// Puts the template's root in the place of the entry, then lays the entry over it: transform, id,
// "set", extra components, extra children. The order makes the entry's values win over the
// template's. Returns null when no root could be built; mistakes in the later steps are reported
// and the object stays.
GameObject* Builder::BuildFromTemplate(const json& j, GameObject* parent,
                                       const std::string& parentPath, int depth) {
  std::string name = j["template"].is_string() ? j["template"].get<std::string>() : "";
  // The root's real name isn't known before the template is loaded, so errors up to that point use
  // the template's name in the path.
  std::string here = parentPath.empty() ? name : parentPath + "/" + name;
  ctx.objectPath = here;
  ctx.field = "template";
  // Sixteen templates may be open at once. One that includes itself is stopped here on the
  // seventeenth entry.
  if (templateDepth >= kMaxTemplateDepth) {
    ctx.Error("templates nest too deep (does \"" + name + "\" include itself?)");
    return nullptr;
  }
  std::string error;
  auto doc = engine.resources->LoadTemplate(name, &error);
  if (!doc) {
    ctx.Error(error.empty() ? "unknown template \"" + name + "\"" : error);
    return nullptr;
  }
  const json& objs = (*doc)["objects"];
  if (!objs.is_array() || objs.size() != 1) {
    ctx.Error("template \"" + name + "\" must hold exactly one root object");
    return nullptr;
  }
  // The template's own ids live in a scope of their own.
  std::string outerFile = ctx.file;
  auto outerScope = ctx.scope;
  ctx.file = "templates/" + name + ".json";
  // With a fresh scope, two uses of one template in a level can both hold the same inner ids
  // without a duplicate error.
  ctx.scope = std::make_shared<IdScope>();
  ++templateDepth;
  // Marks where the template's own fixups begin. With 5 already waiting, those from index 5 on
  // belong to the template, and the first 5 stay queued for the outer document.
  size_t outerFixups = ctx.fixups.size();
  // The same depth is passed on, since the template's root stands where the entry stood.
  GameObject* root = BuildObject(objs[0], parent, parentPath, depth);
  // The template's references stay inside it: resolve them now, before "set" replaces the
  // fields (and lists) they would be written into.
  std::vector<std::function<void()>> own(ctx.fixups.begin() + static_cast<long>(outerFixups),
                                         ctx.fixups.end());
  // Taken off the shared list before they run, so that the outer RunFixups doesn't run them a
  // second time.
  ctx.fixups.resize(outerFixups);
  for (auto& f : own) f();
  --templateDepth;
  ctx.file = outerFile;
  ctx.scope = outerScope;
  // Tested after the file, scope and depth are restored, so a failed template leaves the context
  // right for the entries that follow.
  if (!root) return nullptr;
  std::string rootPath = parentPath.empty() ? root->name : parentPath + "/" + root->name;
  ctx.objectPath = rootPath;
  ReadTransform(j, root);
  // Worked out again because the entry may have renamed the root: a template root "Door" with
  // "name": "Exit" is reported as "Exit" from here on.
  rootPath = parentPath.empty() ? root->name : parentPath + "/" + root->name;
  // The outer scope is back in place, so the id belongs to the document that uses the template.
  RegisterId(j, root);
  if (j.contains("set")) {
    if (!j["set"].is_object()) {
      ctx.objectPath = rootPath;
      ctx.field = "set";
      ctx.Error("expected an object of \"path:Component.field\": value");
    } else {
      Overridden done;
      for (auto& [key, value] : j["set"].items()) ApplyOverride(root, key, value, rootPath, done);
    }
  }
  // Extra components and children come after "set", so an override's path and index count what the
  // template itself holds.
  if (j.contains("components")) ReadComponents(j["components"], root, rootPath);
  if (j.contains("children") && j["children"].is_array())
    for (auto& cj : j["children"]) BuildObject(cj, root, rootPath, depth + 1);
  for (auto& [key, value] : j.items())
    if (!IsObjectKey(key)) {
      ctx.objectPath = rootPath;
      ctx.field = key;
      ctx.Error("unknown key \"" + key + "\" of a template entry");
    }
  return root;
}

// Applies one "set" entry. "Body/Arm:Image[1].color" means the child Body/Arm, its second Image
// and the field color. Without a colon the root is meant, as in "Image.color"; without a dot after
// the colon it is an object property, as in "Body:active". Errors leave the target as it was or
// are reported by the reader.
void Builder::ApplyOverride(GameObject* root, const std::string& key, const json& value,
                            const std::string& rootPath, Overridden& done) {
  size_t colon = key.find(':');
  std::string path = colon == std::string::npos ? "" : key.substr(0, colon);
  std::string rest = colon == std::string::npos ? key : key.substr(colon + 1);
  ctx.objectPath = rootPath;
  ctx.field = "set." + key;
  Transform* t = path.empty() ? &root->transform : root->transform.Find(path);
  if (!t) {
    ctx.Error("no child \"" + path + "\" in the template");
    return;
  }
  GameObject* obj = t->gameObject;
  size_t dot = rest.find('.');
  if (dot == std::string::npos) {
    if (!ReadObjectProperty(obj, rest, value)) {
      // ReadObjectProperty has put the bare property name in ctx.field, so the full key is set
      // again for the message.
      ctx.field = "set." + key;
      ctx.Error("unknown object property \"" + rest + "\"");
    }
    return;
  }
  std::string type = rest.substr(0, dot), field = rest.substr(dot + 1);
  int index = 0;
  if (size_t br = type.find('['); br != std::string::npos) {
    index = std::atoi(type.c_str() + br + 1);
    type = type.substr(0, br);
  }
  Component* target = nullptr;
  // The index counts down only on components of the wanted type. For Image[1] on an object with
  // Image, Text, Image, the first Image takes it from 1 to 0, Text leaves it alone, and the second
  // Image is chosen.
  for (auto& c : obj->components())
    if (c->typeInfo && c->typeInfo->name == type && index-- == 0) {
      target = c.get();
      break;
    }
  if (!target) {
    ctx.Error("no component " + type + " on \"" + obj->name + "\"");
    return;
  }
  if (field == "enabled") {
    bool on = true;
    FieldTraits<bool>::Read(value, on, ctx);
    target->SetEnabled(on);
    return;
  }
  const FieldInfo* f = target->typeInfo->FindField(field);
  if (!f) {
    ctx.Error("unknown field \"" + field + "\" of " + type);
    return;
  }
  // A second read would replace a list whose references are still to be resolved.
  if (!done.emplace(target, field).second) {
    // JSON keys are unique, but two spellings can mean one field: "Image.color" and
    // "Image[0].color" both end at the first Image.
    ctx.Error("the field is set twice");
    return;
  }
  f->read(*target, value, ctx);
}

// Creates the object, reads its own keys, then its components, then its children with depth + 1.
// Returns null when the entry is refused outright; the parent goes on with the next child, so one
// bad entry doesn't stop its siblings.
GameObject* Builder::BuildObject(const json& j, GameObject* parent, const std::string& parentPath,
                                 int depth) {
  if (depth > kMaxTreeDepth) {
    ctx.objectPath = parentPath;
    ctx.field.clear();
    ctx.Error("objects nest too deep");
    return nullptr;
  }
  if (!j.is_object()) {
    ctx.objectPath = parentPath;
    ctx.field.clear();
    ctx.Error("expected an object");
    return nullptr;
  }
  if (j.contains("template")) return BuildFromTemplate(j, parent, parentPath, depth);
  std::string name = "GameObject";
  if (j.contains("name") && j["name"].is_string()) name = j["name"].get<std::string>();
  std::string path = parentPath.empty() ? name : parentPath + "/" + name;
  ctx.objectPath = path;
  GameObject* obj = engine.CreateObject(name, parent);
  ReadTransform(j, obj);
  ctx.objectPath = path;
  RegisterId(j, obj);
  // "set" has a meaning on template entries alone, so it is refused here although IsObjectKey
  // knows it.
  for (auto& [key, value] : j.items())
    if (!IsObjectKey(key) || key == "set") {
      ctx.objectPath = path;
      ctx.field = key;
      ctx.Error("unknown key \"" + key + "\" of an object");
    }
  if (j.contains("components")) ReadComponents(j["components"], obj, path);
  if (j.contains("children")) {
    if (!j["children"].is_array()) {
      ctx.objectPath = path;
      ctx.field = "children";
      ctx.Error("expected an array of objects");
    } else {
      for (auto& cj : j["children"]) BuildObject(cj, obj, path, depth + 1);
    }
  }
  return obj;
}

// Writes an object tree in the form BuildObject reads, which lets a live object be copied by the
// same code that loads documents. AssignIds must have run over the whole tree first, because the
// id is looked up with at. Poses are written as local values, so they hold under another parent.
json SerializeObject(const GameObject* obj, SaveContext& save) {
  json j;
  j["id"] = save.ids.at(obj);
  j["name"] = obj->name;
  j["tag"] = obj->tag;
  j["layer"] = obj->layer;
  j["active"] = obj->activeSelf();
  Vec3 p = obj->transform.localPosition(), s = obj->transform.localScale();
  j["position"] = {p.x, p.y, p.z};
  j["rotation"] = obj->transform.localRotation();
  j["scale"] = {s.x, s.y, s.z};
  json comps = json::array();
  for (auto& c : obj->components()) {
    // Components without type information have no name or field table to write, and dead ones
    // shouldn't reappear in the copy.
    if (!c->typeInfo || !c->Alive()) continue;
    json cj = {{"type", c->typeInfo->name}};
    if (!c->enabled()) cj["enabled"] = false;
    for (auto& f : c->typeInfo->fields) cj[f.name] = f.write(*c, save);
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  json kids = json::array();
  for (auto* ch : obj->children)
    if (ch->Alive() && !ch->pendingDestroy) kids.push_back(SerializeObject(ch, save));
  j["children"] = std::move(kids);
  return j;
}

// Numbers the tree from the top down: the root is "#0", its first child "#1", then that child's
// own children. It runs before any field is written, since a field may refer to an object that
// comes later in the tree.
void AssignIds(const GameObject* obj, SaveContext& save) {
  save.ids[obj] = "#" + std::to_string(save.ids.size());
  for (auto* ch : obj->children) AssignIds(ch, save);
}

}  // namespace

// Checks the document's frame, builds its roots, resolves references, then activates. Errors are
// appended to the caller's list if there is one. Errors inside objects don't empty the result: the
// roots that could be built are still returned.
std::vector<GameObject*> Engine::BuildScene(const json& doc, const std::string& file,
                                            GameObject* parent, std::vector<std::string>* errors) {
  LoadContext ctx;
  ctx.engine = this;
  ctx.file = file;
  std::vector<GameObject*> roots;
  if (!doc.is_object()) {
    ctx.Error("expected a scene document object");
  } else if (!doc.contains("format") || !doc["format"].is_number_integer()) {
    ctx.field = "format";
    ctx.Error("missing \"format\": " + std::to_string(kCurrentFormat));
  } else if (doc["format"].get<int>() > kCurrentFormat) {
    ctx.field = "format";
    ctx.Error("format " + std::to_string(doc["format"].get<int>()) +
              " is newer than this game understands (" + std::to_string(kCurrentFormat) + ")");
  } else if (!doc.contains("objects") || !doc["objects"].is_array()) {
    ctx.field = "objects";
    ctx.Error("expected an \"objects\" array");
  } else {
    // A counter, so builds can nest. While a caller has raised it too, the activation at the end
    // is left to that caller.
    ++buildDepth_;
    Builder b(*this, ctx);
    std::string parentPath;
    for (auto& oj : doc["objects"])
      if (GameObject* o = b.BuildObject(oj, parent, parentPath, 0)) roots.push_back(o);
    // Runs once all roots exist, so a reference may point to an object further down in the
    // document.
    ctx.RunFixups();
    --buildDepth_;
  }
  if (errors)
    for (auto& e : ctx.errors) errors->push_back(e);
  // Activation waits until references are resolved. Each root is tested at its own turn, as
  // activating an earlier root may have changed it.
  if (!building())
    for (auto* r : roots)
      if (r->Alive() && r->activeInHierarchy()) ActivateTree(r);
  return roots;
}

// Copies by writing the tree to JSON and building it again. The copy keeps the source's name and
// local pose and isn't activated; callers set the name and pose first and then activate it.
GameObject* Engine::CloneTree(GameObject* source, Transform* parent) {
  SaveContext save;
  AssignIds(source, save);
  json root = SerializeObject(source, save);
  LoadContext ctx;
  ctx.engine = this;
  ctx.file = "copy of " + source->name;
  // Taken after serialising, because the field writers are given save and the field readers are
  // given ctx.
  ctx.external = save.external;
  ++buildDepth_;
  Builder b(*this, ctx);
  GameObject* obj = b.BuildObject(root, parent ? parent->gameObject : nullptr, "", 0);
  ctx.RunFixups();
  --buildDepth_;
  for (auto& e : ctx.errors) Log::Error(e);
  return obj;
}

GameObject* Engine::Instantiate(GameObject* source, Vec3 pos, float rot, Transform* parent) {
  if (!source || !source->Alive()) {
    Log::Error("Instantiate: the source object is missing");
    return nullptr;
  }
  GameObject* obj = CloneTree(source, parent);
  if (!obj) return nullptr;
  obj->name = source->name + "(Clone)";
  // The world pose is set before activation, so the components wake up where the copy belongs.
  obj->transform.SetPosition(pos);
  obj->transform.SetRotation(rot);
  if (!building() && obj->activeInHierarchy()) ActivateTree(obj);
  return obj;
}

GameObject* Engine::InstantiateTemplate(const std::string& name, Vec3 pos, float rot,
                                        Transform* parent) {
  std::string error;
  auto doc = resources->LoadTemplate(name, &error);
  if (!doc) {
    Log::Error("Instantiate: " + (error.empty() ? "unknown template \"" + name + "\"" : error));
    return nullptr;
  }
  std::vector<std::string> errors;
  // Raised around BuildScene as well, to keep it from activating the root before its name and pose
  // are set below.
  ++buildDepth_;
  auto roots = BuildScene(*doc, "templates/" + name + ".json", parent ? parent->gameObject : nullptr,
                          &errors);
  --buildDepth_;
  for (auto& e : errors) Log::Error(e);
  // A load can give no root or several. The ones that were built are destroyed, so a refused
  // template leaves nothing in the scene.
  if (roots.size() != 1) {
    for (auto* r : roots) DestroyNow(r);
    Log::Error("Instantiate: template \"" + name + "\" must hold exactly one root object");
    return nullptr;
  }
  GameObject* obj = roots[0];
  obj->name = name + "(Clone)";
  obj->transform.SetPosition(pos);
  obj->transform.SetRotation(rot);
  if (!building() && obj->activeInHierarchy()) ActivateTree(obj);
  return obj;
}

// A template name takes precedence over a live source object. With neither, an error is logged and
// null returned.
GameObject* Engine::Instantiate(const Prefab& p, Vec3 pos, float rot, Transform* parent) {
  if (!p.templateName.empty()) return InstantiateTemplate(p.templateName, pos, rot, parent);
  if (p.source) return Instantiate(p.source.get(), pos, rot, parent);
  Log::Error("Instantiate: empty template reference");
  return nullptr;
}

// Placement without a given pose: a live source keeps its local pose, while a template is put at
// the parent's world position and rotation, or at the origin without a parent.
GameObject* Engine::Instantiate(const Prefab& p, Transform* parent) {
  Vec3 pos{};
  float rot = 0;
  if (p.source) {
    // Keeps the source's local pose under the new parent.
    GameObject* obj = CloneTree(p.source.get(), parent);
    if (!obj) return nullptr;
    obj->name = p.source->name + "(Clone)";
    if (!building() && obj->activeInHierarchy()) ActivateTree(obj);
    return obj;
  }
  if (parent) {
    pos = parent->position();
    rot = parent->rotation();
  }
  return Instantiate(p, pos, rot, parent);
}

// Builds the scene without activating it, lets the inspector look and add errors of its own, then
// destroys it. The inspector runs even when the build reported errors, and it must not keep the
// root pointers, which are gone on return.
std::vector<std::string> Engine::CheckScene(const json& doc, const std::string& file,
                                            const SceneInspector& inspect) {
  std::vector<std::string> errors;
  ++buildDepth_;
  auto roots = BuildScene(doc, file, nullptr, &errors);
  --buildDepth_;
  if (inspect) inspect(roots, errors);
  for (auto* r : roots) DestroyNow(r);
  return errors;
}
