/*
 * Converts component fields and message arguments between JSON and C++ values, and calls component
 * methods by name. Each Read checks the JSON shape and reports a mismatch through
 * LoadContext::Error instead of stopping, so one pass can collect many errors. References to
 * objects may name something not built yet, so Defer queues them as fixups and RunFixups applies
 * them later, in queue order. The context and the fields that fixups point to must stay alive and
 * in place until then. On saving, SaveContext::RefTo turns object pointers back into the ids that
 * Defer resolves.
 */
#include "platform/fields.h"

#include <cmath>
#include <cstdint>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/resources.h"

// ---- messages --------------------------------------------------------------------------

bool ConvertArg(const MessageArg& in, bool& out) {
  if (auto* b = std::get_if<bool>(&in)) return out = *b, true;
  // Numbers count as true when nonzero. Text and objects do not convert, and out then keeps its
  // old value.
  if (auto* i = std::get_if<int>(&in)) return out = *i != 0, true;
  if (auto* f = std::get_if<float>(&in)) return out = *f != 0, true;
  return false;
}
bool ConvertArg(const MessageArg& in, int& out) {
  if (auto* i = std::get_if<int>(&in)) return out = *i, true;
  // The cast drops the fraction toward zero, so 2.9 becomes 2 and -2.9 becomes -2.
  if (auto* f = std::get_if<float>(&in)) return out = static_cast<int>(*f), true;
  if (auto* b = std::get_if<bool>(&in)) return out = *b ? 1 : 0, true;
  return false;
}
bool ConvertArg(const MessageArg& in, float& out) {
  if (auto* f = std::get_if<float>(&in)) return out = *f, true;
  if (auto* i = std::get_if<int>(&in)) return out = static_cast<float>(*i), true;
  if (auto* b = std::get_if<bool>(&in)) return out = *b ? 1.0f : 0.0f, true;
  return false;
}
bool ConvertArg(const MessageArg& in, std::string& out) {
  if (auto* s = std::get_if<std::string>(&in)) return out = *s, true;
  // Of the numeric kinds only int turns into text; a float or bool argument is refused.
  if (auto* i = std::get_if<int>(&in)) return out = std::to_string(*i), true;
  return false;
}
// Unlike the other overloads, a failed conversion overwrites out, so the caller gets null and not
// a stale pointer.
bool ConvertArg(const MessageArg& in, GameObject*& out) {
  if (auto* o = std::get_if<GameObject*>(&in)) return out = *o, true;
  out = nullptr;
  return false;
}

MessageArg ArgFromJson(const json& j) {
  if (j.is_boolean()) return j.get<bool>();
  // Must come before the general number test, which also accepts integers: 3 becomes an int, 3.0 a
  // float.
  if (j.is_number_integer()) return j.get<int>();
  if (j.is_number()) return j.get<float>();
  if (j.is_string()) return j.get<std::string>();
  // Null, arrays and objects all end up as the empty argument. PersistentCall handles an object
  // argument itself.
  return std::monostate{};
}

// The empty argument and a GameObject pointer both give null, because writing a reference needs a
// SaveContext, which this function does not have.
json ArgToJson(const MessageArg& a) {
  if (auto* b = std::get_if<bool>(&a)) return *b;
  if (auto* i = std::get_if<int>(&a)) return *i;
  if (auto* f = std::get_if<float>(&a)) return *f;
  if (auto* s = std::get_if<std::string>(&a)) return *s;
  return nullptr;
}

// True means the method was found and called; it says nothing about whether the argument suited
// it. A component without type info has no methods to look up.
bool CallMethod(Component& c, const std::string& method, const MessageArg& arg) {
  if (!c.typeInfo) return false;
  const MethodInfo* m = c.typeInfo->FindMethod(method);
  if (!m) return false;
  m->call(c, arg);
  return true;
}

// ---- contexts --------------------------------------------------------------------------

void LoadContext::Error(const std::string& message) {
  // Empty parts are left out, so the full form reads "file: object path: field: message" and an
  // error outside any object is just "file: message".
  std::string where = file;
  if (!objectPath.empty()) where += ": " + objectPath;
  if (!field.empty()) where += ": " + field;
  errors.push_back(where + ": " + message);
}

