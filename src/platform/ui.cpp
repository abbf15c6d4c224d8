#include "platform/ui.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"

// ---- canvas and rectangles -------------------------------------------------------------

void Canvas::OnEnable() { gameObject->engine.canvases.push_back(this); }
void Canvas::OnDisable() { std::erase(gameObject->engine.canvases, this); }

Vec2 Canvas::size() const {
  auto& rs = gameObject->engine.renderState;
  float aspect = rs.screenHeight > 0 ? static_cast<float>(rs.screenWidth) / rs.screenHeight : 16.0f / 9;
  return {referenceResolution.y * aspect, referenceResolution.y};
}

float Canvas::UnitsPerPixel() const {
  Camera* cam = Camera::main();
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
  if (!(t.localPosition() == want) || !(t.localScale() == Vec3{s, s, 1})) {
    t.SetLocalPosition(want);
    t.SetLocalScale({s, s, 1});
  }
}

void RectTransform::Awake() { transform().rect = this; }
void RectTransform::OnDestroy() {
  if (transform().rect == this) transform().rect = nullptr;
}

Vec2 RectTransform::parentSize() const {
  GameObject* p = gameObject->parent;
  if (!p) return {1920, 1080};
  if (auto* c = p->GetComponent<Canvas>()) return c->size();
  if (auto* r = p->GetComponent<RectTransform>()) return r->rectSize();
  return {0, 0};
}

Vec2 RectTransform::rectSize() const {
  Vec2 ps = parentSize();
  return {(anchorMax.x - anchorMin.x) * ps.x + sizeDelta.x,
          (anchorMax.y - anchorMin.y) * ps.y + sizeDelta.y};
}

Vec3 RectTransform::ComputeLocalPosition() const {
  Vec2 ps = parentSize();
  Vec2 pp{0.5f, 0.5f};
  if (GameObject* p = gameObject->parent)
    if (auto* r = p->GetComponent<RectTransform>()) pp = r->pivot;
  // Anchors are fractions of the parent's rectangle, measured from its pivot.
  Vec2 amin{(anchorMin.x - pp.x) * ps.x, (anchorMin.y - pp.y) * ps.y};
  Vec2 amax{(anchorMax.x - pp.x) * ps.x, (anchorMax.y - pp.y) * ps.y};
  Vec2 ref{amin.x + (amax.x - amin.x) * pivot.x, amin.y + (amax.y - amin.y) * pivot.y};
  Vec3 cur = gameObject->transform.localPosition();
  return {ref.x + anchoredPosition.x, ref.y + anchoredPosition.y, cur.z};
}

void RectTransform::WorldRect(Vec2& mn, Vec2& mx) const {
  Vec2 s = rectSize();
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

void RectTransform::SetSizeWithCurrentAnchors(bool horizontal, float size) {
  Vec2 ps = parentSize();
  if (horizontal) sizeDelta.x = size - (anchorMax.x - anchorMin.x) * ps.x;
  else sizeDelta.y = size - (anchorMax.y - anchorMin.y) * ps.y;
}

// ---- controls --------------------------------------------------------------------------

void InvokeCalls(const std::vector<PersistentCall>& calls, const MessageArg* dynamicArg) {
  for (auto& call : calls) {
    GameObject* t = call.target.get();
    if (!t) continue;
    MessageArg arg = call.arg;
    if (call.objectArg) arg = call.objectArg.get();
    if (dynamicArg && std::holds_alternative<std::monostate>(arg)) arg = *dynamicArg;
    // Showing and hiding an object needs no component of its own.
    if (call.method == "SetActive") {
      bool on = true;
      ConvertArg(arg, on);
      t->SetActive(on);
      continue;
    }
    std::vector<Ptr<Component>> comps;
    for (auto& c : t->components()) comps.emplace_back(c.get());
    for (auto& c : comps)
      if (c && CallMethod(*c, call.method, arg)) break;
  }
}

void UnityEventLike::Invoke(const MessageArg* dynamicArg) {
  InvokeCalls(calls, dynamicArg);
  auto l = listeners;
  for (auto& f : l) f();
}

void Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return;
  Ptr<Component> self(this);
  InvokeCalls(onClick, nullptr);
  auto l = listeners;
  for (auto& f : l) {
    if (!self) return;
    f();
  }
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn) return;
  isOn = on;
  if (graphic) graphic->SetEnabled(on);
  MessageArg a = on;
  InvokeCalls(onValueChanged, &a);
  auto l = listeners;
  for (auto& f : l) f(on);
}

