/*
 * Implements the object tree: transforms with their parent links, components, and switching
 * objects on and off. Transforms store only local values, and world values are computed on request
 * by walking up the parents, so a moved parent carries its children without updating their stored
 * values. Changes mark the transform and its descendants for physics. Operations that can change
 * whether an object is active compare that state before and after, and tell the engine only when
 * it flips. Timed calls and coroutines are passed on to the engine.
 */
#include "platform/object.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/ui.h"

// ---- Transform -------------------------------------------------------------------------

void Transform::MarkDirty() {
  // MarkDirty and MarkChildrenDirty call each other, so the whole subtree is marked: a child's
  // world pose changes along with its parent's.
  physicsDirty = true;
  MarkChildrenDirty();
}

void Transform::MarkChildrenDirty() {
  for (auto* c : gameObject->children) c->transform.MarkDirty();
}

void Transform::SetLocalPosition(Vec3 p) {
  if (rect) {
    // Interface elements keep their place as an anchored position.
    Vec3 current = rect->ComputeLocalPosition();
    // Shifts the anchored position by the distance still missing. If the layout gives x = 10 and
    // 15 is requested, anchoredPosition.x grows by 5.
    rect->anchoredPosition += Vec2{p.x - current.x, p.y - current.y};
  }
  localPosition_ = p;
  MarkDirty();
}

void Transform::SetLocalRotation(float degrees) {
  localRotation_ = degrees;
  MarkDirty();
}

void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  MarkDirty();
}

Transform* Transform::parent() const {
  return gameObject->parent ? &gameObject->parent->transform : nullptr;
}

// Recursive: TransformPoint asks the parent for its own position, and so on up to the root.
Vec3 Transform::position() const {
  Transform* p = parent();
  if (!p) return localPosition_;
  return p->TransformPoint(localPosition_);
}

// Rotation is a single angle in the plane, so the angles along the parent chain simply add up.
float Transform::rotation() const {
  float r = localRotation_;
  for (Transform* p = parent(); p; p = p->parent()) r += p->localRotation_;
  return r;
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (Transform* p = parent(); p; p = p->parent()) s = Vec3::Scale(s, p->localScale_);
  return s;
}

// Scales, then rotates, then moves. With the origin at (10,0), scale 2 and rotation 90, the local
// point (1,0) becomes (2,0), then (0,2), then (10,2). z is scaled and offset but not rotated.
Vec3 Transform::TransformPoint(Vec3 local) const {
  Vec3 s = lossyScale();
  Vec2 v = ::Rotate({local.x * s.x, local.y * s.y}, rotation());
  Vec3 origin = position();
  return {origin.x + v.x, origin.y + v.y, origin.z + local.z * s.z};
}

// Undoes TransformPoint in reverse order: (10,2) from that example goes back to (0,2), (2,0) and
// (1,0).
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Vec3 origin = position();
  Vec3 s = lossyScale();
  Vec2 v = ::Rotate({world.x - origin.x, world.y - origin.y}, -rotation());
  // An axis scaled to zero cannot be inverted, so it gives 0 instead of infinity or NaN.
  auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; };
  return {div(v.x, s.x), div(v.y, s.y), div(world.z - origin.z, s.z)};
}

void Transform::SetPosition(Vec3 p) {
  Transform* par = parent();
  SetLocalPosition(par ? par->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(float degrees) {
  Transform* par = parent();
  SetLocalRotation(par ? degrees - par->rotation() : degrees);
}

// Takes over a pose from the simulation. It writes the fields directly because SetLocalPosition
// would mark this transform as changed for physics; only the children are marked. The z position
// is kept, since physics supplies just x and y.
void Transform::SetWorldPoseFromPhysics(Vec2 p, float degrees) {
  Transform* par = parent();
  Vec3 world{p.x, p.y, position().z};
  Vec3 local = par ? par->InverseTransformPoint(world) : world;
  localPosition_ = local;
  localRotation_ = par ? degrees - par->rotation() : degrees;
  MarkChildrenDirty();
}

void Transform::Translate(Vec3 delta, Space space) {
  if (space == Space::World) {
    SetPosition(position() + delta);
    return;
  }
  // Otherwise delta follows the object's own axes. It is rotated but not scaled, so its length is
  // still in world units.
  Vec2 d = ::Rotate({delta.x, delta.y}, rotation());
  SetPosition(position() + Vec3{d.x, d.y, delta.z});
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* self = gameObject;
  GameObject* np = newParent ? newParent->gameObject : nullptr;
  if (np == self->parent) return;
  // Walks up from the new parent; meeting this object there means it would become its own
  // ancestor, and the walks up to the root would never end.
  for (GameObject* a = np; a; a = a->parent)
    if (a == self) return;  // would make a cycle
  // World pose and active state depend on the parent chain, so they are read before the links
  // change.
  Vec3 wp = position();
  float wr = rotation();
  Vec3 ws = lossyScale();
  bool wasActive = self->activeInHierarchy();
  if (self->parent) {
    auto& sib = self->parent->children;
    // Taken out of the old list first, so the object is never a child of two parents.
    sib.erase(std::remove(sib.begin(), sib.end(), self), sib.end());
  }
  self->parent = np;
  if (np) {
    np->children.push_back(self);
  }
  if (worldPositionStays) {
    Transform* par = parent();
    if (par) {
      Vec3 ps = par->lossyScale();
      // Under a parent with zero scale no local value can restore the world scale, so the world
      // value is stored as it is. Normally a world scale of 2 under a parent of 4 gives 0.5.
      auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
      localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    } else {
      localScale_ = ws;
    }
    localRotation_ = par ? wr - par->rotation() : wr;
    localPosition_ = par ? par->InverseTransformPoint(wp) : wp;
  }
  MarkDirty();
  self->engine.HierarchyChanged();
  self->engine.physics->ReattachAll();  // its colliders may now belong to another body
  // Checked after relinking, because moving under an inactive parent switches the object off and
  // moving out switches it on.
  bool nowActive = self->activeInHierarchy();
  if (wasActive && !nowActive) self->engine.DeactivateTree(self);
  if (!wasActive && nowActive) self->engine.ActivateTree(self);
}

int Transform::childCount() const { return static_cast<int>(gameObject->children.size()); }

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return &gameObject->children[index]->transform;
}

// Follows a path such as "a/b" one child level at a time, taking the first child with a matching
// name. An empty path returns this transform; a missing part returns null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (auto* c : cur->gameObject->children)
      if (c->name == part) {
        next = &c->transform;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent()) t = t->parent();
  return const_cast<Transform*>(t);
}

