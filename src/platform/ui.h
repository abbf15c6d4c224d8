// The interface: a canvas in the camera's space with a 1920x1080 reference size, rectangles,
// images, texts and the controls (buttons, toggles, sliders).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"

class Canvas : public Component {
 public:
  Vec2 referenceResolution{1920, 1080};
  int sortingOrder = 0;
  void OnEnable() override;
  void OnDisable() override;
  Vec2 size() const;            // canvas units: height 1080, width by the screen's shape
  float UnitsPerPixel() const;  // world units per canvas unit
  void Layout();                // follows the main camera
};

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 100};

  void Awake() override;
  void OnDestroy() override;
  Vec2 rectSize() const;  // in canvas units
  Vec2 parentSize() const;
  Vec3 ComputeLocalPosition() const;
  // The same, for a parent of the given size and pivot (a tree walk passes them down).
  Vec2 RectSizeIn(Vec2 parentSize) const;
  Vec3 ComputeLocalPosition(Vec2 parentSize, Vec2 parentPivot) const;
  // World-space corners: bottom-left, top-right (axis aligned, rotation ignored).
  void WorldRect(Vec2& min, Vec2& max) const;
  void WorldRectOfSize(Vec2 size, Vec2& min, Vec2& max) const;
  bool ContainsWorldPoint(Vec2 p) const;
  void SetSizeWithCurrentAnchors(bool horizontal, float size);
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = false;  // blocks the pointer from reaching the level
};

enum class ImageType { Simple, Filled };

class Image : public Graphic {
 public:
  SpriteRef sprite;
  ImageType type = ImageType::Simple;
  float fillAmount = 1;
  bool fillHorizontal = true;
  bool preserveAspect = false;
  float alphaHitTestMinimumThreshold = 0;
};

class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 40;
  std::string alignment = "MiddleCenter";
  bool bold = false;
};

// Click handlers: the calls stored in data plus listeners added by code.
class UnityEventLike {
 public:
  std::vector<PersistentCall> calls;
  std::vector<std::function<void()>> listeners;
  void AddListener(std::function<void()> f) { listeners.push_back(std::move(f)); }
  void RemoveAllListeners() { listeners.clear(); }
  void Invoke(const MessageArg* dynamicArg = nullptr);
};

class Selectable : public Component {
 public:
  bool interactable = true;
  Ptr<Graphic> targetGraphic;
  bool hovered = false;
  bool pressed = false;
};

class Button : public Selectable {
 public:
  std::vector<PersistentCall> onClick;
  std::vector<std::function<void()>> listeners;
  void AddListener(std::function<void()> f) { listeners.push_back(std::move(f)); }
  void RemoveAllListeners() { listeners.clear(); }
  void Click();  // what a press and release on it does
};

class Toggle : public Selectable {
 public:
  bool isOn = true;
  Ptr<Graphic> graphic;  // shown while on
  std::vector<PersistentCall> onValueChanged;
  std::vector<std::function<void(bool)>> listeners;
  void AddListener(std::function<void(bool)> f) { listeners.push_back(std::move(f)); }
  void SetIsOn(bool on);  // fires the handlers when the value changes
  void SetIsOnWithoutNotify(bool on) { isOn = on; }
  void Click() { SetIsOn(!isOn); }
};

class Slider : public Selectable {
 public:
  float minValue = 0;
  float maxValue = 1;
  float value = 0;
  bool wholeNumbers = false;
  Ptr<RectTransform> fillRect;
  Ptr<RectTransform> handleRect;
  std::vector<PersistentCall> onValueChanged;
  std::vector<std::function<void(float)>> listeners;
  void AddListener(std::function<void(float)> f) { listeners.push_back(std::move(f)); }
  void SetValue(float v);  // clamps; fires the handlers when the value changes
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetFromWorldPoint(Vec2 p);
};

// Runs the interface step: layout, hover, press, click, drag of sliders.
class UiSystem {
 public:
  explicit UiSystem(Engine& e) : engine(e) {}
  Engine& engine;
  void Layout();
  // Topmost interactive control (or pointer-blocking graphic) under a screen point.
  Component* HitTest(Vec3 screenPoint, bool controlsOnly) const;
  bool PointerOverUi(Vec3 screenPoint) const;
  void ProcessEvents();
  // Clicks a control by object name (run scripts); false when no such usable control.
  bool ClickByName(const std::string& name);

 private:
  Ptr<Selectable> pressed_;
  Ptr<Slider> dragging_;
};

void InvokeCalls(const std::vector<PersistentCall>& calls, const MessageArg* dynamicArg);