// Requires ref["ref"] to be a string, which callers check first. apply runs only when the target
// is found; otherwise the field keeps what it had and an error is added.
void LoadContext::Defer(std::function<void(GameObject*)> apply, const json& ref) {
  std::string id = ref["ref"].get<std::string>();
  // The scope, path and field name are captured now because the context moves on to other objects
  // before the fixup runs. The id is then looked up in the scope where it was written.
  auto s = scope;
  std::string path = objectPath, fieldName = field;
  fixups.push_back([this, s, id, apply, path, fieldName] {
    GameObject* target = nullptr;
    // An id such as "@2" is a position in the external list, here external[2], and bypasses the
    // scope. It is the form RefTo writes for objects without an id of their own.
    if (!id.empty() && id[0] == '@') {
      size_t n = std::strtoul(id.c_str() + 1, nullptr, 10);
      if (n < external.size()) target = external[n];
    } else if (auto it = s->find(id); it != s->end()) {
      target = it->second;
    }
    if (!target) {
      // Puts the saved location back so that the message names the field holding the bad reference
      // and not the last one read.
      objectPath = path;
      field = fieldName;
      Error("reference to unknown id \"" + id + "\"");
      return;
    }
    apply(target);
  });
}

void LoadContext::RunFixups() {
  // The list is moved out before it runs, because a fixup that queued another would otherwise grow
  // the vector being iterated. Such late additions stay in fixups for the next call.
  auto list = std::move(fixups);
  fixups.clear();
  for (auto& f : list) f();
}

// Objects with an id are written by that id. Others are added to external once and written as
// their position, so the first gets "@0" and a second mention of it gives "@0" again. Loading such
// a reference needs the external list in the same order.
json SaveContext::RefTo(const GameObject* obj) {
  if (auto it = ids.find(obj); it != ids.end()) return {{"ref", it->second}};
  for (size_t i = 0; i < external.size(); ++i)
    if (external[i] == obj) return {{"ref", "@" + std::to_string(i)}};
  external.push_back(const_cast<GameObject*>(obj));
  return {{"ref", "@" + std::to_string(external.size() - 1)}};
}

// Picks the component a reference means: without a "component" name, any that isT accepts; with
// one, the type name must match as well. Returns null when too few components match.
Component* FindComponentForRef(GameObject* obj, const json& ref, const std::type_info& want,
                               bool (*isT)(Component*)) {
  std::string typeName = ref.contains("component") && ref["component"].is_string()
                             ? ref["component"].get<std::string>()
                             : "";
  size_t index =
      ref.contains("index") && ref["index"].is_number_unsigned() ? ref["index"].get<size_t>() : 0;
  for (auto& c : obj->components()) {
    bool match = typeName.empty() ? isT(c.get())
                                  : (c->typeInfo && c->typeInfo->name == typeName && isT(c.get()));
    if (!match) continue;
    // index counts matching components only. With index 1, the first match compares 1 and lowers
    // it to 0, and the second match is returned.
    if (index-- == 0) return c.get();
  }
  return nullptr;
}

// ---- simple traits ---------------------------------------------------------------------

const char* FieldTraits<bool>::Name() { return "bool"; }
// Integers are accepted, with nonzero as true, but a fractional number such as 1.0 is an error.
void FieldTraits<bool>::Read(const json& j, bool& out, LoadContext& ctx) {
  if (j.is_boolean()) out = j.get<bool>();
  else if (j.is_number_integer()) out = j.get<int>() != 0;
  else ctx.Error("expected true or false");
}
json FieldTraits<bool>::Write(const bool& v, SaveContext&) { return v; }

