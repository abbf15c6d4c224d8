// Reading and writing component fields from scene data, one traits class per field type.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/registry.h"

// Turns component fields into JSON and back, with the conversion chosen at compile time from the
// field's C++ type. TypeBuilder::Field wraps a member pointer in a pair of read and write
// closures, and these call the matching FieldTraits; lists recurse into the traits of their
// element type. Bad input is reported through LoadContext, which is passed along each read.
// References to objects cannot be resolved while objects are still being created, so their reads
// only queue a fixup, and the real assignment happens when the fixups run. Until then the
// destination fields and the context must stay at the same addresses.
class AudioClip;
class AnimatorController;

// A sprite by name ("" = none).
struct SpriteRef {
  std::string name;
  bool operator==(const SpriteRef&) const = default;
  bool empty() const { return name.empty(); }
};

// A text file by resource name (language tables).
struct TextAsset {
  std::string name;
  std::string text;
  bool loaded = false;
};

// Something to make copies of: a template by name, or a live object.
struct Prefab {
  std::string templateName;
  Ptr<GameObject> source;
  // Empty only when neither form is set, so a prefab given as a live object counts as filled even
  // though its templateName is blank.
  bool empty() const { return templateName.empty() && !source; }
};

using AudioClipPtr = std::shared_ptr<AudioClip>;
using AnimatorControllerPtr = std::shared_ptr<AnimatorController>;

// One call stored in data: an operation by name on an object, with an optional argument.
struct PersistentCall {
  Ptr<GameObject> target;
  std::string method;
  MessageArg arg;
  // Kept apart from arg because it names an object, which may not exist yet when the call is read.
  Ptr<GameObject> objectArg;  // an "arg" given as {"ref": id}
};

using IdScope = std::unordered_map<std::string, GameObject*>;

// State shared by the reads of one load. objectPath and field describe the place being read at the
// moment, so work that runs later has to save its own copy of them.
class LoadContext {
 public:
  Engine* engine = nullptr;
  std::string file;
  std::string objectPath;
  std::string field;
  std::vector<std::string> errors;
  bool checkOnly = false;  // validate only: nothing is woken up
  std::shared_ptr<IdScope> scope = std::make_shared<IdScope>();
  std::vector<GameObject*> external;  // "@N" references made when copying live objects
  std::vector<std::function<void()>> fixups;

  void Error(const std::string& message);
  // Registers a reference to resolve once every object of the current scope exists.
  void Defer(std::function<void(GameObject*)> apply, const json& ref);
  void RunFixups();
};

class SaveContext {
 public:
  // Keyed by object address, so an entry is meaningful only while that object is alive.
  std::unordered_map<const GameObject*, std::string> ids;  // objects inside the copied tree
  std::vector<GameObject*> external;
  json RefTo(const GameObject* obj);
};

// Declared without a body: an enum used as a field needs its own specialization with Get(), or the
// generic Read and Write below do not compile.
template <class E>
struct EnumNames;  // { static const std::vector<std::pair<std::string, E>>& Get(); }

// The fallback for types without a specialization. It handles enums by name and stops the build
// for anything else, so a new field type needs its own traits.
template <class T>
struct FieldTraits {
  static_assert(std::is_enum_v<T>, "no field traits for this type");
  static const char* Name() { return "enum"; }
  static void Read(const json& j, T& out, LoadContext& ctx) {
    // Integers are cast without checking them against the name table, so a value that has no name
    // is accepted too.
    if (j.is_number_integer()) {
      out = static_cast<T>(j.get<int>());
      return;
    }
    if (j.is_string()) {
      for (auto& [n, v] : EnumNames<T>::Get())
        if (n == j.get<std::string>()) {
          out = v;
          return;
        }
    }
    // Reached for an unknown name or a wrong JSON type. The error lists the names in table order,
    // such as "A, B, C", and out keeps its previous value.
    std::string names;
    for (auto& [n, v] : EnumNames<T>::Get()) names += (names.empty() ? "" : ", ") + n;
    ctx.Error("expected one of " + names);
  }
  static json Write(const T& v, SaveContext&) {
    // The first entry with this value wins, so when two names share a value the earlier one is
    // written. A value without a name falls back to its number, which Read accepts.
    for (auto& [n, e] : EnumNames<T>::Get())
      if (e == v) return n;
    return static_cast<int>(v);
  }
};

