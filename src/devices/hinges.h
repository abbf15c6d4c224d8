// The two-sided hinge: two leaves that slide in opposite directions; each tap swaps which one
// is out (solid) and which one is in.
#pragma once

#include "platform/audio.h"
#include "platform/engine.h"

class WoodenHinge2Side : public Component {
 public:
  Ptr<GameObject> topOne;  // the leaves, each with a box collider
  Ptr<GameObject> btmOne;
  float startV = 0;  // local x positions the leaves slide between
  float endV = 0;
  bool topOrbtm = true;  // true while the top leaf is the active one
  float speed = 5;       // slide progress per second: a slide takes 1 / speed s
  Ptr<AudioSource> audClick;

  void Start() override;
  void Update() override;
  void OnMouseEnter() override;
  void OnMouseExit() override;
  void OnMouseDown() override;

  void HingeHolderHandler();

  float progress() const { return t; }

 private:
  float t = 0;
};