const char* FieldTraits<int>::Name() { return "int"; }
void FieldTraits<int>::Read(const json& j, int& out, LoadContext& ctx) {
  // A value that is not a number is replaced by 0.5, which fails the whole-number test below and
  // so shares its error. 3.0 passes as 3, while 3.5 does not.
  double d = j.is_number() ? j.get<double>() : 0.5;
  // The range is checked before the cast, since converting a double outside the range of int is
  // undefined.
  if (d != std::floor(d) || d < INT32_MIN || d > INT32_MAX) {
    ctx.Error("expected a whole number");
    return;
  }
  out = j.is_number_integer() ? static_cast<int>(j.get<int64_t>()) : static_cast<int>(d);
}
json FieldTraits<int>::Write(const int& v, SaveContext&) { return v; }

const char* FieldTraits<float>::Name() { return "float"; }
void FieldTraits<float>::Read(const json& j, float& out, LoadContext& ctx) {
  if (j.is_number()) out = j.get<float>();
  else ctx.Error("expected a number");
}
json FieldTraits<float>::Write(const float& v, SaveContext&) { return v; }

const char* FieldTraits<std::string>::Name() { return "string"; }
void FieldTraits<std::string>::Read(const json& j, std::string& out, LoadContext& ctx) {
  if (j.is_string()) out = j.get<std::string>();
  else ctx.Error("expected a string");
}
json FieldTraits<std::string>::Write(const std::string& v, SaveContext&) { return v; }

// out must have room for maxN floats. Entries past the end of the array keep the caller's presets,
// which is how optional components get defaults. A bad element can leave out partly filled, so
// callers read into a temporary array and copy it only on success.
static bool ReadFloats(const json& j, float* out, size_t minN, size_t maxN, LoadContext& ctx,
                       const char* what) {
  if (!j.is_array() || j.size() < minN || j.size() > maxN) {
    ctx.Error(std::string("expected ") + what);
    return false;
  }
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) {
      ctx.Error(std::string("expected ") + what);
      return false;
    }
    out[i] = j[i].get<float>();
  }
  return true;
}

const char* FieldTraits<Vec2>::Name() { return "[x, y]"; }
void FieldTraits<Vec2>::Read(const json& j, Vec2& out, LoadContext& ctx) {
  float v[2] = {out.x, out.y};
  if (ReadFloats(j, v, 2, 2, ctx, "[x, y]")) out = {v[0], v[1]};
}
json FieldTraits<Vec2>::Write(const Vec2& v, SaveContext&) { return {v.x, v.y}; }

const char* FieldTraits<Vec3>::Name() { return "[x, y, z]"; }
void FieldTraits<Vec3>::Read(const json& j, Vec3& out, LoadContext& ctx) {
  // A two-element array sets z to 0 and does not keep the field's earlier z.
  float v[3] = {out.x, out.y, 0};
  if (ReadFloats(j, v, 2, 3, ctx, "[x, y] or [x, y, z]")) out = {v[0], v[1], v[2]};
}
json FieldTraits<Vec3>::Write(const Vec3& v, SaveContext&) { return {v.x, v.y, v.z}; }

const char* FieldTraits<Color>::Name() { return "[r, g, b, a] in 0..1"; }
void FieldTraits<Color>::Read(const json& j, Color& out, LoadContext& ctx) {
  // Alpha is optional and defaults to fully opaque.
  float v[4] = {1, 1, 1, 1};
  if (ReadFloats(j, v, 3, 4, ctx, "[r, g, b, a] in 0..1")) out = {v[0], v[1], v[2], v[3]};
}
json FieldTraits<Color>::Write(const Color& v, SaveContext&) { return {v.r, v.g, v.b, v.a}; }

const char* FieldTraits<Color32>::Name() { return "[r, g, b, a] in 0..255"; }
void FieldTraits<Color32>::Read(const json& j, Color32& out, LoadContext& ctx) {
  float v[4] = {255, 255, 255, 255};
  if (!ReadFloats(j, v, 3, 4, ctx, "[r, g, b, a] in 0..255")) return;
  // Clamps before the cast, which would be undefined for values outside the byte range. Fractions
  // are dropped: 300 gives 255, -5 gives 0 and 127.9 gives 127.
  auto c = [](float f) { return static_cast<uint8_t>(f < 0 ? 0 : (f > 255 ? 255 : f)); };
  out = {c(v[0]), c(v[1]), c(v[2]), c(v[3])};
}
json FieldTraits<Color32>::Write(const Color32& v, SaveContext&) { return {v.r, v.g, v.b, v.a}; }

