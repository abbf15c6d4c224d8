/*
 * Places canvases and their rectangles in world space, finds what lies under the pointer, and
 * turns presses, drags and releases into handler calls. Layout writes local positions from the
 * parent's size and pivot; hit tests read the same transforms, so they see the positions of the
 * last layout. Both start from the engine's list of enabled canvases, ordered by sortingOrder.
 * Controls change their own state first, then run the calls stored in data, then the listeners
 * added by code. Handlers may destroy objects, so the pressed control and the dragged slider are
 * held as Ptr between frames.
 */
#include "platform/ui.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"

// ---- canvas and rectangles -------------------------------------------------------------

void Canvas::OnEnable() {
  gameObject->engine.canvases.push_back(this);
}
void Canvas::OnDisable() {
  std::erase(gameObject->engine.canvases, this);
}

Vec2 Canvas::size() const {
  auto& rs = gameObject->engine.renderState;
  // Height is fixed and width follows the screen: a 1280x960 screen with a reference height of
  // 1080 gives 1440x1080. The 16:9 fallback avoids dividing by a zero screen height.
  float aspect =
      rs.screenHeight > 0 ? static_cast<float>(rs.screenWidth) / rs.screenHeight : 16.0f / 9;
  return {referenceResolution.y * aspect, referenceResolution.y};
}

float Canvas::UnitsPerPixel() const {
  Camera* cam = Camera::main();
  // orthographicSize is half the view height, so 5.4 with a reference height of 1080 gives 0.01
  // world units per canvas unit.
  float ortho = cam ? cam->orthographicSize : 5.4f;
  return ortho * 2 / referenceResolution.y;
}

void Canvas::Layout() {
  // The canvas sits in front of the main camera, scaled so that its height fills the view.
  Camera* cam = Camera::main();
  Vec3 c = cam ? cam->transform().position() : Vec3{};
  float s = UnitsPerPixel();
  Transform& t = transform();
  Vec3 want{c.x, c.y, 0};
  // Written only on a change, so a camera at rest leaves the transform untouched.
  if (!(t.localPosition() == want) || !(t.localScale() == Vec3{s, s, 1})) {
    t.SetLocalPosition(want);
    t.SetLocalScale({s, s, 1});
  }
}

void RectTransform::Awake() {
  transform().rect = this;
}
void RectTransform::OnDestroy() {
  // Another rectangle may have taken the slot since Awake; its link must survive.
  if (transform().rect == this) transform().rect = nullptr;
}

// Climbs through rectSize until it meets a canvas, a root or a plain object. A canvas wins over a
// rectangle on the same parent, as in SizeForChildren; the two must agree, or layout and direct
// queries would differ.
Vec2 RectTransform::parentSize() const {
  GameObject* p = gameObject->parent;
  if (!p) return {1920, 1080};
  if (auto* c = p->GetComponent<Canvas>()) return c->size();
  if (auto* r = p->GetComponent<RectTransform>()) return r->rectSize();
  return {0, 0};
}

Vec2 RectTransform::rectSize() const {
  return RectSizeIn(parentSize());
}

Vec2 RectTransform::RectSizeIn(Vec2 ps) const {
  // The anchor span scales with the parent and sizeDelta adds a fixed part: anchors 0 and 1 in a
  // parent 1920 wide with sizeDelta.x -40 give 1880. With equal anchors, sizeDelta is the whole
  // size.
  return {(anchorMax.x - anchorMin.x) * ps.x + sizeDelta.x,
          (anchorMax.y - anchorMin.y) * ps.y + sizeDelta.y};
}

Vec3 RectTransform::ComputeLocalPosition() const {
  Vec2 pp{0.5f, 0.5f};
  if (GameObject* p = gameObject->parent)
    if (auto* r = p->GetComponent<RectTransform>()) pp = r->pivot;
  return ComputeLocalPosition(parentSize(), pp);
}

