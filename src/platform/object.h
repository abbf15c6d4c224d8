// Objects, transforms and components: the tree every screen and level is made of.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/math.h"

// Forward declarations are enough for these names here, because the declarations below use them
// only through pointers and references.
class Engine;
class GameObject;
class Component;
struct TypeInfo;
class Collider2D;
struct Collision2D;
class RectTransform;

// Base of everything that can be destroyed; a Ptr to it reads as null once it is gone.
class Object {
 public:
  Object() = default;
  // A copy gets a life flag of its own, so destroying the original does not make a Ptr to the copy
  // read as null, or the other way round.
  Object(const Object&) : life_(std::make_shared<bool>(true)) {}
  // Assignment leaves the flag alone: the target keeps its identity, and each Ptr that already
  // watches it goes on watching the same object.
  Object& operator=(const Object&) { return *this; }
  // This base destructor runs after the derived destructors and their members, so a Ptr still
  // reads as live during that teardown unless MarkDead was called first.
  virtual ~Object() { *life_ = false; }
  bool Alive() const { return *life_; }
  // A Ptr shares this flag rather than the object. The flag outlives the object for as long as
  // some Ptr holds it, which is what makes the later check possible.
  const std::shared_ptr<bool>& LifeToken() const { return life_; }
  // Makes every Ptr to the object read as null while its memory still exists, so destruction can
  // be announced before the object is freed.
  void MarkDead() { *life_ = false; }

 private:
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
};

// A reference that never dangles: it turns null when its target is destroyed.
template <class T>
class Ptr {
 public:
  Ptr() = default;
  Ptr(std::nullptr_t) {}  // NOLINT
  Ptr(T* p) { Reset(p); }  // NOLINT
  template <class U>
  Ptr(const Ptr<U>& o) {  // NOLINT
    // Going through get() means that a source whose target is gone gives an empty Ptr, not a copy
    // of its stale address.
    Reset(o.get());
  }
  // The flag is tested before ptr_ is handed out, since ptr_ keeps the old address after the
  // target dies. Callers of -> and * get no check of their own and must test for null first.
  T* get() const { return life_ && *life_ ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  // Comparison uses the checked pointers, so two references to different destroyed objects compare
  // equal, and both equal null.
  bool operator==(const Ptr& o) const { return get() == o.get(); }
  bool operator==(const T* o) const { return get() == o; }
  void Reset(T* p) {
    ptr_ = p;
    // The cast needs T to be a complete type derived from Object wherever this is instantiated. A
    // null p drops the flag, so an empty Ptr keeps nothing alive.
    life_ = p ? static_cast<const Object*>(p)->LifeToken() : nullptr;
  }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<bool> life_;
};

enum class Space { Self, World };

// Position, rotation (degrees about z) and scale of an object relative to its parent.
class Transform {
 public:
  explicit Transform(GameObject& owner) : gameObject(&owner) {}
  GameObject* gameObject;

  Vec3 localPosition() const { return localPosition_; }
  float localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(float degrees);
  void SetLocalScale(Vec3 s);

  Vec3 position() const;
  float rotation() const;  // world angle in degrees
  Vec3 eulerAngles() const { return {0, 0, rotation()}; }
  Vec3 localEulerAngles() const { return {0, 0, localRotation_}; }
  Vec3 lossyScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(float degrees);
  void SetEulerAngles(Vec3 e) { SetRotation(e.z); }
  void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(e.z); }

  void Translate(Vec3 delta, Space space = Space::Self);
  // The sum is passed on unwrapped: turning by 20 from 350 hands 370 to SetLocalRotation.
  void Rotate(float degrees) { SetLocalRotation(localRotation_ + degrees); }
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  // The leading :: picks the free function, because the member Rotate hides it inside this class.
  // Only the angle is used, so a mirrored scale does not flip right() or up().
  Vec2 right() const { return ::Rotate({1, 0}, rotation()); }
  Vec2 up() const { return ::Rotate({0, 1}, rotation()); }

  Transform* parent() const;
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const;
  Transform* GetChild(int index) const;
  Transform* Find(std::string_view path) const;  // child by name, "a/b" for deeper
  Transform* root() const;
  bool IsChildOf(const Transform* other) const;
  int GetSiblingIndex() const;
  void SetAsLastSibling();
  void SetAsFirstSibling();

  // Changes made by the physics write-back keep the body's own pose untouched.
  void SetWorldPoseFromPhysics(Vec2 p, float degrees);
  // Starts true so that the first physics sync looks at the transform. Physics clears it only
  // after both bodies and colliders have read it.
  bool physicsDirty = true;
  RectTransform* rect = nullptr;