const char* FieldTraits<SpriteRef>::Name() { return "sprite name"; }
void FieldTraits<SpriteRef>::Read(const json& j, SpriteRef& out, LoadContext& ctx) {
  if (j.is_null()) {
    out.name.clear();
    return;
  }
  if (!j.is_string()) {
    ctx.Error("expected a sprite name");
    return;
  }
  out.name = j.get<std::string>();
  // An unknown name is reported but still stored. The lookup is skipped for an empty name, meaning
  // no sprite, and when there is no engine to ask.
  if (!out.name.empty() && ctx.engine && !ctx.engine->resources->HasSprite(out.name))
    ctx.Error("unknown sprite \"" + out.name + "\"");
}
json FieldTraits<SpriteRef>::Write(const SpriteRef& v, SaveContext&) { return v.name; }

const char* FieldTraits<TextAsset>::Name() { return "text resource name"; }
void FieldTraits<TextAsset>::Read(const json& j, TextAsset& out, LoadContext& ctx) {
  if (!j.is_string()) {
    ctx.Error("expected a text resource name such as \"lang/English.json\"");
    return;
  }
  out.name = j.get<std::string>();
  // Clears the earlier text first, so a name that cannot be loaded never keeps the contents of the
  // previous one. A missing resource is not an error here; it shows only as loaded staying false.
  out.loaded = false;
  out.text.clear();
  if (!ctx.engine) return;
  if (auto t = ctx.engine->resources->LoadText(out.name)) {
    out.text = *t;
    out.loaded = true;
  }
}
json FieldTraits<TextAsset>::Write(const TextAsset& v, SaveContext&) { return v.name; }

const char* FieldTraits<Prefab>::Name() { return "template name or {\"ref\": id}"; }
void FieldTraits<Prefab>::Read(const json& j, Prefab& out, LoadContext& ctx) {
  // Starts from an empty Prefab so that a template name and a source object from an earlier read
  // cannot be mixed.
  out = Prefab{};
  if (j.is_null()) return;
  if (j.is_string()) {
    out.templateName = j.get<std::string>();
    if (ctx.engine && !ctx.engine->resources->HasTemplate(out.templateName))
      ctx.Error("unknown template \"" + out.templateName + "\"");
    return;
  }
  if (j.is_object() && j.contains("ref") && j["ref"].is_string()) {
    Prefab* target = &out;
    // The fixup writes through this pointer later, so the Prefab must not move or be destroyed
    // before RunFixups.
    ctx.Defer([target](GameObject* o) { target->source = o; }, j);
    return;
  }
  ctx.Error("expected a template name or {\"ref\": id}");
}
json FieldTraits<Prefab>::Write(const Prefab& v, SaveContext& ctx) {
  // The template name wins over a source object when both are set; with neither, null is written,
  // which Read takes as an empty Prefab.
  if (!v.templateName.empty()) return v.templateName;
  if (v.source) return ctx.RefTo(v.source.get());
  return nullptr;
}

const char* FieldTraits<AudioClipPtr>::Name() { return "sound name"; }
void FieldTraits<AudioClipPtr>::Read(const json& j, AudioClipPtr& out, LoadContext& ctx) {
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  if (!j.is_string()) {
    ctx.Error("expected a sound name");
    return;
  }
  out = ctx.engine ? ctx.engine->resources->LoadClip(j.get<std::string>()) : nullptr;
  // A failed lookup leaves the field null as well as reporting the name.
  if (!out) ctx.Error("unknown sound \"" + j.get<std::string>() + "\"");
}
json FieldTraits<AudioClipPtr>::Write(const AudioClipPtr& v, SaveContext&) {
  return v ? json(v->name) : json(nullptr);
}

