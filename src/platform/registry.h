// The one registry of component types: names, factories, execution order, fields for data
// and named operations for messages, timed calls, buttons and animation events.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/object.h"

using json = nlohmann::json;

// Execution order buckets; lower runs first within a phase.
namespace Order {
// The gaps between the buckets leave room for orders in between: -300 would run after Manager and
// before Controller.
constexpr int Engine = -1000;
constexpr int Manager = -500;
constexpr int Controller = -100;
constexpr int Default = 0;
constexpr int Late = 100;
}  // namespace Order

using MessageArg = std::variant<std::monostate, bool, int, float, std::string, GameObject*>;

// Converts a message argument to what an operation takes; numbers convert among themselves.
bool ConvertArg(const MessageArg& in, bool& out);
// The overloads are chosen by the type of out, so TypeBuilder::Method can call one name for
// whatever parameter type an operation has.
bool ConvertArg(const MessageArg& in, int& out);
bool ConvertArg(const MessageArg& in, float& out);
bool ConvertArg(const MessageArg& in, std::string& out);
bool ConvertArg(const MessageArg& in, GameObject*& out);
MessageArg ArgFromJson(const json& j);
json ArgToJson(const MessageArg& a);

// Declared only, since the signatures below use them by reference and need no full type.
class LoadContext;
class SaveContext;

// One field with its type erased: read takes the value from JSON into a component, and write turns
// it back into JSON.
struct FieldInfo {
  std::string name;
  std::string typeName;  // for docs and check
  std::function<void(Component&, const json&, LoadContext&)> read;
  std::function<json(const Component&, SaveContext&)> write;
};

enum class ArgKind { None, Bool, Int, Float, String, Object };

// One operation with its type erased. The call wrapper casts to the type it was built for without
// a check, so it must be given a component of that type or one derived from it.
struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const MessageArg&)> call;
};

struct TypeInfo {
  std::string name;
  int order = Order::Default;
  // std::type_index has no default constructor, so void serves as the start value until
  // Registry::Add sets the real type.
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::unordered_map<std::string, MethodInfo> methods;
  std::string doc;
  bool engineType = false;
  // Scans in order and returns the first match, or null. The pointer goes into the vector, so
  // adding fields later can invalidate it.
  const FieldInfo* FindField(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
  const MethodInfo* FindMethod(const std::string& n) const {
    auto it = methods.find(n);
    return it == methods.end() ? nullptr : &it->second;
  }
};

template <class T>
struct FieldTraits;  // specialised in fields.h

// Fluent editor for one TypeInfo. It holds only a reference, so the entry in the registry must
// outlive it.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}
  // B is separate from T because a pointer to an inherited member names the class that declares
  // it, not the derived one.
  template <class F, class B>
  TypeBuilder& Field(const std::string& name, F B::*member);
  TypeBuilder& Doc(const std::string& text) {
    info_.doc = text;
    return *this;
  }
  // Copies the fields and operations of an already registered base class.
  TypeBuilder& Inherit(const TypeInfo& base) {
    // Fields are appended without a check for duplicates, and FindField takes the first one of a
    // name.
    for (auto& f : base.fields) info_.fields.push_back(f);
    // emplace keeps an operation that is already there, so the type's own version wins over the
    // base's. Method assigns instead, so it wins when called afterwards too.
    for (auto& [k, m] : base.methods) info_.methods.emplace(k, m);
    return *this;
  }
  template <class R>
  TypeBuilder& Method(const std::string& name, R (T::*fn)()) {
    info_.methods[name] = {name, ArgKind::None, [fn](Component& c, const MessageArg&) {
                             (static_cast<T&>(c).*fn)();
                           }};
    return *this;
  }
  // A pointer to a const member function is a different type, so it needs its own overload.
  template <class R>
  TypeBuilder& Method(const std::string& name, R (T::*fn)() const) {
    info_.methods[name] = {name, ArgKind::None, [fn](Component& c, const MessageArg&) {
                             (static_cast<T&>(c).*fn)();
                           }};
    return *this;
  }
  // Removing const and reference lets a parameter such as const std::string& be held in a local
  // std::string for the call.
  template <class R, class A>
  TypeBuilder& Method(const std::string& name, R (T::*fn)(A)) {
    using Plain = std::remove_cvref_t<A>;
    ArgKind kind = KindOf<Plain>();
    info_.methods[name] = {name, kind, [fn](Component& c, const MessageArg& a) {
                             // Starts as false, 0, empty or null, which is what the operation
                             // receives if ConvertArg leaves it alone.
                             Plain v{};
                             ConvertArg(a, v);
                             (static_cast<T&>(c).*fn)(v);
                           }};
    return *this;
  }

 private:
  // Whatever is not one of the four plain types counts as Object. Method still compiles only where
  // a ConvertArg overload fits, which leaves GameObject*.
  template <class A>
  static ArgKind KindOf() {
    if constexpr (std::is_same_v<A, bool>) return ArgKind::Bool;
    else if constexpr (std::is_same_v<A, int>) return ArgKind::Int;
    else if constexpr (std::is_same_v<A, float>) return ArgKind::Float;
    else if constexpr (std::is_same_v<A, std::string>) return ArgKind::String;
    else return ArgKind::Object;
  }
  TypeInfo& info_;
};

class Registry {
 public:
  // Adding a name again reuses its entry and keeps the fields and operations already there.
  template <class T>
  TypeBuilder<T> Add(const std::string& name, int order = Order::Default) {
    auto& info = types_[name];
    info.name = name;
    info.order = order;
    info.type = typeid(T);
    info.create = [] { return std::unique_ptr<Component>(new T()); };
    // A std::map never moves its elements, so this pointer and the builder's reference survive
    // later additions.
    byType_[typeid(T)] = &info;
    return TypeBuilder<T>(info);
  }
  const TypeInfo* Find(std::string_view name) const {
    auto it = types_.find(std::string(name));
    return it == types_.end() ? nullptr : &it->second;
  }
  TypeInfo* FindMutable(std::string_view name) {
    auto it = types_.find(std::string(name));
    return it == types_.end() ? nullptr : &it->second;
  }
  // Matches the exact type only; a class derived from a registered one is not found through its
  // base.
  const TypeInfo* Of(const std::type_info& t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
  }
  const std::map<std::string, TypeInfo>& all() const { return types_; }
  // Marks every type registered so far, so types added later keep engineType false.
  void MarkEngineTypes() {
    for (auto& [n, t] : types_) t.engineType = true;
  }

 private:
  std::map<std::string, TypeInfo> types_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// Calls a registered operation on one component; false when it has none of that name.
bool CallMethod(Component& c, const std::string& method, const MessageArg& arg);