template <>
struct FieldTraits<bool> {
  static const char* Name();
  static void Read(const json& j, bool& out, LoadContext& ctx);
  static json Write(const bool& v, SaveContext& ctx);
};
template <>
struct FieldTraits<int> {
  static const char* Name();
  static void Read(const json& j, int& out, LoadContext& ctx);
  static json Write(const int& v, SaveContext& ctx);
};
template <>
struct FieldTraits<float> {
  static const char* Name();
  static void Read(const json& j, float& out, LoadContext& ctx);
  static json Write(const float& v, SaveContext& ctx);
};
template <>
struct FieldTraits<std::string> {
  static const char* Name();
  static void Read(const json& j, std::string& out, LoadContext& ctx);
  static json Write(const std::string& v, SaveContext& ctx);
};
template <>
struct FieldTraits<Vec2> {
  static const char* Name();
  static void Read(const json& j, Vec2& out, LoadContext& ctx);
  static json Write(const Vec2& v, SaveContext& ctx);
};
template <>
struct FieldTraits<Vec3> {
  static const char* Name();
  static void Read(const json& j, Vec3& out, LoadContext& ctx);
  static json Write(const Vec3& v, SaveContext& ctx);
};
template <>
struct FieldTraits<Color> {
  static const char* Name();
  static void Read(const json& j, Color& out, LoadContext& ctx);
  static json Write(const Color& v, SaveContext& ctx);
};
template <>
struct FieldTraits<Color32> {
  static const char* Name();
  static void Read(const json& j, Color32& out, LoadContext& ctx);
  static json Write(const Color32& v, SaveContext& ctx);
};
template <>
struct FieldTraits<SpriteRef> {
  static const char* Name();
  static void Read(const json& j, SpriteRef& out, LoadContext& ctx);
  static json Write(const SpriteRef& v, SaveContext& ctx);
};
template <>
struct FieldTraits<TextAsset> {
  static const char* Name();
  static void Read(const json& j, TextAsset& out, LoadContext& ctx);
  static json Write(const TextAsset& v, SaveContext& ctx);
};
template <>
struct FieldTraits<Prefab> {
  static const char* Name();
  static void Read(const json& j, Prefab& out, LoadContext& ctx);
  static json Write(const Prefab& v, SaveContext& ctx);
};
// A shared_ptr is not an enum, so without these two specializations such fields would hit the
// static_assert in the generic template.
template <>
struct FieldTraits<AudioClipPtr> {
  static const char* Name();
  static void Read(const json& j, AudioClipPtr& out, LoadContext& ctx);
  static json Write(const AudioClipPtr& v, SaveContext& ctx);
};
template <>
struct FieldTraits<AnimatorControllerPtr> {
  static const char* Name();
  static void Read(const json& j, AnimatorControllerPtr& out, LoadContext& ctx);
  static json Write(const AnimatorControllerPtr& v, SaveContext& ctx);
};
template <>
struct FieldTraits<PersistentCall> {
  static const char* Name();
  static void Read(const json& j, PersistentCall& out, LoadContext& ctx);
  static json Write(const PersistentCall& v, SaveContext& ctx);
};

// Resolves {"ref": id [, "component": Type, "index": n]} to a component of type T.
Component* FindComponentForRef(GameObject* obj, const json& ref, const std::type_info& want,
                               bool (*isT)(Component*));