const char* FieldTraits<AnimatorControllerPtr>::Name() { return "animation controller name"; }
void FieldTraits<AnimatorControllerPtr>::Read(const json& j, AnimatorControllerPtr& out,
                                              LoadContext& ctx) {
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  if (!j.is_string()) {
    ctx.Error("expected an animation controller name");
    return;
  }
  std::string error;
  out = ctx.engine ? ctx.engine->resources->LoadAnimator(j.get<std::string>(), &error) : nullptr;
  // The loader's own message is preferred, since it can say more than that the name is unknown.
  if (!out) ctx.Error(error.empty() ? "unknown animation controller" : error);
}
json FieldTraits<AnimatorControllerPtr>::Write(const AnimatorControllerPtr& v, SaveContext&) {
  return v ? json(v->name) : json(nullptr);
}

const char* FieldTraits<PersistentCall>::Name() {
  return "{\"target\": {\"ref\": id}, \"method\": name, \"arg\": value}";
}
void FieldTraits<PersistentCall>::Read(const json& j, PersistentCall& out, LoadContext& ctx) {
  if (!j.is_object() || !j.contains("method") || !j["method"].is_string()) {
    ctx.Error("expected {\"target\": {\"ref\": id}, \"method\": name, \"arg\": value}");
    return;
  }
  out.method = j["method"].get<std::string>();
  // An object argument comes out of ArgFromJson as empty; the reference is resolved into objectArg
  // by the fixup below.
  out.arg = j.contains("arg") ? ArgFromJson(j["arg"]) : MessageArg{};
  if (j.contains("arg") && j["arg"].is_object()) {
    if (!j["arg"].contains("ref") || !j["arg"]["ref"].is_string()) {
      ctx.Error("an object argument is {\"ref\": id}");
      return;
    }
    PersistentCall* call = &out;
    ctx.Defer([call](GameObject* o) { call->objectArg = o; }, j["arg"]);
  }
  if (j.contains("target")) {
    FieldTraits<Ptr<GameObject>>::Read(j["target"], out.target, ctx);
    // The method must exist on some component of the target once it is known.
    PersistentCall* call = &out;
    // Queued after the target has been read, so a fixup which that read adds runs first and the
    // target is set by the time this one looks.
    LoadContext* c = &ctx;
    std::string path = ctx.objectPath, fieldName = ctx.field;
    ctx.fixups.push_back([call, c, path, fieldName] {
      GameObject* t = call->target.get();
      // An unresolved target leaves nothing to check. SetActive is accepted without a component
      // that offers it.
      if (!t || call->method == "SetActive") return;
      for (auto& comp : t->components())
        if (comp->typeInfo && comp->typeInfo->FindMethod(call->method)) return;
      c->objectPath = path;
      c->field = fieldName;
      c->Error("object \"" + t->name + "\" has no operation \"" + call->method + "\"");
    });
  }
}
json FieldTraits<PersistentCall>::Write(const PersistentCall& v, SaveContext& ctx) {
  json j = {{"method", v.method}};
  if (v.target) j["target"] = FieldTraits<Ptr<GameObject>>::Write(v.target, ctx);
  if (!std::holds_alternative<std::monostate>(v.arg)) j["arg"] = ArgToJson(v.arg);
  // Written after the plain argument, so an object reference takes its place under "arg".
  if (v.objectArg) j["arg"] = ctx.RefTo(v.objectArg.get());
  return j;
}

void FieldTraits<std::vector<bool>>::Read(const json& j, std::vector<bool>& out,
                                          LoadContext& ctx) {
  if (!j.is_array()) {
    ctx.Error("expected an array of true/false");
    return;
  }
  out.clear();
  // Elements are packed bits with no bool& to pass to Read, hence the local. A bad element is
  // reported and stored as false, which keeps later entries at their positions.
  for (auto& e : j) {
    bool b = false;
    FieldTraits<bool>::Read(e, b, ctx);
    out.push_back(b);
  }
}
json FieldTraits<std::vector<bool>>::Write(const std::vector<bool>& v, SaveContext&) {
  json a = json::array();
  for (bool b : v) a.push_back(b);
  return a;
}
