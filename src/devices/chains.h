// The chain holder: a tap breaks the chain; its links fade while the released parts fall, and
// the holder then removes itself.
#pragma once

#include <vector>

#include "devices/interaction.h"
#include "platform/audio.h"
#include "platform/engine.h"

class RailChainHolder : public Component {
 public:
  std::vector<Ptr<GameObject>> childChains;         // links that fade
  std::vector<Ptr<GameObject>> chainWithRigidBody;  // parts released as free bodies
  bool worldStartSubTitle = false;                  // speaks its line 1 s after the start

  void Start() override;
  void Update() override;
  void OnMouseEnter() override;
  void OnMouseExit() override;
  void OnMouseDown() override;

  void NewSubTitle();
  void ChainBrake();

  bool broken() const { return chainBroked; }
  float opacity() const { return alpha.opacity; }

 private:
  bool chainBroked = false;
  Interaction::Fader alpha;  // the links' opacity
  Ptr<AudioSource> chainAudio;
};
