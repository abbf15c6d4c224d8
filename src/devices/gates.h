// The gate lever: tapped once, it slides the doors of a set of gates up or down together.
#pragma once

#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"

class GateController : public Component {
 public:
  Ptr<GameObject> controller;       // the lever; its sprite shows whether it has been used
  Ptr<GameObject> highlightCircle;  // shown until the lever is used
  SpriteRef baseHandle;             // the lever before the tap
  SpriteRef triggeredHandle;        // and after it
  // One entry per gate: true for a gate that is open before the tap (its door then goes down).
  std::vector<bool> isGateOpened;
  // Child i is gate i; child 1 of each gate is its door, the part that moves.
  Ptr<GameObject> gateParent;
  bool subTitle = false;  // speaks the puzzle line 1.5 s after the start

  void Start() override;
  void Update() override;
  void OnMouseEnter() override;
  void OnMouseExit() override;
  void OnMouseDown() override;

  void LateSubTitle();

  bool used() const { return mouseClicked; }
  float progress() const { return t; }

 private:
  Transform* Door(int gate) const;

  Ptr<AudioSource> aud;
  Vec2 startPos{};
  Vec2 endPos{};
  float t = 0;
  bool mouseClicked = false;
};