Vec3 RectTransform::ComputeLocalPosition(Vec2 ps, Vec2 pp) const {
  // Anchors are fractions of the parent's rectangle, measured from its pivot.
  Vec2 amin{(anchorMin.x - pp.x) * ps.x, (anchorMin.y - pp.y) * ps.y};
  Vec2 amax{(anchorMax.x - pp.x) * ps.x, (anchorMax.y - pp.y) * ps.y};
  // The pivot's fraction picks a point between the anchors. In a parent 1000 wide with pivot 0.5,
  // anchors 0 and 1 lie at -500 and 500; an own pivot of 0.25 gives -250, and anchoredPosition.x
  // 10 moves it to -240.
  Vec2 ref{amin.x + (amax.x - amin.x) * pivot.x, amin.y + (amax.y - amin.y) * pivot.y};
  Vec3 cur = gameObject->transform.localPosition();
  return {ref.x + anchoredPosition.x, ref.y + anchoredPosition.y, cur.z};
}

void RectTransform::WorldRect(Vec2& mn, Vec2& mx) const {
  WorldRectOfSize(rectSize(), mn, mx);
}

void RectTransform::WorldRectOfSize(Vec2 s, Vec2& mn, Vec2& mx) const {
  // The local origin is the pivot, so the corners are offset from it. Sorting them below keeps mn
  // under mx even when a negative scale swaps them.
  Vec3 a = transform().TransformPoint({-pivot.x * s.x, -pivot.y * s.y, 0});
  Vec3 b = transform().TransformPoint({(1 - pivot.x) * s.x, (1 - pivot.y) * s.y, 0});
  mn = {std::min(a.x, b.x), std::min(a.y, b.y)};
  mx = {std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool RectTransform::ContainsWorldPoint(Vec2 p) const {
  Vec2 mn, mx;
  WorldRect(mn, mx);
  return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y;
}

// Solves RectSizeIn for sizeDelta on one axis: a size of 300 between anchors 0 and 1 of a parent
// 1000 wide stores -700.
void RectTransform::SetSizeWithCurrentAnchors(bool horizontal, float size) {
  Vec2 ps = parentSize();
  if (horizontal)
    sizeDelta.x = size - (anchorMax.x - anchorMin.x) * ps.x;
  else
    sizeDelta.y = size - (anchorMax.y - anchorMin.y) * ps.y;
}

// ---- controls --------------------------------------------------------------------------

void InvokeCalls(const std::vector<PersistentCall>& calls, const MessageArg* dynamicArg) {
  for (auto& call : calls) {
    GameObject* t = call.target.get();
    if (!t) continue;
    MessageArg arg = call.arg;
    // An object argument replaces the stored one, and the caller's value fills in only when the
    // result is still empty. A toggle's new state therefore reaches only calls stored without an
    // argument.
    if (call.objectArg) arg = call.objectArg.get();
    if (dynamicArg && std::holds_alternative<std::monostate>(arg)) arg = *dynamicArg;
    // Showing and hiding an object needs no component of its own.
    if (call.method == "SetActive") {
      bool on = true;
      ConvertArg(arg, on);
      t->SetActive(on);
      continue;
    }
    // A called method may add or destroy components, so the loop walks its own list of handles and
    // skips those that have become null. The first component that accepts the method ends the
    // search.
    std::vector<Ptr<Component>> comps;
    for (auto& c : t->components()) comps.emplace_back(c.get());
    for (auto& c : comps)
      if (c && CallMethod(*c, call.method, arg)) break;
  }
}

void UnityEventLike::Invoke(const MessageArg* dynamicArg) {
  InvokeCalls(calls, dynamicArg);
  // A copy, so that a listener may add or clear listeners during the loop; such changes count from
  // the next Invoke.
  auto l = listeners;
  for (auto& f : l) f();
}

void Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return;
  Ptr<Component> self(this);
  InvokeCalls(onClick, nullptr);
  auto l = listeners;
  for (auto& f : l) {
    // A listener may have destroyed the button; the remaining ones are then dropped.
    if (!self) return;
    f();
  }
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn) return;
  // Set before the handlers run, so they read the new state, and a handler that sets the same
  // value again returns at the check above instead of recursing.
  isOn = on;
  if (graphic) graphic->SetEnabled(on);
  MessageArg a = on;
  InvokeCalls(onValueChanged, &a);
  auto l = listeners;
  for (auto& f : l) f(on);
}

void Slider::SetValueWithoutNotify(float v) {
  // std::clamp needs its bounds in order, and a slider may run backwards, such as from 10 to 0.
  v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  if (wholeNumbers) v = std::round(v);
  value = v;
}