// Handles both object and component references. Read checks the shape of the JSON at once but
// leaves the lookup to a fixup, because the target may come later in the same data.
template <class T>
struct FieldTraits<Ptr<T>> {
  static const char* Name() {
    if constexpr (std::is_same_v<T, GameObject>) return "object reference";
    else return "component reference";
  }
  static void Read(const json& j, Ptr<T>& out, LoadContext& ctx) {
    // Null needs no lookup, so it is the one form that is assigned immediately.
    if (j.is_null()) {
      out = nullptr;
      return;
    }
    // On malformed input nothing is queued and out is left as it was.
    if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string()) {
      ctx.Error("expected {\"ref\": \"id\"} or null");
      return;
    }
    // Both keys are optional but are checked here, while the context still points at this field.
    if ((j.contains("component") && !j["component"].is_string()) ||
        (j.contains("index") && !j["index"].is_number_unsigned())) {
      ctx.Error("expected {\"ref\": \"id\", \"component\": \"Type\", \"index\": n}");
      return;
    }
    // The closure keeps raw pointers to the field and the context, so both must outlive the fixup
    // and the field must not move. The JSON is captured by value because the caller's document may
    // be gone by then.
    Ptr<T>* target = &out;
    LoadContext* c = &ctx;
    std::string fieldName = ctx.field, path = ctx.objectPath;
    ctx.Defer(
        [target, j, c, fieldName, path](GameObject* obj) {
          if constexpr (std::is_same_v<T, GameObject>) {
            *target = obj;
          } else {
            // The requested C++ type goes along both as type_info and as a dynamic_cast test, so a
            // component of a derived class can also match.
            Component* comp = FindComponentForRef(
                obj, j, typeid(T), [](Component* x) { return dynamic_cast<T*>(x) != nullptr; });
            if (!comp) {
              // By now the context may describe a different field, so the saved path and field
              // name are put back before the error is reported.
              c->objectPath = path;
              c->field = fieldName;
              c->Error("object \"" + j["ref"].get<std::string>() +
                       "\" has no component of the referenced type");
              return;
            }
            *target = static_cast<T*>(comp);
          }
        },
        j);
  }
  static json Write(const Ptr<T>& v, SaveContext& ctx) {
    T* p = v.get();
    if (!p) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) {
      return ctx.RefTo(p);
    } else {
      // A component is written as a reference to its owner plus its registered type name; the name
      // is left out when typeInfo is null.
      json r = ctx.RefTo(p->gameObject);
      if (p->typeInfo) r["component"] = p->typeInfo->name;
      // Counts the components of the same registered type that come before this one. With
      // components A, B, B, the second B gets 1; the first B gets 0, which is not written.
      int index = 0;
      for (auto& c : p->gameObject->components()) {
        if (c.get() == p) break;
        if (c->typeInfo == p->typeInfo) ++index;
      }
      if (index) r["index"] = index;
      return r;
    }
  }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static const char* Name() { return "list"; }
  static void Read(const json& j, std::vector<T>& out, LoadContext& ctx) {
    if (!j.is_array()) {
      ctx.Error("expected an array");
      return;
    }
    // Clearing first makes resize build fresh default elements, so an element that fails to read
    // ends up with its default and not with an old value.
    out.clear();
    // The full size is set before any element is read. Reference elements hand out pointers to
    // their slots, and growing the vector between reads would leave those pointers dangling.
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) FieldTraits<T>::Read(j[i], out[i], ctx);
  }
  static json Write(const std::vector<T>& v, SaveContext& ctx) {
    json a = json::array();
    for (auto& e : v) a.push_back(FieldTraits<T>::Write(e, ctx));
    return a;
  }
};

// vector<bool> is packed; give it its own traits.
template <>
struct FieldTraits<std::vector<bool>> {
  static const char* Name() { return "list of bool"; }
  // Elements of vector<bool> are proxy objects, so out[i] could not bind to the bool& that the
  // element traits expect.
  static void Read(const json& j, std::vector<bool>& out, LoadContext& ctx);
  static json Write(const std::vector<bool>& v, SaveContext& ctx);
};

template <class T>
template <class F, class B>
TypeBuilder<T>& TypeBuilder<T>::Field(const std::string& name, F B::*member) {
  static_assert(std::is_base_of_v<B, T>, "the field must belong to the class or a base");
  FieldInfo f;
  f.name = name;
  f.typeName = FieldTraits<F>::Name();
  f.read = [member](Component& c, const json& j, LoadContext& ctx) {
    // The cast is unchecked, so the closure must be given a component that really is a T.
    FieldTraits<F>::Read(j, static_cast<T&>(c).*member, ctx);
  };
  f.write = [member](const Component& c, SaveContext& ctx) {
    return FieldTraits<F>::Write(static_cast<const T&>(c).*member, ctx);
  };
  // Registering a name again replaces the earlier entry in place, so names stay unique and the
  // field order does not change.
  for (auto& existing : info_.fields)
    if (existing.name == name) {
      existing = f;
      return *this;
    }
  info_.fields.push_back(std::move(f));
  return *this;
}