 private:
  friend class GameObject;
  void MarkDirty();
  void MarkChildrenDirty();
  Vec3 localPosition_{};
  float localRotation_ = 0;
  Vec3 localScale_{1, 1, 1};
};

// Component base: hooks are called by the engine in the fixed frame order.
class Component : public Object {
 public:
  Component() = default;
  // Components are held by unique_ptr and referred to by address, so copying one is ruled out.
  Component(const Component&) = delete;
  ~Component() override = default;

  GameObject* gameObject = nullptr;
  Transform& transform() const;
  const TypeInfo* typeInfo = nullptr;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter2D(Collider2D& other) {}
  virtual void OnTriggerStay2D(Collider2D& other) {}
  virtual void OnTriggerExit2D(Collider2D& other) {}
  virtual void OnCollisionEnter2D(const Collision2D& c) {}
  virtual void OnCollisionStay2D(const Collision2D& c) {}
  virtual void OnCollisionExit2D(const Collision2D& c) {}
  virtual void OnMouseEnter() {}
  virtual void OnMouseExit() {}
  virtual void OnMouseDown() {}
  virtual void OnMouseUp() {}
  virtual void OnMouseUpAsButton() {}

  // Lookups on the owning object.
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Timed calls of a registered operation of this component.
  void Invoke(const std::string& method, float seconds);
  void InvokeRepeating(const std::string& method, float seconds, float repeatRate);
  void CancelInvoke();
  void CancelInvoke(const std::string& method);
  bool IsInvoking(const std::string& method) const;
  void StopAllCoroutines();

  // Engine bookkeeping.
  bool started = false;
  bool awoken = false;
  bool enabledHooked = false;  // OnEnable delivered and OnDisable not yet
  uint64_t creationIndex = 0;

 private:
  bool enabled_ = true;
};

class GameObject : public Object {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject() override;
  GameObject(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  // The transform lives inside its object and points back at it, so both share one lifetime. This
  // holds because a GameObject cannot be copied.
  Transform transform{*this};
  Engine& engine;

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool on);
  bool CompareTag(std::string_view t) const { return tag == t; }

  template <class T>
  T* AddComponent();
  Component* AddComponent(const std::string& typeName);
  template <class T>
  T* GetComponent() const;
  Component* GetComponent(std::string_view typeName) const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls the named operation on every component that has it. False when none has it.
  bool SendMessage(const std::string& method);
  template <class A>
  bool SendMessage(const std::string& method, A arg);

  // Engine bookkeeping.
  GameObject* parent = nullptr;
  // Plain pointers that carry no ownership: deleting a GameObject does not free its children
  // through this vector.
  std::vector<GameObject*> children;
  bool persistent = false;
  bool isTemplate = false;  // kept outside the screens as a source for copies
  bool pendingDestroy = false;
  uint64_t creationIndex = 0;
  int screenId = 0;

  Component* AttachComponent(std::unique_ptr<Component> c);
  void RemoveComponentNow(Component* c);

 private:
  friend class Engine;
  bool active_ = true;
  // Each component has its own allocation, so its address survives growth of the vector. Declared
  // last, the vector is destroyed first, while name, transform and engine still exist for the
  // component destructors.
  std::vector<std::unique_ptr<Component>> components_;
};

// Template bodies.
template <class T>
T* GameObject::GetComponent() const {
  // Attachment order decides which match wins. The cast also accepts types derived from T, and a
  // component already marked dead is passed over although it is still in the vector.
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && c->Alive()) return t;
  return nullptr;
}
template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}
template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  // The test is repeated at each level of the recursion, so an inactive child hides its whole
  // subtree while its active siblings are still searched.
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  // The object itself comes first, then each child's full subtree in order. A deep match under the
  // first child therefore beats a direct match on the second.
  if (auto* t = GetComponent<T>()) return t;
  for (auto* ch : children)
    if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}
template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  // Same walk as GetComponentInChildren, but it gathers every match: parents come before their
  // children in the result.
  for (auto* t : GetComponents<T>()) out.push_back(t);
  for (auto* ch : children)
    for (auto* t : ch->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}
template <class T>
T* GameObject::GetComponentInParent() const {
  // The search begins at this object, not at its parent, and ignores whether the objects on the
  // way up are active.
  for (const GameObject* o = this; o; o = o->parent)
    if (auto* t = o->GetComponent<T>()) return t;
  return nullptr;
}
template <class T>
T* Component::GetComponent() const {
  return gameObject->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject->GetComponentInParent<T>();
}
// Defined down here because it needs the complete GameObject. The component must already be
// attached, as gameObject is null until then.
inline Transform& Component::transform() const { return gameObject->transform; }