void Slider::SetValue(float v) {
  float before = value;
  SetValueWithoutNotify(v);
  // Compared after clamping and rounding: with wholeNumbers, moving from 3 to 3.4 ends at 3 again
  // and fires nothing.
  if (value == before) return;
  MessageArg a = value;
  InvokeCalls(onValueChanged, &a);
  auto l = listeners;
  for (auto& f : l) f(value);
}

float Slider::normalizedValue() const {
  // Also holds for a reversed range: 7.5 between minValue 10 and maxValue 0 gives 0.25. An empty
  // range gives 0 instead of dividing by zero.
  return maxValue == minValue ? 0 : (value - minValue) / (maxValue - minValue);
}

void Slider::SetFromWorldPoint(Vec2 p) {
  auto* r = GetComponent<RectTransform>();
  if (!r) return;
  Vec2 mn, mx;
  r->WorldRect(mn, mx);
  // Only x counts. A quarter of the way along a slider from 0 to 20 sets 5, and a point beyond
  // either end sets that end's value.
  float f = mx.x > mn.x ? (p.x - mn.x) / (mx.x - mn.x) : 0;
  SetValue(minValue + std::clamp(f, 0.0f, 1.0f) * (maxValue - minValue));
}

// ---- the interface step ----------------------------------------------------------------

namespace {

// What an object's children measure their anchors against (as RectTransform::parentSize).
Vec2 SizeForChildren(GameObject* o, Canvas* canvas, RectTransform* rect, Vec2 parentSize) {
  if (canvas) return canvas->size();
  if (rect) return rect->RectSizeIn(parentSize);
  return {0, 0};
}

// The walk passes each parent's size and pivot down, so that no rectangle measures its
// ancestors again.
void LayoutTree(GameObject* o, Vec2 parentSize, Vec2 parentPivot) {
  if (!o->activeInHierarchy()) return;
  auto* canvas = o->GetComponent<Canvas>();
  if (canvas) canvas->Layout();
  auto* r = o->GetComponent<RectTransform>();
  if (r) {
    Vec3 want = r->ComputeLocalPosition(parentSize, parentPivot);
    Transform& t = o->transform;
    if (!(t.localPosition() == want)) {
      t.rect = nullptr;  // layout writes the position itself
      t.SetLocalPosition(want);
      t.rect = r;
    }
  }
  Vec2 size = SizeForChildren(o, canvas, r, parentSize);
  Vec2 pivot = r ? r->pivot : Vec2{0.5f, 0.5f};
  for (auto* ch : o->children) LayoutTree(ch, size, pivot);
}

// Matters only for a canvas object that has a rectangle of its own; its children are measured
// against the canvas's size.
Vec2 RootParentSize(GameObject* o) {
  if (!o->parent) return {1920, 1080};
  auto* r = o->GetComponent<RectTransform>();
  return r ? r->parentSize() : Vec2{0, 0};
}

Vec2 ParentPivot(GameObject* o) {
  if (GameObject* p = o->parent)
    if (auto* r = p->GetComponent<RectTransform>()) return r->pivot;
  return {0.5f, 0.5f};
}

// The topmost control (or pointer-blocking graphic) at w under o: in depth-first draw order
// later is on top, so children are tried last to first before the object's own components.
Component* HitTree(GameObject* o, Vec2 w, bool controlsOnly, Vec2 parentSize) {
  if (!o->activeInHierarchy()) return nullptr;
  auto* canvas = o->GetComponent<Canvas>();
  auto* r = o->GetComponent<RectTransform>();
  Vec2 size = SizeForChildren(o, canvas, r, parentSize);
  // Children come before this object's own bounds check, so a child that sticks out of its parent
  // can still be hit.
  for (auto it = o->children.rbegin(); it != o->children.rend(); ++it)
    if (Component* hit = HitTree(*it, w, controlsOnly, size)) return hit;
  if (!r) return nullptr;
  int inside = -1;  // measured once, on the first candidate
  auto& comps = o->components();
  for (auto it = comps.rbegin(); it != comps.rend(); ++it) {
    Component* c = it->get();
    auto* sel = dynamic_cast<Selectable*>(c);
    auto* g = sel ? nullptr : dynamic_cast<Graphic*>(c);
    if ((!sel && !g) || !c->enabled()) continue;
    if (inside < 0) {
      Vec2 mn, mx;
      r->WorldRectOfSize(r->RectSizeIn(parentSize), mn, mx);
      inside = w.x >= mn.x && w.x <= mx.x && w.y >= mn.y && w.y <= mx.y;
    }
    if (!inside) return nullptr;
    // Returned even when not interactable, so a greyed-out control still covers what lies beneath
    // it.
    if (sel) return sel;
    if (g->raycastTarget && !controlsOnly) return g;
  }
  return nullptr;
}

std::vector<GameObject*> Canvases(Engine& e) {
  std::vector<std::pair<int, GameObject*>> found;
  for (Canvas* c : e.canvases)
    if (c->isActiveAndEnabled()) found.push_back({c->sortingOrder, c->gameObject});
  // Canvases of equal order keep the order in which they were enabled. The last one is on top, so
  // HitTest walks the list backwards.
  std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<GameObject*> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}

}  // namespace