// A transform counts as a child of itself, because the walk starts here.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == other) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  // Objects without a parent have no sibling list here, so they report 0.
  if (!gameObject->parent) return 0;
  auto& sib = gameObject->parent->children;
  return static_cast<int>(std::find(sib.begin(), sib.end(), gameObject) - sib.begin());
}

void Transform::SetAsLastSibling() {
  if (!gameObject->parent) return;
  auto& sib = gameObject->parent->children;
  sib.erase(std::remove(sib.begin(), sib.end(), gameObject), sib.end());
  sib.push_back(gameObject);
}

void Transform::SetAsFirstSibling() {
  if (!gameObject->parent) return;
  auto& sib = gameObject->parent->children;
  sib.erase(std::remove(sib.begin(), sib.end(), gameObject), sib.end());
  sib.insert(sib.begin(), gameObject);
}

// ---- Component -------------------------------------------------------------------------

void Component::SetEnabled(bool on) {
  // Setting the same value again does nothing, so the engine is told only about real changes.
  if (on == enabled_) return;
  enabled_ = on;
  gameObject->engine.ComponentEnabledChanged(this, on);
}

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject->activeInHierarchy(); }

void Component::Invoke(const std::string& method, float seconds) {
  // The -1 takes the place where InvokeRepeating passes its repeat rate.
  gameObject->engine.AddTimedCall(this, method, seconds, -1);
}

void Component::InvokeRepeating(const std::string& method, float seconds, float repeatRate) {
  gameObject->engine.AddTimedCall(this, method, seconds, repeatRate);
}

void Component::CancelInvoke() { gameObject->engine.CancelTimedCalls(this, nullptr); }

void Component::CancelInvoke(const std::string& method) {
  gameObject->engine.CancelTimedCalls(this, &method);
}

bool Component::IsInvoking(const std::string& method) const {
  return gameObject->engine.HasTimedCall(this, method);
}

void Component::StopAllCoroutines() { gameObject->engine.StopRoutines(this); }

// ---- GameObject ------------------------------------------------------------------------

GameObject::GameObject(Engine& e, std::string n) : name(std::move(n)), engine(e) {}

GameObject::~GameObject() {
  // Runs while the components still exist; the list that owns them is destroyed after this body.
  for (auto& c : components_) c->MarkDead();
}

// One inactive ancestor is enough to make the object inactive, whatever its own flag says.
bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent)
    if (!o->active_) return false;
  return true;
}

void GameObject::SetActive(bool on) {
  if (on == active_) return;
  bool was = activeInHierarchy();
  active_ = on;
  bool now = activeInHierarchy();
  // Under an inactive parent both states are false, so only the flag changes and the engine is not
  // called.
  if (was && !now) engine.DeactivateTree(this);
  if (!was && now) engine.ActivateTree(this);
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> c) {
  // Owner and type are filled in, and the component is in the list, before the engine hears of it,
  // so the engine's code can rely on them. The list takes ownership; the returned pointer does not
  // own.
  c->gameObject = this;
  if (!c->typeInfo) c->typeInfo = engine.registry.Of(typeid(*c));
  Component* raw = c.get();
  components_.push_back(std::move(c));
  engine.OnComponentAttached(raw);
  return raw;
}

Component* GameObject::AddComponent(const std::string& typeName) {
  auto c = engine.CreateComponent(typeName);
  if (!c) {
    Log::Error("AddComponent: unknown component type \"" + typeName + "\"");
    return nullptr;
  }
  return AttachComponent(std::move(c));
}

Component* GameObject::GetComponent(std::string_view typeName) const {
  // Matches the registered name exactly, so asking for a base class name does not find a derived
  // component.
  for (auto& c : components_)
    if (c->typeInfo && c->typeInfo->name == typeName) return c.get();
  return nullptr;
}

void GameObject::RemoveComponentNow(Component* c) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [c](auto& p) { return p.get() == c; });
  // Erasing destroys the component at once, so c must not be used afterwards. A component that is
  // not in the list is ignored.
  if (it != components_.end()) components_.erase(it);
}

bool GameObject::SendMessage(const std::string& method) {
  // monostate stands for a message without an argument.
  return SendMessage(method, std::monostate{});
}
