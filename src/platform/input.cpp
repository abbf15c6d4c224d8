/*
 * Turns queued raw events into per-frame button, key and touch state, then uses that state to send
 * mouse messages to objects in the world. BeginFrame must run before DispatchPointerEvents, which
 * reads the press and release flags set there. Those flags last one frame, while held buttons,
 * held keys, hover and the pressed object carry over. The static Input functions read the same
 * state through the current engine.
 */
#include "platform/input.h"

#include <algorithm>

#include "platform/physics.h"
#include "platform/render.h"
#include "platform/resources.h"

void InputSystem::BeginFrame() {
  // Only the one-frame edges are reset; held_ persists until a release event arrives.
  for (int b = 0; b < 3; ++b) down_[b] = up_[b] = false;
  keysDown_.clear();
  keysUp_.clear();
  // Touches that ended last frame go; the rest become stationary until they move.
  std::erase_if(touches_, [](const Touch& t) {
    // An ended touch therefore stays visible for exactly one frame.
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (auto& t : touches_) t.phase = TouchPhase::Stationary;
  auto events = std::move(queue_);
  // A moved-from vector has unspecified contents, so it is cleared explicitly before new events
  // are queued.
  queue_.clear();
  for (auto& e : events) {
    switch (e.kind) {
      case RawInputEvent::PointerMove: mouse_ = e.position; break;
      case RawInputEvent::PointerDown:
        mouse_ = e.position;
        if (e.button >= 0 && e.button < 3) {
          // A repeated press of a held button is not a new edge. A press and release within one
          // frame leave down_ and up_ both set and held_ false, so a quick click is not lost.
          if (!held_[e.button]) down_[e.button] = true;
          held_[e.button] = true;
        }
        break;
      case RawInputEvent::PointerUp:
        mouse_ = e.position;
        if (e.button >= 0 && e.button < 3 && held_[e.button]) {
          held_[e.button] = false;
          up_[e.button] = true;
        }
        break;
      case RawInputEvent::KeyDown:
        // Key repeat sends further KeyDown events; only the first one counts as pressed this
        // frame.
        if (!keysHeld_.count(e.key)) keysDown_.insert(e.key);
        keysHeld_.insert(e.key);
        break;
      case RawInputEvent::KeyUp:
        if (keysHeld_.erase(e.key)) keysUp_.insert(e.key);
        break;
      case RawInputEvent::TouchDown: touches_.push_back({e.finger, e.position, TouchPhase::Began}); break;
      case RawInputEvent::TouchMove:
        for (auto& t : touches_)
          if (t.fingerId == e.finger) {
            t.position = e.position;
            // A touch that starts and moves in the same frame keeps Began, so its start can still
            // be seen.
            if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
          }
        break;
      case RawInputEvent::TouchUp:
        for (auto& t : touches_)
          if (t.fingerId == e.finger) {
            t.position = e.position;
            t.phase = TouchPhase::Ended;
          }
        break;
    }
  }
}

static void SendMouse(GameObject* obj, void (Component::*hook)()) {
  if (!obj || !obj->activeInHierarchy()) return;
  // The components are copied first because a hook may add or remove some, which would invalidate
  // iteration over the object's own list. Each entry is tested again just before its call.
  std::vector<Ptr<Component>> comps;
  for (auto& c : obj->components()) comps.emplace_back(c.get());
  for (auto& p : comps)
    if (p && p->enabled()) ((*p).*hook)();
}

void InputSystem::DispatchPointerEvents(bool overUi) {
  Camera* cam = Camera::main();
  GameObject* hit = nullptr;
  // Over the interface nothing in the world counts as hit, so a hovered object gets its exit
  // message.
  if (cam && !overUi) {
    Vec3 w = cam->ScreenToWorldPoint(mouse_);
    auto found = engine_.physics->OverlapPointAll({w.x, w.y});
    int bestLayer = -1, bestOrder = 0;
    float bestZ = 0;
    for (auto* c : found) {
      auto* sr = c->gameObject->GetComponent<SpriteRenderer>();
      // Objects without a sprite get layer -1 and order 0.
      int layer = sr ? sr->sortingLayerIndex() : -1;
      int order = sr ? sr->sortingOrder : 0;
      float z = c->transform().position().z;
      // Compares layer, then order, then the smaller z. Layer 2 with order 5 beats layer 2 with
      // order 3; on a complete tie the first one found stays.
      bool better = !hit || layer > bestLayer || (layer == bestLayer && order > bestOrder) ||
                    (layer == bestLayer && order == bestOrder && z < bestZ);
      if (better) {
        hit = c->gameObject;
        bestLayer = layer;
        bestOrder = order;
        bestZ = z;
      }
    }
  }
  if (hover_.get() != hit) {
    GameObject* old = hover_.get();
    hover_ = hit;
    SendMouse(old, &Component::OnMouseExit);
    SendMouse(hit, &Component::OnMouseEnter);
  }
  if (down_[0] && hit) {
    pressed_ = hit;
    SendMouse(hit, &Component::OnMouseDown);
  }
  // The release goes to the object that took the press, even if the pointer has left it.
  // OnMouseUpAsButton follows only when the pointer is still on that object.
  if (up_[0] && pressed_) {
    GameObject* p = pressed_.get();
    pressed_ = nullptr;
    SendMouse(p, &Component::OnMouseUp);
    if (p == hit) SendMouse(p, &Component::OnMouseUpAsButton);
  }
}

bool Input::GetMouseButtonDown(int b) { return Engine::Current().input->GetMouseButtonDown(b); }
bool Input::GetMouseButton(int b) { return Engine::Current().input->GetMouseButton(b); }
bool Input::GetMouseButtonUp(int b) { return Engine::Current().input->GetMouseButtonUp(b); }
Vec3 Input::mousePosition() { return Engine::Current().input->mousePosition(); }
int Input::touchCount() { return Engine::Current().input->touchCount(); }
Touch Input::GetTouch(int i) {
  auto& t = Engine::Current().input->touches();
  // An index out of range gives a default touch: finger 0 at the origin, in phase Began.
  return i >= 0 && i < static_cast<int>(t.size()) ? t[i] : Touch{};
}
bool Input::GetKey(const std::string& k) { return Engine::Current().input->GetKey(k); }
bool Input::GetKeyDown(const std::string& k) { return Engine::Current().input->GetKeyDown(k); }
bool Input::GetKeyUp(const std::string& k) { return Engine::Current().input->GetKeyUp(k); }
