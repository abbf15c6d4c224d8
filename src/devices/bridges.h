// The wooden bridge: a plank held up by ant hills. A tap makes the ant hills fade away and the
// plank drop as a free body.
#pragma once

#include <vector>

#include "devices/interaction.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"

class WoodenBridge : public Component {
 public:
  Ptr<GameObject> bridge;                 // the plank, with a body that becomes dynamic
  std::vector<Ptr<GameObject>> AntHills;  // fade together and disappear
  Ptr<BoxCollider2D> bridgeWoodCollider;  // the plank's collider: off until the tap

  void Start() override;
  void Update() override;
  void OnMouseEnter() override;
  void OnMouseExit() override;
  void OnMouseDown() override;

  bool fading() const { return detectTouch; }
  float opacity() const { return alpha.opacity; }

 private:
  Ptr<BoxCollider2D> boxCollider;  // the tap target on the device's own object
  bool detectTouch = false;
  Interaction::Fader alpha;  // the ant hills' opacity
  Ptr<AudioSource> clickAudio;
};
