// Pointer and keyboard input. Backends (the window, or a run script) queue raw events; the
// engine turns them into this frame's state at the input step.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/engine.h"

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{};
  TouchPhase phase = TouchPhase::Began;
};

struct RawInputEvent {
  enum Kind { PointerMove, PointerDown, PointerUp, KeyDown, KeyUp, TouchDown, TouchMove, TouchUp };
  Kind kind;
  Vec2 position{};  // screen pixels, origin at the bottom-left
  int button = 0;
  int finger = 0;
  std::string key{};  // "escape", "space", "left shift", "f11", ...
};

class InputSystem {
 public:
  explicit InputSystem(Engine& engine) : engine_(engine) {}
  void Queue(const RawInputEvent& e) { queue_.push_back(e); }
  void BeginFrame();  // applies the queued events

  bool GetMouseButtonDown(int b) const { return b >= 0 && b < 3 && down_[b]; }
  bool GetMouseButton(int b) const { return b >= 0 && b < 3 && held_[b]; }
  bool GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && up_[b]; }
  Vec3 mousePosition() const { return mouse_; }
  const std::vector<Touch>& touches() const { return touches_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  bool GetKey(const std::string& k) const { return keysHeld_.count(k) != 0; }
  bool GetKeyDown(const std::string& k) const { return keysDown_.count(k) != 0; }
  bool GetKeyUp(const std::string& k) const { return keysUp_.count(k) != 0; }

  // Pointer events on world colliders (OnMouseEnter/Exit/Down/Up), at the pointer step.
  void DispatchPointerEvents(bool overUi);

 private:
  Engine& engine_;
  std::vector<RawInputEvent> queue_;
  bool down_[3]{}, held_[3]{}, up_[3]{};
  Vec3 mouse_{};
  std::vector<Touch> touches_;
  std::set<std::string> keysHeld_, keysDown_, keysUp_;
  Ptr<GameObject> hover_;
  Ptr<GameObject> pressed_;
};

// Facade named as the rules use it.
class Input {
 public:
  static bool GetMouseButtonDown(int b);
  static bool GetMouseButton(int b);
  static bool GetMouseButtonUp(int b);
  static Vec3 mousePosition();
  static int touchCount();
  static Touch GetTouch(int i);
  static bool GetKey(const std::string& k);
  static bool GetKeyDown(const std::string& k);
  static bool GetKeyUp(const std::string& k);
};