void Slider::SetValueWithoutNotify(float v) {
  v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  if (wholeNumbers) v = std::round(v);
  value = v;
}

void Slider::SetValue(float v) {
  float before = value;
  SetValueWithoutNotify(v);
  if (value == before) return;
  MessageArg a = value;
  InvokeCalls(onValueChanged, &a);
  auto l = listeners;
  for (auto& f : l) f(value);
}

float Slider::normalizedValue() const {
  return maxValue == minValue ? 0 : (value - minValue) / (maxValue - minValue);
}

void Slider::SetFromWorldPoint(Vec2 p) {
  auto* r = GetComponent<RectTransform>();
  if (!r) return;
  Vec2 mn, mx;
  r->WorldRect(mn, mx);
  float f = mx.x > mn.x ? (p.x - mn.x) / (mx.x - mn.x) : 0;
  SetValue(minValue + std::clamp(f, 0.0f, 1.0f) * (maxValue - minValue));
}

// ---- the interface step ----------------------------------------------------------------

namespace {

void LayoutTree(GameObject* o) {
  if (!o->activeInHierarchy()) return;
  if (auto* c = o->GetComponent<Canvas>()) c->Layout();
  if (auto* r = o->GetComponent<RectTransform>()) {
    Vec3 want = r->ComputeLocalPosition();
    Transform& t = o->transform;
    if (!(t.localPosition() == want)) {
      t.rect = nullptr;  // layout writes the position itself
      t.SetLocalPosition(want);
      t.rect = r;
    }
  }
  for (auto* ch : o->children) LayoutTree(ch);
}

// Depth-first draw order: later means on top.
void CollectUi(GameObject* o, std::vector<Component*>& out) {
  if (!o->activeInHierarchy()) return;
  for (auto& c : o->components())
    if (dynamic_cast<Selectable*>(c.get()) || dynamic_cast<Graphic*>(c.get())) out.push_back(c.get());
  for (auto* ch : o->children) CollectUi(ch, out);
}

std::vector<GameObject*> Canvases(Engine& e) {
  std::vector<std::pair<int, GameObject*>> found;
  for (Canvas* c : e.canvases)
    if (c->isActiveAndEnabled()) found.push_back({c->sortingOrder, c->gameObject});
  std::stable_sort(found.begin(), found.end(),
                   [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<GameObject*> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}

}  // namespace

void UiSystem::Layout() {
  for (GameObject* c : Canvases(engine)) LayoutTree(c);
}

Component* UiSystem::HitTest(Vec3 screenPoint, bool controlsOnly) const {
  Camera* cam = Camera::main();
  if (!cam) return nullptr;
  Vec3 w = cam->ScreenToWorldPoint(screenPoint);
  std::vector<Component*> all;
  for (GameObject* c : Canvases(engine)) CollectUi(c, all);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    Component* c = *it;
    if (!c->enabled()) continue;
    auto* r = c->gameObject->GetComponent<RectTransform>();
    if (!r || !r->ContainsWorldPoint({w.x, w.y})) continue;
    if (auto* s = dynamic_cast<Selectable*>(c)) return s;
    if (auto* g = dynamic_cast<Graphic*>(c); g && g->raycastTarget && !controlsOnly) return g;
  }
  return nullptr;
}

bool UiSystem::PointerOverUi(Vec3 screenPoint) const { return HitTest(screenPoint, false) != nullptr; }

void UiSystem::ProcessEvents() {
  InputSystem& in = *engine.input;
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
    pressed_ = nullptr;
    if (p) p->pressed = false;
    if (p && p == sel && p->interactable && p->isActiveAndEnabled()) {
      if (auto* b = dynamic_cast<Button*>(p)) b->Click();
      else if (auto* t = dynamic_cast<Toggle*>(p)) t->Click();
    }
  }
}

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