void UiSystem::Layout() {
  for (GameObject* c : Canvases(engine)) LayoutTree(c, RootParentSize(c), ParentPivot(c));
}

Component* UiSystem::HitTest(Vec3 screenPoint, bool controlsOnly) const {
  Camera* cam = Camera::main();
  if (!cam) return nullptr;
  Vec3 w = cam->ScreenToWorldPoint(screenPoint);
  std::vector<GameObject*> canvases = Canvases(engine);
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
    if (Component* hit = HitTree(*it, {w.x, w.y}, controlsOnly, RootParentSize(*it))) return hit;
  return nullptr;
}

bool UiSystem::PointerOverUi(Vec3 screenPoint) const {
  return HitTest(screenPoint, false) != nullptr;
}

void UiSystem::ProcessEvents() {
  InputSystem& in = *engine.input;
  // A drag follows the pointer without a hit test, so it continues outside the slider's rectangle
  // until the button is up.
  if (Slider* s = dragging_.get()) {
    if (in.GetMouseButton(0)) {
      Camera* cam = Camera::main();
      if (cam && s->interactable) s->SetFromWorldPoint(cam->ScreenToWorldPoint(in.mousePosition()));
    } else {
      dragging_ = nullptr;
    }
  }
  // Only a press or a release acts on a control: no hit test on the other frames.
  if (!in.GetMouseButtonDown(0) && !in.GetMouseButtonUp(0)) return;
  // Graphics are included, so one that blocks the pointer above a control leaves sel null and the
  // control gets no press.
  Component* hit = HitTest(in.mousePosition(), false);
  auto* sel = dynamic_cast<Selectable*>(hit);
  if (in.GetMouseButtonDown(0) && sel && sel->interactable) {
    pressed_ = sel;
    sel->pressed = true;
    if (auto* s = dynamic_cast<Slider*>(sel)) {
      dragging_ = s;
      Camera* cam = Camera::main();
      if (cam) s->SetFromWorldPoint(cam->ScreenToWorldPoint(in.mousePosition()));
    }
  }
  if (in.GetMouseButtonUp(0)) {
    Selectable* p = pressed_.get();
    // Cleared before the click, so handlers run with no press pending. A click needs press and
    // release on the same control; both may fall in one frame, because the press is handled first.
    pressed_ = nullptr;
    if (p) p->pressed = false;
    if (p && p == sel && p->interactable && p->isActiveAndEnabled()) {
      if (auto* b = dynamic_cast<Button*>(p))
        b->Click();
      else if (auto* t = dynamic_cast<Toggle*>(p))
        t->Click();
    }
  }
}

// Goes straight to the control without a hit test, so one that is covered or off screen can be
// clicked too. An unusable button does not stop a toggle on the same object from being tried.
bool UiSystem::ClickByName(const std::string& name) {
  GameObject* o = engine.Find(name);
  if (!o) return false;
  if (auto* b = o->GetComponent<Button>(); b && b->interactable && b->isActiveAndEnabled()) {
    b->Click();
    return true;
  }
  if (auto* t = o->GetComponent<Toggle>(); t && t->interactable && t->isActiveAndEnabled()) {
    t->Click();
    return true;
  }
  return false;
}
